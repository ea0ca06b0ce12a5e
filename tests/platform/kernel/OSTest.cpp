/*
 * Checks that system_time() never steps back and that snoozing lasts long enough or ends at once.
 */
#include <OS.h>

#include <gtest/gtest.h>

TEST(Time, SystemTimeNeverGoesBackward)
{
	bigtime_t previous = system_time();
	for (int i = 0; i < 1000; i++) {
		bigtime_t now = system_time();
		ASSERT_GE(now, previous);
		previous = now;
	}
}

TEST(Time, SnoozeSleepsAtLeastTheTimeGiven)
{
	bigtime_t start = system_time();
	EXPECT_EQ(snooze(15000), B_OK);
	// Only the lower bound is checked, as a busy machine may wake the thread later.
	EXPECT_GE(system_time() - start, 15000);

	bigtime_t until = system_time() + 10000;
	EXPECT_EQ(snooze_until(until, B_SYSTEM_TIMEBASE), B_OK);
	EXPECT_GE(system_time(), until);
}

TEST(Time, SnoozeIntoThePastReturnsAtOnce)
{
	EXPECT_EQ(snooze(0), B_OK);
	EXPECT_EQ(snooze(-5), B_OK);
	EXPECT_EQ(snooze_until(system_time() - 1000, B_SYSTEM_TIMEBASE), B_OK);
	// A negative time is an error, not merely past.
	EXPECT_EQ(snooze_until(-1, B_SYSTEM_TIMEBASE), B_BAD_VALUE);
}
