// The lock of one looper, shared with every thread that waits for it.
//
// A looper's lock outlives the looper: the registry hands out references,
// so a thread can start waiting on a looper that another thread is about to
// delete. The destructor of the looper marks the lock dead, which wakes the
// waiters and makes them fail instead of touching freed memory. Private to
// the platform.
//
// The lock is recursive. When it is released while other threads wait, the
// releasing thread cannot take it again until one of the waiters has had
// it; that gives other threads their turn between two messages of a looper.
#ifndef _LOOPER_LOCK_H
#define _LOOPER_LOCK_H

#include <OS.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

class LooperLock {
public:
	LooperLock() = default;
	LooperLock(const LooperLock&) = delete;
	LooperLock& operator=(const LooperLock&) = delete;

	// B_OK, B_TIMED_OUT, or B_BAD_VALUE once the looper is gone.
	status_t Acquire(thread_id thread, bigtime_t timeout);
	// Ignored unless `thread` holds the lock.
	void Release(thread_id thread);
	// Drops every level `thread` holds; gives how many there were.
	int32 ReleaseAll(thread_id thread);
	void MarkDead();

	thread_id Owner() const;
	int32 Count() const;
	int32 Waiters() const;

private:
	mutable std::mutex fMutex;
	std::condition_variable fReleased;
	thread_id fOwner = -1;
	int32 fCount = 0;
	int32 fWaiters = 0;
	// Set on release while others wait: only a waiter may take it next.
	bool fHandOff = false;
	bool fDead = false;
};

} // namespace BPrivate

#endif
