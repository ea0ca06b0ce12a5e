// Helpers for the tests of loopers, messengers and the application: a
// looper that records what it receives, and a flag that tells when a
// looper has been destroyed. Every wait is bounded.
#ifndef _VT_APP_TEST_SUPPORT_H
#define _VT_APP_TEST_SUPPORT_H

#include "../TestThreads.h"

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vttest {

// Copies of the messages a looper received, in order, and on which thread.
class Inbox {
public:
	void Add(const BMessage& message, thread_id thread)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(message);
		fThreads.push_back(thread);
		fChanged.notify_all();
	}

	bool WaitForCount(
	    size_t count, std::chrono::milliseconds patience = kPatience)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(
		    guard, patience, [&] { return fMessages.size() >= count; });
	}

	size_t Count() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages.size();
	}

	std::vector<BMessage> Messages() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}

	std::vector<thread_id> Threads() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fThreads;
	}

private:
	mutable std::mutex fLock;
	std::condition_variable fChanged;
	std::vector<BMessage> fMessages;
	std::vector<thread_id> fThreads;
};

// Set once by a destructor; shared so that it outlives the object.
class Flag {
public:
	void Set()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fSet = true;
		fChanged.notify_all();
	}

	bool IsSet() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fSet;
	}

	bool Wait(std::chrono::milliseconds patience = kPatience)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, patience, [&] { return fSet; });
	}

private:
	mutable std::mutex fLock;
	std::condition_variable fChanged;
	bool fSet = false;
};

// A looper that records every message it gets and may act on it first.
// `onMessage` runs on the looper's thread with the looper locked; when it
// returns false the message goes on to BLooper::MessageReceived.
class RecordingLooper : public BLooper {
public:
	using Action = std::function<bool(RecordingLooper*, BMessage*)>;

	explicit RecordingLooper(std::shared_ptr<Inbox> inbox,
	    Action onMessage = nullptr, std::shared_ptr<Flag> destroyed = nullptr)
	    : BLooper("recording looper"), fInbox(std::move(inbox)),
	      fOnMessage(std::move(onMessage)), fDestroyed(std::move(destroyed))
	{
	}

	~RecordingLooper() override
	{
		if (fDestroyed != nullptr)
			fDestroyed->Set();
	}

	void MessageReceived(BMessage* message) override
	{
		fInbox->Add(*message, find_thread(nullptr));
		if (fOnMessage != nullptr && fOnMessage(this, message))
			return;
		BLooper::MessageReceived(message);
	}

private:
	std::shared_ptr<Inbox> fInbox;
	Action fOnMessage;
	std::shared_ptr<Flag> fDestroyed;
};

// How long a test waits for a reply or a lock before it fails.
constexpr bigtime_t kReplyPatience = 10000000;

// A synchronous send whose wait for the reply is bounded.
inline status_t SendAndWait(
    const BMessenger& messenger, BMessage* message, BMessage* reply)
{
	return messenger.SendMessage(
	    message, reply, B_INFINITE_TIMEOUT, kReplyPatience);
}

inline status_t SendAndWait(
    const BMessenger& messenger, uint32 command, BMessage* reply)
{
	BMessage message(command);
	return SendAndWait(messenger, &message, reply);
}

// Quits a running looper from the test's thread; it is gone afterwards.
inline void QuitLooper(BLooper* looper)
{
	if (looper->LockWithTimeout(kReplyPatience) == B_OK)
		looper->Quit();
	else
		ADD_FAILURE() << "the looper could not be locked to quit it";
}

} // namespace vttest

#endif
