/*
 * Gives the lock to one thread at a time and counts how many times the owner has taken it. The
 * fields change under fMutex; a thread that has to wait sleeps on fReleased until a release or
 * MarkDead() wakes it to look again. Once the lock is dead, Acquire() fails even for the owner,
 * while releasing still works.
 */
#include "LooperLock.h"

#include <chrono>

namespace BPrivate {

namespace {
const bigtime_t kForever = 100LL * 365 * 24 * 3600 * 1000000;
}

status_t LooperLock::Acquire(thread_id thread, bigtime_t timeout)
{
	std::unique_lock<std::mutex> guard(fMutex);
	if (fDead)
		return B_BAD_VALUE;
	// Tested before the time-out, so an owner can nest even with a timeout of 0; two takes need
	// two releases.
	if (fOwner == thread) {
		fCount++;
		return B_OK;
	}
	if (fOwner < 0 && !fHandOff) {
		fOwner = thread;
		fCount = 1;
		return B_OK;
	}
	if (timeout <= 0)
		return B_TIMED_OUT;

	fWaiters++;
	auto ready = [this] { return fDead || fOwner < 0; };
	bool got = true;
	// Past a century a deadline would overflow the clock: wait for ever.
	if (timeout >= kForever) {
		fReleased.wait(guard, ready);
	} else {
		got = fReleased.wait_for(
		    guard, std::chrono::microseconds(timeout), ready);
	}
	fWaiters--;
	// Death is reported ahead of a time-out that ran out at the same moment.
	if (fDead)
		return B_BAD_VALUE;
	if (!got) {
		// Nobody is left to hand the lock to.
		if (fWaiters == 0)
			fHandOff = false;
		return B_TIMED_OUT;
	}
	fOwner = thread;
	fCount = 1;
	fHandOff = false;
	return B_OK;
}

void LooperLock::Release(thread_id thread)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fOwner != thread || fCount <= 0)
		return;
	if (--fCount > 0)
		return;
	fOwner = -1;
	fHandOff = fWaiters > 0;
	fReleased.notify_one();
}

int32 LooperLock::ReleaseAll(thread_id thread)
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fOwner != thread)
		return 0;
	int32 count = fCount;
	fCount = 0;
	fOwner = -1;
	fHandOff = fWaiters > 0;
	fReleased.notify_one();
	return count;
}

void LooperLock::MarkDead()
{
	std::lock_guard<std::mutex> guard(fMutex);
	fDead = true;
	// Each waiter has to fail, so waking one would not do.
	fReleased.notify_all();
}

thread_id LooperLock::Owner() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fOwner;
}

int32 LooperLock::Count() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fCount;
}

int32 LooperLock::Waiters() const
{
	std::lock_guard<std::mutex> guard(fMutex);
	return fWaiters;
}

} // namespace BPrivate
