/*
 * Exercises a BInvoker's hold on its message, its choice of target, the copies it posts and the
 * route of replies. The fixture supplies a running looper that records what it receives in a
 * shared inbox; a test invokes, waits for the inbox to reach a count and then looks at the
 * contents. Ownership is measured with a message type that counts its live objects. A test that
 * quits the fixture's looper itself must also clear the pointer to it, or the teardown would quit
 * it a second time.
 */
#include "AppTestSupport.h"

#include <Handler.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>

using vttest::Inbox;
using vttest::RecordingLooper;

namespace {

const uint32 kUpdate = 'MwUp';

// Counts the messages of this kind that are alive, to see who frees them.
class CountedMessage : public BMessage {
public:
	explicit CountedMessage(uint32 what) : BMessage(what) { sAlive++; }
	~CountedMessage() override { sAlive--; }
	static std::atomic<int> sAlive;
};

std::atomic<int> CountedMessage::sAlive{0};

class Invoker : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The counter is static and outlives a single test, so each test starts it from zero
		// again.
		CountedMessage::sAlive = 0;
		fInbox = std::make_shared<Inbox>();
		fLooper = new RecordingLooper(fInbox);
		fLooper->Run();
	}

	void TearDown() override
	{
		if (fLooper != nullptr)
			vttest::QuitLooper(fLooper);
	}

	std::shared_ptr<Inbox> fInbox;
	RecordingLooper* fLooper = nullptr;
};

TEST_F(Invoker, SetMessageKeepsTheMessageAndFreesThePreviousOne)
{
	{
		BInvoker invoker;
		EXPECT_EQ(invoker.Message(), nullptr);
		EXPECT_EQ(invoker.Command(), 0u);

		auto* first = new CountedMessage(kUpdate);
		ASSERT_EQ(invoker.SetMessage(first), B_OK);
		EXPECT_EQ(invoker.Message(), first);
		EXPECT_EQ(invoker.Command(), kUpdate);

		// The count goes 1, then 2 while both messages exist, and back to 1 once the first is
		// freed. From here on `first` must not be used.
		ASSERT_EQ(invoker.SetMessage(new CountedMessage('Two ')), B_OK);
		EXPECT_EQ(CountedMessage::sAlive.load(), 1);
		EXPECT_EQ(invoker.Command(), uint32('Two '));
	}
	// The destructor freed the kept message.
	EXPECT_EQ(CountedMessage::sAlive.load(), 0);
}

TEST_F(Invoker, InvokePostsACopyOfTheKeptMessage)
{
	BInvoker invoker;
	auto* kept = new CountedMessage(kUpdate);
	kept->AddInt32("slot", 1);
	invoker.SetMessage(kept);
	// As a host installs an object: the looper as handler, no looper.
	ASSERT_EQ(invoker.SetTarget(fLooper, nullptr), B_OK);
	EXPECT_EQ(invoker.Target(nullptr), fLooper);
	EXPECT_TRUE(invoker.IsTargetLocal());

	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_TRUE(fInbox->WaitForCount(2));
	for (const BMessage& received : fInbox->Messages()) {
		EXPECT_EQ(received.what, kUpdate);
		EXPECT_EQ(received.GetInt32("slot", 0), 1);
	}
	// The invoker still owns its message, unchanged.
	EXPECT_EQ(invoker.Message(), kept);
	// The inbox holds plain BMessage objects, which this counter does not see, so 1 stands for the
	// kept message alone.
	EXPECT_EQ(CountedMessage::sAlive.load(), 1);
	EXPECT_FALSE(kept->WasDelivered());
}

TEST_F(Invoker, InvokeWithAMessageSendsThatOneAndLeavesItToTheCaller)
{
	BInvoker invoker(new BMessage(kUpdate), fLooper);
	// This message lives on the stack, so Invoke() must not take it over: deleting it would be
	// invalid.
	CountedMessage other('Othr');
	ASSERT_EQ(invoker.Invoke(&other), B_OK);
	ASSERT_TRUE(fInbox->WaitForCount(1));
	EXPECT_EQ(fInbox->Messages()[0].what, uint32('Othr'));
	EXPECT_EQ(invoker.Command(), kUpdate);
}

TEST_F(Invoker, InvokeFailsWithoutMessageOrTarget)
{
	BInvoker noMessage;
	noMessage.SetTarget(fLooper);
	EXPECT_EQ(noMessage.Invoke(), B_BAD_VALUE);

	BInvoker noTarget(new BMessage(kUpdate), nullptr);
	EXPECT_EQ(noTarget.Invoke(), B_BAD_PORT_ID);

	BInvoker targetGone(new BMessage(kUpdate), fLooper);
	vttest::QuitLooper(fLooper);
	// The looper is gone, and a null pointer tells TearDown() not to quit it.
	fLooper = nullptr;
	EXPECT_EQ(targetGone.Invoke(), B_BAD_PORT_ID);
}

TEST_F(Invoker, SetTargetNeedsAHandlerThatCanBeReached)
{
	BInvoker invoker(new BMessage(kUpdate), fLooper);
	BMessenger before = invoker.Messenger();

	BHandler loose;
	// A handler that belongs to no looper has no thread to receive for it. The refusal leaves the
	// earlier target in place.
	EXPECT_EQ(invoker.SetTarget(&loose), B_BAD_VALUE);
	EXPECT_EQ(invoker.Messenger(), before);

	BHandler member;
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(&member);
	fLooper->Unlock();
	EXPECT_EQ(invoker.SetTarget(&member), B_OK);
	BLooper* looper = nullptr;
	EXPECT_EQ(invoker.Target(&looper), &member);
	EXPECT_EQ(looper, fLooper);

	EXPECT_EQ(invoker.SetTarget(nullptr, fLooper), B_OK);
	EXPECT_EQ(invoker.Messenger(), BMessenger(nullptr, fLooper));

	// The handler is on this test's stack while the looper runs on until TearDown(), so it leaves
	// the looper first, under the lock.
	ASSERT_TRUE(fLooper->Lock());
	fLooper->RemoveHandler(&member);
	fLooper->Unlock();
}

TEST_F(Invoker, RepliesGoToTheHandlerForReply)
{
	auto replies = std::make_shared<Inbox>();
	auto* collector = new RecordingLooper(replies);
	collector->Run();
	auto* echo = new RecordingLooper(
	    std::make_shared<Inbox>(), [](RecordingLooper*, BMessage* message) {
		    // The reply lands in the collector's inbox, because the invoker named the collector as
		    // the handler for replies.
		    message->SendReply('Done');
		    return true;
	    });
	echo->Run();

	BInvoker invoker(new BMessage(kUpdate), echo);
	ASSERT_EQ(invoker.SetHandlerForReply(collector), B_OK);
	EXPECT_EQ(invoker.HandlerForReply(), collector);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	ASSERT_TRUE(replies->WaitForCount(1));
	EXPECT_EQ(replies->Messages()[0].what, uint32('Done'));

	vttest::QuitLooper(echo);
	vttest::QuitLooper(collector);
}

} // namespace
