// A recursive lock: the thread that holds it may lock it again, and it is
// free once every Lock() has been matched by an Unlock().
//
// The lock is one kernel semaphore of count 1, taken by the first Lock() of
// a thread and given back by its last Unlock(); waiters are served in the
// order they came. Lock() fails only when the lock is gone: a thread that
// waits while the locker is destroyed wakes with false and touches nothing
// of it. LockWithTimeout() gives up after the given microseconds with
// B_TIMED_OUT; a timeout of 0 or less tries once.
// Unlock() from a thread that does not hold the lock is ignored.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <OS.h>

#include <atomic>

class BLocker {
public:
	BLocker();
	BLocker(const char* name);
	BLocker(bool benaphoreStyle);
	BLocker(const char* name, bool benaphoreStyle);
	virtual ~BLocker();

	status_t InitCheck() const;

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	thread_id LockingThread() const;
	bool IsLocked() const;  // by the calling thread
	int32 CountLocks() const;
	int32 CountLockRequests() const;
	sem_id Sem() const;

private:
	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;
	void Init(const char* name);
	status_t Acquire(bigtime_t timeout);

	sem_id fSemaphore;
	// Written only by the holder, and read by others just to tell "not me":
	// relaxed atomics suffice, since the semaphore orders the hand-over.
	std::atomic<thread_id> fOwner;
	std::atomic<int32> fRecursion;
	// Threads that hold the lock or wait for it.
	std::atomic<int32> fRequests;
};

#endif
