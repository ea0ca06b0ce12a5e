// Helpers for tests that run real threads. Every wait is bounded, so a
// thread that never ends fails its test instead of stalling the run.
//
// The helpers use std::thread and std::condition_variable only, so that
// they stay independent of the kernel services under test.
#ifndef _VT_TEST_THREADS_H
#define _VT_TEST_THREADS_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vttest {

// Long enough that a healthy thread always makes it, short enough that a
// hang fails well inside the per-test limit.
constexpr std::chrono::seconds kPatience{10};

// Polls `condition` until it holds or the patience runs out.
inline bool Eventually(const std::function<bool()>& condition,
	std::chrono::milliseconds patience = kPatience)
{
	auto deadline = std::chrono::steady_clock::now() + patience;
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

// Runs bodies on their own threads and joins them within a bound. Threads
// that miss the bound are detached, so the test can fail and go on; their
// shared state stays alive with them.
class ThreadGroup {
public:
	ThreadGroup() : fState(std::make_shared<State>()) {}
	~ThreadGroup() { JoinAll(); }

	ThreadGroup(const ThreadGroup&) = delete;
	ThreadGroup& operator=(const ThreadGroup&) = delete;

	void Run(std::function<void()> body)
	{
		auto state = fState;
		fThreads.emplace_back([state, body = std::move(body)] {
			body();
			std::lock_guard<std::mutex> guard(state->lock);
			state->finished++;
			state->changed.notify_all();
		});
	}

	// Whether `count` threads in all, since the group was made, have
	// finished their bodies.
	bool WaitForFinished(size_t count,
		std::chrono::milliseconds patience = kPatience)
	{
		std::unique_lock<std::mutex> lock(fState->lock);
		return fState->changed.wait_for(lock, patience,
			[&] { return fState->finished >= count; });
	}

	// Joins every thread if all finish in time; otherwise detaches them.
	bool JoinAll(std::chrono::milliseconds patience = kPatience)
	{
		bool finished = WaitForFinished(fJoined + fThreads.size(), patience);
		for (std::thread& thread : fThreads) {
			if (finished)
				thread.join();
			else
				thread.detach();
		}
		fJoined += fThreads.size();
		fThreads.clear();
		return finished;
	}

private:
	struct State {
		std::mutex lock;
		std::condition_variable changed;
		size_t finished = 0;
	};

	std::shared_ptr<State> fState;
	std::vector<std::thread> fThreads;
	size_t fJoined = 0;
};

}  // namespace vttest

#endif
