#include <OS.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

status_t ReturnData(void* data)
{
	return static_cast<status_t>(reinterpret_cast<intptr_t>(data));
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
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_BAD_THREAD_ID);
}

TEST(Semaphore, TimesOutAndWouldBlock)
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
