#include <Autolock.h>
#include <Locker.h>
#include <Looper.h>

#include <gtest/gtest.h>

namespace {

TEST(Autolock, HoldsALockerForItsScope)
{
	BLocker locker("autolock test");
	{
		BAutolock autolock(locker);
		EXPECT_TRUE(autolock.IsLocked());
		EXPECT_TRUE(locker.IsLocked());
		EXPECT_EQ(locker.CountLocks(), 1);
	}
	EXPECT_FALSE(locker.IsLocked());

	BAutolock early(&locker);
	early.Unlock();
	EXPECT_FALSE(early.IsLocked());
	EXPECT_FALSE(locker.IsLocked());
	// A second Unlock() must not give up a level the autolock never took.
	ASSERT_TRUE(locker.Lock());
	early.Unlock();
	EXPECT_EQ(locker.CountLocks(), 1);
	locker.Unlock();
}

TEST(Autolock, HoldsALooperForItsScope)
{
	// A looper that never ran is locked once by its creator; the
	// autolock adds one level and gives it back.
	BLooper* looper = new BLooper("autolock looper");
	{
		BAutolock autolock(looper);
		EXPECT_TRUE(autolock.IsLocked());
		EXPECT_EQ(looper->CountLocks(), 2);
	}
	EXPECT_EQ(looper->CountLocks(), 1);
	looper->Quit();
}

TEST(Autolock, NothingToLockIsNotLocked)
{
	BAutolock noLocker(static_cast<BLocker*>(nullptr));
	EXPECT_FALSE(noLocker.IsLocked());
	BAutolock noLooper(static_cast<BLooper*>(nullptr));
	EXPECT_FALSE(noLooper.IsLocked());
}

} // namespace
