/*
 * Keeps one watch per thread: the outermost BusyScope and the range its reports are scaled into. A
 * timer thread shows the indicator as busy if the delay passes before End(), and only from then on
 * do reports reach it.
 */
#include "VTBusy.h"

#include <algorithm>
#include <cmath>

namespace {

const bigtime_t s_reportInterval = 40000;

// The scope that watches this thread's work, and the range reports are
// mapped into.
struct Watch {
	BusyScope* scope = nullptr;
	float from = 0.0f;
	float to = 1.0f;
};

thread_local Watch t_watch;

} // namespace

BusyIndicator::~BusyIndicator() = default;

void EndBusyWork()
{
	if (t_watch.scope != nullptr)
		t_watch.scope->End();
}

void ReportProgress(float fraction)
{
	if (t_watch.scope == nullptr || !std::isfinite(fraction))
		return;
	fraction = std::clamp(fraction, 0.0f, 1.0f);
	t_watch.scope->Report(
	    t_watch.from + fraction * (t_watch.to - t_watch.from));
}

// Ranges nest by scaling the current one: [0.5, 1] inside [0.2, 0.6] covers [0.4, 0.6].
ProgressRange::ProgressRange(float from, float to)
    : fFrom(t_watch.from), fTo(t_watch.to)
{
	const float span = fTo - fFrom;
	t_watch.from = fFrom + std::clamp(from, 0.0f, 1.0f) * span;
	t_watch.to = fFrom + std::clamp(to, 0.0f, 1.0f) * span;
}

ProgressRange::~ProgressRange()
{
	t_watch.from = fFrom;
	t_watch.to = fTo;
}

BusyScope::BusyScope(BusyIndicator* indicator, bigtime_t delay)
    : fIndicator(indicator), fDelay(delay), fOuter(t_watch.scope == nullptr),
      fEnded(false), fBusy(false), fStop(-1), fTimer(-1), fLastShown(0),
      fShownAny(false)
{
	// With fOuter false, End() and Report() do nothing, so an inner scope cannot stop the outer
	// one's watch.
	if (!fOuter || fIndicator == nullptr) {
		fOuter = false;
		return;
	}
	t_watch = Watch{this, 0.0f, 1.0f};
	if (fDelay <= 0) {
		fBusy = true;
		fIndicator->ShowBusy(true);
		return;
	}
	fStop = create_sem(0, "busy scope");
	if (fStop < 0)
		return;
	fTimer = spawn_thread(_Timer, "busy timer", B_NORMAL_PRIORITY, this);
	if (fTimer >= 0 && resume_thread(fTimer) != B_OK)
		fTimer = -1;
}

BusyScope::~BusyScope()
{
	End();
}

void BusyScope::End()
{
	// The destructor calls this again after EndBusyWork(); fEnded makes the second call harmless.
	if (!fOuter || fEnded)
		return;
	fEnded = true;
	t_watch = Watch{};
	if (fTimer >= 0) {
		// Wakes a timer still waiting. Joining it settles fBusy and frees the semaphore for
		// deletion, so no ShowBusy(true) can follow ShowBusy(false).
		release_sem(fStop);
		status_t ignored;
		wait_for_thread(fTimer, &ignored);
	}
	if (fStop >= 0)
		delete_sem(fStop);
	if (fBusy) {
		if (fShownAny)
			fIndicator->ShowProgress(-1.0f);
		fIndicator->ShowBusy(false);
	}
}

void BusyScope::Report(float fraction)
{
	if (!fBusy || fEnded)
		return;
	const bigtime_t now = system_time();
	// The first report and a completed one pass whatever the interval.
	if (fShownAny && fraction < 1.0f && now - fLastShown < s_reportInterval)
		return;
	fLastShown = now;
	fShownAny = true;
	fIndicator->ShowProgress(fraction);
}

int32 BusyScope::_Timer(void* data)
{
	BusyScope* scope = static_cast<BusyScope*>(data);
	if (acquire_sem_etc(scope->fStop, 1, B_RELATIVE_TIMEOUT, scope->fDelay)
	    == B_TIMED_OUT) {
		scope->fIndicator->ShowBusy(true);
		// Set after ShowBusy(true), so that no progress reaches the indicator before it is told of
		// the work.
		scope->fBusy = true;
	}
	return 0;
}
