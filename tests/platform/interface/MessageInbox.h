// A looper that keeps copies of the messages it gets, for tests whose
// windows, alerts or panels send messages to a target. Every wait is
// bounded.
#ifndef _VT_MESSAGE_INBOX_H
#define _VT_MESSAGE_INBOX_H

#include <Looper.h>
#include <Message.h>

#include "../TestThreads.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace vttest {

class MessageInbox : public BLooper {
public:
	MessageInbox() : BLooper("inbox") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// The first `count` messages, or fewer when they do not come in time.
	std::vector<BMessage> WaitFor(size_t count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		fChanged.wait_for(
		    guard, kPatience, [&] { return fMessages.size() >= count; });
		return fMessages;
	}

	size_t Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.size();
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
};

} // namespace vttest

#endif
