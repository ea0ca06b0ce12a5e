// Holds a lock for the span of a scope. IsLocked() tells whether locking
// worked (a looper that is gone cannot be locked).
#ifndef _AUTOLOCK_H
#define _AUTOLOCK_H

#include <Locker.h>

class BLooper;

class BAutolock {
public:
	BAutolock(BLocker* locker);
	BAutolock(BLocker& locker);
	BAutolock(BLooper* looper);
	~BAutolock();

	bool IsLocked() const { return fLocked; }
	void Unlock();

private:
	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};

#endif
