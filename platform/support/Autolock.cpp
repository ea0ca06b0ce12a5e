/*
 * Takes the lock during construction and releases it at most once, by Unlock() or the destructor.
 */
#include <Autolock.h>

#include <Looper.h>

BAutolock::BAutolock(BLocker* locker)
    : fLocker(locker), fLooper(nullptr),
      fLocked(locker != nullptr && locker->Lock())
{
}

BAutolock::BAutolock(BLocker& locker) : BAutolock(&locker) {}

BAutolock::BAutolock(BLooper* looper)
    : fLocker(nullptr), fLooper(looper),
      // Fails for a looper that is gone, without touching it.
      fLocked(looper != nullptr && looper->Lock())
{
}

BAutolock::~BAutolock()
{
	Unlock();
}

void BAutolock::Unlock()
{
	if (!fLocked)
		return;
	// Cleared so that the destructor releases nothing after an early Unlock().
	fLocked = false;
	if (fLooper != nullptr)
		fLooper->Unlock();
	else
		fLocker->Unlock();
}
