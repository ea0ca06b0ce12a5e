// For the programs that tests start: each ends itself once nobody has
// talked to it for a while, first politely, then by force should its
// application not quit, so that a test that fails half-way leaves no
// program behind.
#ifndef _VT_IDLE_WATCHDOG_H
#define _VT_IDLE_WATCHDOG_H

#include <AppDefs.h>
#include <Application.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vttest {

inline int64 SteadyMilliseconds()
{
	return std::chrono::duration_cast<std::chrono::milliseconds>(
	    std::chrono::steady_clock::now().time_since_epoch())
	    .count();
}

inline std::atomic<int64>& LastContact()
{
	static std::atomic<int64> last{SteadyMilliseconds()};
	return last;
}

// Called for every message the program gets.
inline void NoteContact()
{
	LastContact() = SteadyMilliseconds();
}

// Watches for as long as it lives: after `idle` without contact it asks
// the application to quit, and `grace` later it ends the process.
class IdleWatchdog {
public:
	IdleWatchdog(std::chrono::milliseconds idle, std::chrono::milliseconds grace)
	    : fIdle(idle.count()), fGrace(grace.count()),
	      fThread([this] { _Watch(); })
	{
	}

	~IdleWatchdog()
	{
		{
			std::lock_guard<std::mutex> guard(fLock);
			fStop = true;
		}
		fWake.notify_all();
		fThread.join();
	}

	IdleWatchdog(const IdleWatchdog&) = delete;
	IdleWatchdog& operator=(const IdleWatchdog&) = delete;

private:
	void _Watch()
	{
		std::unique_lock<std::mutex> guard(fLock);
		int64 quitAsked = 0;
		while (!fWake.wait_for(
		    guard, std::chrono::milliseconds(200), [this] { return fStop; })) {
			const int64 now = SteadyMilliseconds();
			if (quitAsked == 0 && now - LastContact() > fIdle) {
				quitAsked = now;
				be_app_messenger.SendMessage(B_QUIT_REQUESTED);
			} else if (quitAsked != 0 && now - quitAsked > fGrace) {
				std::_Exit(3);
			}
		}
	}

	const int64 fIdle;
	const int64 fGrace;
	std::mutex fLock;
	std::condition_variable fWake;
	bool fStop = false;
	std::thread fThread;
};

} // namespace vttest

#endif
