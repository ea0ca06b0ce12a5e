// A recursive lock: the thread that holds it may lock it again, and it is
// free once every Lock() has been matched by an Unlock().
//
// LockWithTimeout() gives up after the given microseconds with B_TIMED_OUT.
// Unlock() from a thread that does not hold the lock is ignored.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <OS.h>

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

	sem_id fSemaphore;
	// Written only by the holder; read by others just to tell "not me".
	volatile thread_id fOwner;
	int32 fRecursion;
	int32 fRequests;
};

#endif
