/*
 * Checks a recursive lock between threads: nesting, timeouts, handover to a waiter, mutual
 * exclusion and deletion while someone waits. Two counters matter: CountLocks is the holder's
 * nesting depth, while CountLockRequests counts the holder once plus the threads waiting. Tests
 * poll the second one to learn that a thread has reached the lock before they release or delete
 * it. Results cross threads through atomics and are read after joining.
 */
#include <Locker.h>

#include <gtest/gtest.h>

#include "../TestThreads.h"

#include <atomic>
#include <cstring>

TEST(BLocker, IsRecursiveAndCountsItsDepth)
{
	BLocker locker("recursive");
	ASSERT_EQ(locker.InitCheck(), B_OK);
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 0);

	ASSERT_TRUE(locker.Lock());
	ASSERT_TRUE(locker.Lock());
	// A timeout of zero still succeeds, because the thread already holds the lock and only goes
	// one level deeper.
	ASSERT_EQ(locker.LockWithTimeout(0), B_OK);
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 3);
	EXPECT_EQ(locker.CountLockRequests(), 1);
	EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));

	locker.Unlock();
	locker.Unlock();
	EXPECT_TRUE(locker.IsLocked());
	locker.Unlock();
	EXPECT_FALSE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 0);
	EXPECT_EQ(locker.CountLockRequests(), 0);
	EXPECT_NE(locker.LockingThread(), find_thread(nullptr));

	locker.Unlock();  // one too many: ignored
	EXPECT_EQ(locker.CountLocks(), 0);
	// Shows that the surplus Unlock() left no trace: the depth starts again at 1, not at 0.
	ASSERT_TRUE(locker.Lock());
	EXPECT_EQ(locker.CountLocks(), 1);
	locker.Unlock();
}

TEST(BLocker, UsesANamedSemaphore)
{
	BLocker named("settings lock", true);
	BLocker unnamed(false);
	// Both constructor variants must provide a valid semaphore with a name, even when the caller
	// gave none.
	for (BLocker* locker : {&named, &unnamed}) {
		ASSERT_EQ(locker->InitCheck(), B_OK);
		sem_info info;
		ASSERT_EQ(get_sem_info(locker->Sem(), &info), B_OK);
		EXPECT_GT(std::strlen(info.name), 0u);
	}
	sem_info info;
	ASSERT_EQ(get_sem_info(named.Sem(), &info), B_OK);
	EXPECT_STREQ(info.name, "settings lock");
}

TEST(BLocker, OtherThreadsCanNeitherTakeNorReleaseIt)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());

	// These start out as the opposite of what is expected, so a thread that never ran cannot pass
	// the checks.
	std::atomic<bool> seenLocked{true};
	std::atomic<status_t> tried{B_OK}, timed{B_OK};
	std::atomic<bigtime_t> waited{0};
	vttest::ThreadGroup threads;
	threads.Run([&] {
		// IsLocked() answers for the calling thread, so it is false here although the main thread
		// holds the lock.
		seenLocked = locker.IsLocked();
		locker.Unlock();  // not the holder: ignored
		tried = locker.LockWithTimeout(0);
		bigtime_t start = system_time();
		timed = locker.LockWithTimeout(20000);
		waited = system_time() - start;
	});
	ASSERT_TRUE(threads.JoinAll());

	EXPECT_FALSE(seenLocked);
	EXPECT_EQ(tried, B_TIMED_OUT);
	EXPECT_EQ(timed, B_TIMED_OUT);
	EXPECT_GE(waited, 20000);
	// The holder still holds it, once, and no request is left behind.
	EXPECT_TRUE(locker.IsLocked());
	EXPECT_EQ(locker.CountLocks(), 1);
	EXPECT_EQ(locker.CountLockRequests(), 1);
	locker.Unlock();
}

TEST(BLocker, WaiterGetsTheLockWhenItIsReleased)
{
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	std::atomic<bool> locked{false};
	std::atomic<thread_id> waiter{0};
	vttest::ThreadGroup threads;
	threads.Run([&] {
		waiter = find_thread(nullptr);
		locked = locker.Lock();
		EXPECT_TRUE(locker.IsLocked());
		locker.Unlock();
	});
	// Two requests mean the holder plus the waiter. Only then does the check that the waiter has
	// not got in say anything.
	ASSERT_TRUE(vttest::Eventually(
		[&] { return locker.CountLockRequests() == 2; }));
	EXPECT_FALSE(locked);
	locker.Unlock();
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_TRUE(locked);
	EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(BLocker, TimedOutWaiterLeavesNoExtraEntry)
{
	// A request that timed out must be gone for good: once the holder lets
	// go, exactly one thread at a time may get in.
	BLocker locker;
	ASSERT_TRUE(locker.Lock());
	vttest::ThreadGroup threads;
	threads.Run([&] { EXPECT_EQ(locker.LockWithTimeout(1000), B_TIMED_OUT); });
	ASSERT_TRUE(threads.JoinAll());
	locker.Unlock();

	// If the timed-out request had left a spare entry in the semaphore, the second thread would
	// get in while the lock is held here.
	ASSERT_TRUE(locker.Lock());
	std::atomic<status_t> second{B_OK};
	threads.Run([&] { second = locker.LockWithTimeout(10000); });
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_EQ(second, B_TIMED_OUT);
	locker.Unlock();
	EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(BLocker, KeepsThreadsOutOfEachOther)
{
	BLocker locker;
	int total = 0;  // guarded by the locker alone
	std::atomic<int> inside{0};
	std::atomic<int> overlaps{0};
	vttest::ThreadGroup threads;
	for (int t = 0; t < 4; t++) {
		threads.Run([&, t] {
			for (int i = 0; i < 500; i++) {
				// Even threads use Lock() and odd ones an endless timeout, so both ways in compete
				// for the same lock.
				bool ok = (t % 2 == 0) ? locker.Lock()
					: locker.LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
				if (!ok)
					continue;
				locker.Lock();  // nested, as callers of callers do
				// fetch_add returns the earlier value, so anything but 0 means another thread is
				// inside at the same moment.
				if (inside.fetch_add(1) != 0)
					overlaps++;
				total++;
				inside.fetch_sub(1);
				locker.Unlock();
				locker.Unlock();
			}
		});
	}
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_EQ(overlaps, 0);
	// Four threads add 500 each. Since the total is a plain int, a lost update or a failed lock
	// would leave it short of 2000.
	EXPECT_EQ(total, 2000);
	EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(BLocker, WaiterWakesWithFalseWhenTheLockerIsDeleted)
{
	// Lives on the heap so that it can be destroyed while another thread is still blocked in
	// Lock().
	auto* locker = new BLocker("doomed");
	ASSERT_TRUE(locker->Lock());
	// The -1 tells a thread that never reported apart from a Lock() that returned false.
	std::atomic<int> result{-1};
	vttest::ThreadGroup threads;
	threads.Run([&] { result = locker->Lock() ? 1 : 0; });
	// Deleting before the waiter has registered would let it call Lock() on freed memory, so the
	// test waits for the second request.
	ASSERT_TRUE(vttest::Eventually(
		[&] { return locker->CountLockRequests() == 2; }));
	// The waiter must not touch the locker after it is gone: the address
	// sanitizer build would catch it.
	delete locker;
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_EQ(result, 0);
}
