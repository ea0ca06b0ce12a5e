// Long work on a window's thread: how far it has come, and the busy cursor
// and progress bar that the user sees meanwhile.
//
// Work tells how far it has come with ReportProgress(), on the thread it
// runs on; that costs next to nothing while nobody watches. A BusyScope,
// made on the thread that does the work, watches for as long as it lives:
// once the work has gone on longer than the scope's delay, its indicator
// is told to show the program busy (from a thread of the scope's own,
// since the work may never report), and from then on it is passed the
// reports, at most every 40 ms and always the last one. A ProgressRange
// gives a part of the work its share of the whole, so that the part can
// report from 0 to 1 whatever comes before and after it.
#ifndef _VT_BUSY_H
#define _VT_BUSY_H

#include <OS.h>
#include <SupportDefs.h>

#include <atomic>

class BusyIndicator {
public:
	virtual ~BusyIndicator();
	// The work has gone on past the delay (true), on the scope's own
	// thread; or it has ended after that (false), on the working thread.
	virtual void ShowBusy(bool busy) = 0;
	// On the working thread, once busy: how far the work has come, from 0
	// to 1; -1 once it has ended.
	virtual void ShowProgress(float fraction) = 0;
};

// How far the work on this thread has come, from 0 to 1 of the current
// range. Cheap enough to call every few thousand items.
void ReportProgress(float fraction);
// The work on this thread now waits for the user (an alert): it shows as
// busy no longer, and its scope watches no more.
void EndBusyWork();

class ProgressRange {
public:
	// The reports made while the range lives cover [from, to] of the range
	// around it.
	ProgressRange(float from, float to);
	~ProgressRange();

	ProgressRange(const ProgressRange&) = delete;
	ProgressRange& operator=(const ProgressRange&) = delete;

private:
	float fFrom;
	float fTo;
};

class BusyScope {
public:
	// `indicator` must outlive the scope. A scope made inside another on
	// the same thread leaves the watching to the outer one.
	explicit BusyScope(BusyIndicator* indicator, bigtime_t delay = 500000);
	~BusyScope();

	BusyScope(const BusyScope&) = delete;
	BusyScope& operator=(const BusyScope&) = delete;

	// Passes a report on; see ReportProgress().
	void Report(float fraction);
	// Stops watching before the scope goes; see EndBusyWork().
	void End();

private:
	static int32 _Timer(void* data);

	BusyIndicator* fIndicator;
	bigtime_t fDelay;
	bool fOuter;
	bool fEnded;
	std::atomic<bool> fBusy;
	sem_id fStop;
	thread_id fTimer;
	bigtime_t fLastShown;
	bool fShownAny;
};

#endif
