#include <OS.h>

#include <gtest/gtest.h>

#include "../TestThreads.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A semaphore that every test gets fresh and that is deleted afterwards,
// which also frees any thread a failed test left waiting on it.
class Semaphore : public ::testing::Test {
protected:
	void SetUp() override
	{
		fSem = create_sem(0, "test semaphore");
		ASSERT_GT(fSem, 0);
	}

	void TearDown() override { delete_sem(fSem); }

	int32 Count() const
	{
		int32 count = 0;
		EXPECT_EQ(get_sem_count(fSem, &count), B_OK);
		return count;
	}

	// Waits until the semaphore's count reads `count`: with it empty, that
	// is how a test knows that -count units are being waited for.
	bool CountBecomes(int32 count)
	{
		return vttest::Eventually([&] { return Count() == count; });
	}

	sem_id fSem = -1;
	vttest::ThreadGroup fThreads;
};

}  // namespace

TEST_F(Semaphore, TimesOutAndWouldBlock)
{
	sem_id sem = create_sem(0, "empty");
	ASSERT_GT(sem, 0);
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
	bigtime_t start = system_time();
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 20000), B_TIMED_OUT);
	EXPECT_GE(system_time() - start, 20000);
	EXPECT_EQ(delete_sem(sem), B_OK);
	EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
}

