/*
 * Runs one callable in several parts at once and returns when all have finished. Run publishes it
 * under the lock, wakes the threads and takes part 0 itself; the last thread to finish wakes the
 * caller. Calls to Run must not overlap, as they share one count.
 */
#include "FramePool.h"

#include <algorithm>
#include <new>
#include <system_error>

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
	return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

void FramePool::Run(const std::function<void(size_t)>& work)
{
	if (fParts == 1) {
		work(0);
		return;
	}
	{
		std::lock_guard<std::mutex> guard(fLock);
		fWork = &work;
		fRunning = fParts - 1;
		fRound++;
	}
	fWake.notify_all();
	work(0);
	std::unique_lock<std::mutex> guard(fLock);
	fDone.wait(guard, [this] { return fRunning == 0; });
	fWork = nullptr;
}

void FramePool::_Serve(size_t part)
{
	// Starts at 0, not at the current fRound, so a thread that first gets the lock after Run's
	// increment still serves that round.
	uint64 seen = 0;
	std::unique_lock<std::mutex> guard(fLock);
	for (;;) {
		fWake.wait(guard, [&] { return fStop || fRound != seen; });
		if (fStop)
			return;
		seen = fRound;
		const std::function<void(size_t)>* work = fWork;
		guard.unlock();
		(*work)(part);
		guard.lock();
		if (--fRunning == 0)
			fDone.notify_one();
	}
}

void* FramePool::Scratch(size_t bytes)
{
	if (bytes > fScratchSize) {
		// Growing drops the old contents; a failed allocation leaves size 0, so the next nonzero
		// request tries again.
		fScratch.reset(new (std::nothrow) uint8[bytes]);
		fScratchSize = fScratch != nullptr ? bytes : 0;
	}
	return fScratch.get();
}
