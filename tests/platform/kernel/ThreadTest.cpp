/*
 * Follows threads from spawn_thread() through resume_thread() to wait_for_thread(), and checks
 * their exit values, states, names and ids on the way. The functions at the top are the thread
 * bodies: they return a value, exit early or throw, and some report through a Probe. A Probe lives
 * on the test's stack, so the test has to wait for its thread before returning. A successful wait
 * also ends the thread's id, and later calls with it must fail.
 */
#include <OS.h>

#include <gtest/gtest.h>

#include "../TestThreads.h"

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// The number travels in the pointer itself and nothing is dereferenced: 42 cast to void* comes
// back as exit value 42.
status_t ReturnData(void* data)
{
	return static_cast<status_t>(reinterpret_cast<intptr_t>(data));
}

// What a test thread reports back; it is alive as long as the test.
struct Probe {
	std::atomic<bool> ran{false};
	std::atomic<bool> afterExit{false};
	std::atomic<thread_id> self{0};
	sem_id gate = -1;  // the thread waits here when it is set
};

status_t MarkRun(void* data)
{
	auto* probe = static_cast<Probe*>(data);
	// Stored before ran, so a test that sees ran set can rely on self.
	probe->self = find_thread(nullptr);
	probe->ran = true;
	// The default gate of -1 skips the wait, and the thread ends at once with 5.
	if (probe->gate >= 0)
		acquire_sem(probe->gate);
	return 5;
}

status_t ExitEarly(void* data)
{
	auto* probe = static_cast<Probe*>(data);
	probe->ran = true;
	// Does not return. If it did, afterExit would be set and the exit value would be 99 instead of
	// 7.
	exit_thread(7);
	probe->afterExit = true;
	return 99;
}

status_t Throw(void*)
{
	throw std::runtime_error("escapes the thread function");
}

// Returns false and leaves *state alone when the thread's information can't be had.
bool ThreadState(thread_id thread, thread_state* state)
{
	thread_info info;
	if (get_thread_info(thread, &info) != B_OK)
		return false;
	*state = info.state;
	return true;
}

}  // namespace

TEST(Thread, RunsOnlyAfterResumeAndReportsExitValue)
{
	thread_id thread = spawn_thread(ReturnData, "returner", B_NORMAL_PRIORITY,
		reinterpret_cast<void*>(intptr_t(42)));
	ASSERT_GT(thread, 0);
	ASSERT_EQ(resume_thread(thread), B_OK);
	status_t exitValue = 0;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 42);
	// The first wait used up the id, so a second one finds no thread.
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_BAD_THREAD_ID);
}

TEST(Thread, StaysSuspendedUntilResumed)
{
	Probe probe;
	thread_id thread = spawn_thread(MarkRun, "sleeper", B_LOW_PRIORITY, &probe);
	ASSERT_GT(thread, 0);
	// Gives a thread that was wrongly started 20 ms to show itself through ran.
	snooze(20000);
	EXPECT_FALSE(probe.ran);
	thread_state state;
	ASSERT_TRUE(ThreadState(thread, &state));
	EXPECT_EQ(state, B_THREAD_SUSPENDED);

	ASSERT_EQ(resume_thread(thread), B_OK);
	// Holds whether the thread is still running or has already ended, because nobody has waited
	// for it yet.
	EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
	ASSERT_TRUE(vttest::Eventually([&] { return probe.ran.load(); }));
	status_t exitValue = 0;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 5);
	EXPECT_EQ(probe.self, thread);
}

TEST(Thread, WaitingForASuspendedThreadStartsIt)
{
	Probe probe;
	thread_id thread = spawn_thread(MarkRun, "never resumed", B_NORMAL_PRIORITY,
		&probe);
	ASSERT_GT(thread, 0);
	status_t exitValue = 0;
	// There is no resume_thread() before this on purpose: the wait has to start the thread itself,
	// or it would never end.
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_TRUE(probe.ran);
	EXPECT_EQ(exitValue, 5);
}

TEST(Thread, ExitThreadEndsWithItsValue)
{
	Probe probe;
	thread_id thread = spawn_thread(ExitEarly, "exiter", B_NORMAL_PRIORITY,
		&probe);
	ASSERT_EQ(resume_thread(thread), B_OK);
	status_t exitValue = 0;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	EXPECT_TRUE(probe.ran);
	EXPECT_FALSE(probe.afterExit);
}

