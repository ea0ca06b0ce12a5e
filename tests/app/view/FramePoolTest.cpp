#include <FramePool.h>

#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

// Every part runs once a round, on a thread of its own, and the round ends
// only when all have: rounds right after each other (the threads still
// looking for work) and rounds after a pause (the threads asleep).
TEST(FramePool, EveryPartRunsOnceARoundAndTheRoundWaitsForAll)
{
	for (size_t parts : {size_t(1), size_t(2), size_t(7)}) {
		SCOPED_TRACE(parts);
		FramePool pool(parts);
		ASSERT_EQ(pool.Count(), parts);
		std::vector<std::atomic<int32>> runs(parts);
		std::vector<thread_id> threads(parts);
		for (int32 round = 1; round <= 200; round++) {
			pool.Run([&](size_t part) {
				// The others keep waiting while one part is slow.
				if (part == size_t(round) % parts)
					snooze(100);
				threads[part] = find_thread(nullptr);
				runs[part]++;
			});
			for (size_t part = 0; part < parts; part++)
				ASSERT_EQ(runs[part], round) << part;
			if (round % 50 == 0)
				snooze(2000);
		}
		// The caller runs part 0; every other part has its own thread.
		EXPECT_EQ(threads[0], find_thread(nullptr));
		for (size_t part = 1; part < parts; part++) {
			for (size_t other = 0; other < part; other++)
				EXPECT_NE(threads[part], threads[other]);
		}
	}
}
