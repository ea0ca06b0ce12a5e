#include "FramePool.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<size_t> s_defaultParts(0);

// How long a thread looks for more work before it sleeps: the pieces of
// one frame follow each other within microseconds, and waking a sleeping
// thread takes longer than that.
const std::chrono::microseconds s_spin(50);

inline void Pause()
{
#if defined(__SSE2__)
	_mm_pause();
#endif
}

// Spins until `done()` holds or the spin's time is up; whether it holds.
template <class Done> bool SpinFor(const Done& done)
{
	const auto until = std::chrono::steady_clock::now() + s_spin;
	for (;;) {
		for (int32 i = 0; i < 64; i++) {
			if (done())
				return true;
			Pause();
		}
		if (std::chrono::steady_clock::now() >= until)
			return done();
	}
}

} // namespace

FramePool::FramePool(size_t parts) : fParts(std::max<size_t>(parts, 1))
{
	for (size_t part = 1; part < fParts; part++) {
		try {
			fThreads.emplace_back([this, part] { _Serve(part); });
		} catch (const std::system_error&) {
			break;
		}
	}
	// Parts without a thread of their own would never run.
	fParts = fThreads.size() + 1;
}

FramePool::~FramePool()
{
	{
		std::lock_guard<std::mutex> guard(fLock);
		fStop = true;
	}
	fWake.notify_all();
	for (std::thread& thread : fThreads)
		thread.join();
}

size_t FramePool::DefaultParts()
{
	const size_t parts = s_defaultParts;
	if (parts > 0)
		return parts;
	// One core stays for the window threads: a slider move morphs the sets
	// while frames are drawn, and would otherwise wait for the frame's
	// threads to give it a core.
	const size_t cores = std::thread::hardware_concurrency();
	return std::clamp<size_t>(cores > 2 ? cores - 1 : cores, 1, 16);
}

void FramePool::SetDefaultParts(size_t parts)
{
	s_defaultParts = parts;
}

void FramePool::Run(const std::function<void(size_t)>& work)
{
	if (fParts == 1) {
		work(0);
		return;
	}
	fWork = &work;
	fRunning.store(fParts - 1, std::memory_order_relaxed);
	{
		// Under the lock, so that a thread about to sleep sees it.
		std::lock_guard<std::mutex> guard(fLock);
		fRound.fetch_add(1, std::memory_order_release);
	}
	fWake.notify_all();
	work(0);
	auto done
	    = [this] { return fRunning.load(std::memory_order_acquire) == 0; };
	if (SpinFor(done))
		return;
	std::unique_lock<std::mutex> guard(fLock);
	fDone.wait(guard, done);
}

void FramePool::_Serve(size_t part)
{
	uint64 seen = 0;
	for (;;) {
		auto ready = [&] {
			return fStop.load(std::memory_order_relaxed)
			       || fRound.load(std::memory_order_acquire) != seen;
		};
		if (!SpinFor(ready)) {
			std::unique_lock<std::mutex> guard(fLock);
			fWake.wait(guard, ready);
		}
		if (fStop.load(std::memory_order_relaxed))
			return;
		seen = fRound.load(std::memory_order_acquire);
		(*fWork)(part);
		if (fRunning.fetch_sub(1, std::memory_order_acq_rel) == 1) {
			std::lock_guard<std::mutex> guard(fLock);
			fDone.notify_one();
		}
	}
}