TEST(Thread, EscapingExceptionEndsOnlyTheThread)
{
	thread_id thread = spawn_thread(Throw, "thrower", B_NORMAL_PRIORITY,
		nullptr);
	ASSERT_EQ(resume_thread(thread), B_OK);
	// Starts as B_OK so that the B_ERROR checked below must come from the wait. The wait itself
	// succeeds; the exception shows only in the exit value.
	status_t exitValue = B_OK;
	ASSERT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, B_ERROR);
}

TEST(Thread, IsFoundByNameOnlyWhileItRuns)
{
	Probe probe;
	// The gate keeps the thread alive inside MarkRun() while its name and information are checked.
	// It must be set before the thread is spawned, since the thread reads it.
	probe.gate = create_sem(0, "gate");
	thread_id thread = spawn_thread(MarkRun, "findable worker",
		B_DISPLAY_PRIORITY, &probe);
	ASSERT_EQ(resume_thread(thread), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] { return probe.ran.load(); }));

	EXPECT_EQ(find_thread("findable worker"), thread);
	thread_info info;
	ASSERT_EQ(get_thread_info(thread, &info), B_OK);
	EXPECT_STREQ(info.name, "findable worker");
	EXPECT_EQ(info.priority, B_DISPLAY_PRIORITY);
	EXPECT_EQ(info.team, current_team());

	ASSERT_EQ(rename_thread(thread, "renamed worker"), B_OK);
	EXPECT_EQ(find_thread("findable worker"), B_NAME_NOT_FOUND);
	EXPECT_EQ(find_thread("renamed worker"), thread);

	// Lets the thread finish. The gate is deleted only after the wait, when the thread no longer
	// uses it.
	release_sem(probe.gate);
	ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_EQ(find_thread("renamed worker"), B_NAME_NOT_FOUND);
	EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID);
	delete_sem(probe.gate);
}

TEST(Thread, ForeignThreadGetsAnIdThatGoesWithIt)
{
	thread_id mine = find_thread(nullptr);
	ASSERT_GT(mine, 0);
	EXPECT_EQ(find_thread(nullptr), mine);

	std::atomic<thread_id> foreign{0};
	std::thread worker([&] {
		// This thread was not made by spawn_thread(); asking for its own id is what gives it one.
		foreign = find_thread(nullptr);
		rename_thread(foreign, "foreign worker");
	});
	worker.join();

	EXPECT_GT(foreign, 0);
	EXPECT_NE(foreign, mine);
	// Nobody can wait for such a thread, so nothing of it may remain.
	EXPECT_EQ(find_thread("foreign worker"), B_NAME_NOT_FOUND);
	thread_info info;
	EXPECT_EQ(get_thread_info(foreign, &info), B_BAD_THREAD_ID);
}

TEST(Thread, RefusesBadRequests)
{
	thread_info info;
	EXPECT_EQ(spawn_thread(nullptr, "no body", B_NORMAL_PRIORITY, nullptr),
		B_BAD_VALUE);
	EXPECT_EQ(resume_thread(-1), B_BAD_THREAD_ID);
	EXPECT_EQ(resume_thread(INT32_MAX), B_BAD_THREAD_ID);
	EXPECT_EQ(wait_for_thread(INT32_MAX, nullptr), B_BAD_THREAD_ID);
	// A thread waiting for its own end would block forever, so this has an error of its own.
	EXPECT_EQ(wait_for_thread(find_thread(nullptr), nullptr), B_DONT_DO_THAT);
	EXPECT_EQ(get_thread_info(INT32_MAX, &info), B_BAD_THREAD_ID);
	// The id is valid here and in the next call, so the null pointer alone causes the error.
	EXPECT_EQ(get_thread_info(find_thread(nullptr), nullptr), B_BAD_VALUE);
	EXPECT_EQ(rename_thread(find_thread(nullptr), nullptr), B_BAD_VALUE);
	EXPECT_EQ(rename_thread(INT32_MAX, "nobody"), B_BAD_THREAD_ID);
	EXPECT_EQ(find_thread("no thread has this name"), B_NAME_NOT_FOUND);
}