TEST_F(Semaphore, TakesAndGivesSeveralUnits)
{
	ASSERT_EQ(release_sem_etc(fSem, 5, 0), B_OK);
	EXPECT_EQ(acquire_sem_etc(fSem, 3, 0, 0), B_OK);
	EXPECT_EQ(Count(), 2);
	EXPECT_EQ(acquire_sem_etc(fSem, 3, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
	EXPECT_EQ(Count(), 2);

	sem_info info;
	ASSERT_EQ(get_sem_info(fSem, &info), B_OK);
	EXPECT_EQ(info.sem, fSem);
	EXPECT_STREQ(info.name, "test semaphore");
	EXPECT_EQ(info.count, 2);
	EXPECT_EQ(info.latest_holder, find_thread(nullptr));
}

TEST_F(Semaphore, ServesWaitersInArrivalOrder)
{
	std::mutex lock;
	std::vector<int> order;
	for (int i = 0; i < 4; i++) {
		fThreads.Run([&, i] {
			if (acquire_sem(fSem) == B_OK) {
				std::lock_guard<std::mutex> guard(lock);
				order.push_back(i);
			}
		});
		// The next thread starts only once this one is queued.
		ASSERT_TRUE(CountBecomes(-(i + 1)));
	}
	for (size_t served = 1; served <= 4; served++) {
		ASSERT_EQ(release_sem(fSem), B_OK);
		ASSERT_TRUE(fThreads.WaitForFinished(served));
	}
	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
	EXPECT_EQ(Count(), 0);
}

TEST_F(Semaphore, LaterSmallRequestWaitsBehindLargerOne)
{
	std::atomic<status_t> big{1}, small{1};
	fThreads.Run([&] { big = acquire_sem_etc(fSem, 2, 0, 0); });
	ASSERT_TRUE(CountBecomes(-2));
	fThreads.Run([&] { small = acquire_sem(fSem); });
	ASSERT_TRUE(CountBecomes(-3));

	// One unit would do for the second thread, but the first is served
	// first, so it must stay in line.
	ASSERT_EQ(release_sem(fSem), B_OK);
	snooze(20000);
	EXPECT_EQ(small, 1);
	EXPECT_EQ(Count(), -2);

	ASSERT_EQ(release_sem_etc(fSem, 2, 0), B_OK);
	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(big, B_OK);
	EXPECT_EQ(small, B_OK);
	EXPECT_EQ(Count(), 0);
}

TEST_F(Semaphore, TimedOutWaiterLetsTheNextOneThrough)
{
	// A unit is there, but a larger request came first and holds the line
	// until it times out; then the smaller one must get the unit at once,
	// with no further release.
	ASSERT_EQ(release_sem(fSem), B_OK);
	std::atomic<status_t> big{1}, small{1};
	std::atomic<bigtime_t> bigWaited{0};
	fThreads.Run([&] {
		bigtime_t start = system_time();
		big = acquire_sem_etc(fSem, 2, B_RELATIVE_TIMEOUT, 50000);
		bigWaited = system_time() - start;
	});
	ASSERT_TRUE(CountBecomes(-1));
	fThreads.Run([&] { small = acquire_sem(fSem); });

	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(big, B_TIMED_OUT);
	EXPECT_GE(bigWaited, 50000);
	EXPECT_EQ(small, B_OK);
	EXPECT_EQ(Count(), 0);
}

TEST_F(Semaphore, DeletionWakesEveryWaiterWithBadSemID)
{
	std::atomic<int> woken{0};
	for (int i = 0; i < 3; i++) {
		fThreads.Run([&] {
			if (acquire_sem(fSem) == B_BAD_SEM_ID)
				woken++;
		});
	}
	ASSERT_TRUE(CountBecomes(-3));
	ASSERT_EQ(delete_sem(fSem), B_OK);
	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(woken, 3);

	int32 count;
	EXPECT_EQ(get_sem_count(fSem, &count), B_BAD_SEM_ID);
	EXPECT_EQ(release_sem(fSem), B_BAD_SEM_ID);
	EXPECT_EQ(delete_sem(fSem), B_BAD_SEM_ID);
}

TEST_F(Semaphore, ReleaseFlagsChooseHowManyUnits)
{
	// Only if waiting: with nobody in line the release is dropped.
	ASSERT_EQ(release_sem_etc(fSem, 1, B_RELEASE_IF_WAITING_ONLY), B_OK);
	EXPECT_EQ(Count(), 0);

	std::atomic<int> served{0};
	fThreads.Run([&] {
		if (acquire_sem_etc(fSem, 2, 0, 0) == B_OK)
			served++;
	});
	for (int i = 0; i < 2; i++) {
		fThreads.Run([&] {
			if (acquire_sem(fSem) == B_OK)
				served++;
		});
	}
	ASSERT_TRUE(CountBecomes(-4));

	// Release all gives exactly what the queue asked for, whatever the
	// count says, and leaves nothing over.
	ASSERT_EQ(release_sem_etc(fSem, 1, B_RELEASE_ALL), B_OK);
	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(served, 3);
	EXPECT_EQ(Count(), 0);
}

TEST_F(Semaphore, FarTimeoutsWaitUntilReleased)
{
	// Timeouts so long that adding them to the clock overflows must still
	// mean "wait", not "already expired".
	std::atomic<status_t> relative{1}, infinite{1};
	fThreads.Run([&] {
		relative = acquire_sem_etc(fSem, 1, B_RELATIVE_TIMEOUT,
			B_INFINITE_TIMEOUT - 1);
	});
	ASSERT_TRUE(CountBecomes(-1));
	fThreads.Run([&] {
		infinite = acquire_sem_etc(fSem, 1, B_RELATIVE_TIMEOUT,
			B_INFINITE_TIMEOUT);
	});
	ASSERT_TRUE(CountBecomes(-2));
	snooze(10000);
	EXPECT_EQ(relative, 1);
	ASSERT_EQ(release_sem_etc(fSem, 2, 0), B_OK);
	ASSERT_TRUE(fThreads.JoinAll());
	EXPECT_EQ(relative, B_OK);
	EXPECT_EQ(infinite, B_OK);
}

TEST_F(Semaphore, AbsoluteTimeoutInThePastTimesOut)
{
	EXPECT_EQ(acquire_sem_etc(fSem, 1, B_ABSOLUTE_TIMEOUT, system_time() - 1),
		B_TIMED_OUT);
	EXPECT_EQ(Count(), 0);
	bigtime_t deadline = system_time() + 20000;
	EXPECT_EQ(acquire_sem_etc(fSem, 1, B_ABSOLUTE_TIMEOUT, deadline),
		B_TIMED_OUT);
	EXPECT_GE(system_time(), deadline);
}

TEST_F(Semaphore, RefusesBadArguments)
{
	int32 count = 0;
	sem_info info;
	EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
	EXPECT_EQ(acquire_sem_etc(fSem, 0, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(acquire_sem_etc(fSem, -2, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(release_sem_etc(fSem, 0, 0), B_BAD_VALUE);
	EXPECT_EQ(get_sem_count(fSem, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_sem_info(fSem, nullptr), B_BAD_VALUE);
	EXPECT_EQ(Count(), 0);

	for (sem_id bad : {sem_id(-1), sem_id(0), sem_id(INT32_MAX)}) {
		SCOPED_TRACE(bad);
		EXPECT_EQ(acquire_sem(bad), B_BAD_SEM_ID);
		EXPECT_EQ(release_sem(bad), B_BAD_SEM_ID);
		EXPECT_EQ(get_sem_count(bad, &count), B_BAD_SEM_ID);
		EXPECT_EQ(get_sem_info(bad, &info), B_BAD_SEM_ID);
		EXPECT_EQ(delete_sem(bad), B_BAD_SEM_ID);
	}
}

TEST_F(Semaphore, ReleaseBeyondTheLargestCountIsRefused)
{
	ASSERT_EQ(release_sem_etc(fSem, INT32_MAX, 0), B_OK);
	EXPECT_EQ(release_sem(fSem), B_BAD_VALUE);
	EXPECT_EQ(Count(), INT32_MAX);
}

TEST_F(Semaphore, NullNameIsAllowed)
{
	sem_id sem = create_sem(3, nullptr);
	ASSERT_GT(sem, 0);
	sem_info info;
	ASSERT_EQ(get_sem_info(sem, &info), B_OK);
	EXPECT_GT(strlen(info.name), 0u);
	EXPECT_EQ(info.count, 3);
	EXPECT_EQ(delete_sem(sem), B_OK);
}
