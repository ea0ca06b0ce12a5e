// The clock: microseconds since an arbitrary point, never going backwards.

#include <OS.h>

#include <cerrno>
#include <ctime>

namespace {

timespec ToTimespec(bigtime_t microseconds)
{
	timespec value;
	value.tv_sec = static_cast<time_t>(microseconds / 1000000);
	value.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
	return value;
}

}  // namespace

bigtime_t system_time()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

uint32 real_time_clock()
{
	return static_cast<uint32>(time(nullptr));
}

status_t snooze_until(bigtime_t time, int /*timeBase*/)
{
	if (time < 0)
		return B_BAD_VALUE;
	timespec until = ToTimespec(time);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr)
		== EINTR) {
	}
	return B_OK;
}

status_t snooze(bigtime_t microseconds)
{
	if (microseconds <= 0)
		return B_OK;
	// Saturate: a sleep longer than the clock can count has no end.
	bigtime_t now = system_time();
	bigtime_t until = microseconds >= B_INFINITE_TIMEOUT - now
		? B_INFINITE_TIMEOUT
		: now + microseconds;
	return snooze_until(until, B_SYSTEM_TIMEBASE);
}
