/*
 * Exercises BMessenger inside one program: synchronous and asynchronous sends, replies, time-outs,
 * target checks and target locking. Fixture tests send to a looper started in SetUp, whose
 * messages are passed to Handle on that looper's thread while the test thread waits for or polls
 * the outcome. State crossing between the two threads is therefore atomic or guarded by a mutex. A
 * held message stays alive until Release, which lets a test decide when a waiting sender learns
 * that no answer will come. The last test needs no looper, since it only looks up applications by
 * signature.
 */
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>

using vttest::Flag;
using vttest::Inbox;
using vttest::RecordingLooper;

namespace {

const uint32 kPing = 'Ping';
const uint32 kEcho = 'Echo';
const uint32 kHold = 'Hold';
const uint32 kAsk = 'Ask ';

// A running looper that answers kEcho with the "value" it was sent plus
// one, keeps kHold messages unanswered until Release(), and for kAsk
// replies and waits for the answer to that reply.
class Messenger : public ::testing::Test {
protected:
	void SetUp() override
	{
		fInbox = std::make_shared<Inbox>();
		fDestroyed = std::make_shared<Flag>();
		// The hook captures this, so the looper has to be gone before the fixture is; TearDown
		// sees to that.
		fLooper = new RecordingLooper(
		    fInbox,
		    [this](RecordingLooper* self, BMessage* message) {
			    return Handle(self, message);
		    },
		    fDestroyed);
		fLooper->Run();
	}

	void TearDown() override
	{
		Release();
		// A test may already have quit the looper, which leaves fLooper dangling; the flag keeps
		// it from being quit a second time.
		if (!fDestroyed->IsSet())
			vttest::QuitLooper(fLooper);
	}

	bool Handle(RecordingLooper* self, BMessage* message)
	{
		switch (message->what) {
		case kEcho: {
			BMessage reply(B_REPLY);
			reply.AddInt32("value", message->GetInt32("value", 0) + 1);
			message->SendReply(&reply);
			return true;
		}
		case kHold: {
			// The test thread inspects and clears fHeld while this runs on the looper's thread.
			std::lock_guard<std::mutex> guard(fHeldLock);
			// Detaching takes ownership from the looper, which would otherwise delete the message
			// after dispatch and so end the sender's wait. A second kHold would delete the one
			// held before.
			fHeld.reset(self->DetachCurrentMessage());
			return true;
		}
		case kAsk: {
			BMessage question('Qstn');
			BMessage answer;
			// Blocks the looper's thread until the test answers the question or kReplyPatience
			// runs out, so no other message is handled meanwhile.
			status_t status = message->SendReply(
			    &question, &answer, B_INFINITE_TIMEOUT, vttest::kReplyPatience);
			// The value first: the test reads it once it sees the status.
			fAnswerValue = answer.GetInt32("value", -1);
			fAskStatus = status;
			return true;
		}
		}
		return false;
	}

	void Release()
	{
		std::lock_guard<std::mutex> guard(fHeldLock);
		// Deleting a message that still has a waiting sender is what wakes that sender with
		// B_NO_REPLY.
		fHeld.reset();
	}

	std::shared_ptr<Inbox> fInbox;
	std::shared_ptr<Flag> fDestroyed;
	RecordingLooper* fLooper = nullptr;
	std::mutex fHeldLock;
	std::unique_ptr<BMessage> fHeld;
	// Starts as an error so that polling for B_OK cannot succeed before the answer has arrived.
	std::atomic<status_t> fAskStatus{B_ERROR};
	std::atomic<int32> fAnswerValue{-1};
};

TEST_F(Messenger, SynchronousSendReturnsTheReply)
{
	BMessenger messenger(fLooper);
	ASSERT_TRUE(messenger.IsValid());
	EXPECT_TRUE(messenger.IsTargetLocal());
	EXPECT_EQ(messenger.Team(), current_team());

	BMessage message(kEcho);
	message.AddInt32("value", 41);
	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(messenger, &message, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	EXPECT_EQ(reply.GetInt32("value", 0), 42);
	EXPECT_TRUE(reply.IsReply());
	// Nothing waits for an answer to this reply.
	EXPECT_FALSE(reply.IsSourceWaiting());
}

TEST_F(Messenger, ReplyTimeoutLeavesTheReplyUntouched)
{
	BMessage reply('Keep');
	reply.AddString("mark", "untouched");
	BMessage message(kHold);
	// The looper keeps the message, so the wait can only end by its time-out of 20000
	// microseconds, or 20 ms.
	EXPECT_EQ(BMessenger(fLooper).SendMessage(
	              &message, &reply, B_INFINITE_TIMEOUT, 20000),
	    B_TIMED_OUT);
	EXPECT_EQ(reply.what, uint32('Keep'));
	EXPECT_STREQ(reply.GetString("mark"), "untouched");
	EXPECT_FALSE(reply.IsReply());
}

TEST_F(Messenger, MessageDestroyedUnansweredWakesTheSenderWithNoReply)
{
	// Stays 0 if the send fails, which the final comparison with B_NO_REPLY then reports.
	std::atomic<uint32> what{0};
	vttest::ThreadGroup sender;
	sender.Run([&] {
		BMessage reply;
		if (vttest::SendAndWait(BMessenger(fLooper), kHold, &reply) == B_OK)
			what = reply.what;
	});
	// Releasing before the looper has stored the message would free nothing, and the sender would
	// go on waiting.
	ASSERT_TRUE(vttest::Eventually([&] {
		std::lock_guard<std::mutex> guard(fHeldLock);
		return fHeld != nullptr;
	}));
	Release();
	ASSERT_TRUE(sender.JoinAll());
	EXPECT_EQ(what.load(), uint32(B_NO_REPLY));
}

TEST_F(Messenger, ReplyToAReplyReachesTheReplier)
{
	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(BMessenger(fLooper), kAsk, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('Qstn'));
	ASSERT_TRUE(reply.IsSourceWaiting());

	BMessage answer(B_REPLY);
	answer.AddInt32("value", 7);
	ASSERT_EQ(reply.SendReply(&answer), B_OK);
	// SendReply returns without waiting for the looper to store what it received, hence the
	// polling.
	ASSERT_TRUE(vttest::Eventually([&] { return fAskStatus.load() == B_OK; }));
	EXPECT_EQ(fAnswerValue.load(), 7);
}

TEST_F(Messenger, RepliesGoToTheNamedHandler)
{
	auto replies = std::make_shared<Inbox>();
	auto* collector = new RecordingLooper(replies);
	collector->Run();

	BMessage message(kEcho);
	message.AddInt32("value", 1);
	// Passing a handler makes the send asynchronous: the echo, 1 + 1 = 2, arrives at the collector
	// as an ordinary message.
	ASSERT_EQ(BMessenger(fLooper).SendMessage(&message, collector), B_OK);
	ASSERT_TRUE(replies->WaitForCount(1));
	BMessage reply = replies->Messages()[0];
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	EXPECT_EQ(reply.GetInt32("value", 0), 2);
	vttest::QuitLooper(collector);
}

TEST_F(Messenger, SynchronousSendToTheOwnLooperIsRefused)
{
	std::atomic<status_t> status{B_OK};
	auto inbox = std::make_shared<Inbox>();
	auto* looper = new RecordingLooper(
	    inbox, [&](RecordingLooper* self, BMessage* message) {
		    if (message->what == kPing) {
			    BMessage reply;
			    // Runs on the looper's own thread, which could never handle kEcho while waiting
			    // here for its reply.
			    status = vttest::SendAndWait(BMessenger(self), kEcho, &reply);
		    }
		    return true;
	    });
	looper->Run();
	ASSERT_EQ(looper->PostMessage(kPing), B_OK);
	ASSERT_TRUE(inbox->WaitForCount(1));
	vttest::QuitLooper(looper);
	EXPECT_EQ(status.load(), B_MESSAGE_TO_SELF);
	// Refused means not posted either.
	EXPECT_EQ(inbox->Count(), 1u);
}

TEST_F(Messenger, TargetThatIsGoneIsDetected)
{
	auto* handler = new BHandler("gone");
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(handler);
	fLooper->Unlock();
	BMessenger toHandler(handler);
	BMessenger toLooper(fLooper);
	ASSERT_TRUE(toHandler.IsValid());

	ASSERT_TRUE(fLooper->Lock());
	// Deleted while still attached, so the looper must be locked.
	delete handler;
	fLooper->Unlock();
	EXPECT_FALSE(toHandler.IsValid());
	EXPECT_TRUE(toLooper.IsValid());

	vttest::QuitLooper(fLooper);
	for (const BMessenger& messenger : {toHandler, toLooper}) {
		SCOPED_TRACE(messenger.HandlerToken());
		EXPECT_FALSE(messenger.IsValid());
		EXPECT_EQ(messenger.SendMessage(kPing), B_BAD_PORT_ID);
		BMessage reply('Keep');
		EXPECT_EQ(vttest::SendAndWait(messenger, kEcho, &reply), B_BAD_PORT_ID);
		EXPECT_EQ(reply.what, uint32('Keep'));
		EXPECT_FALSE(messenger.LockTarget());
		// Starts non-null, so the check below proves that Target clears it.
		BLooper* looper = fLooper;
		EXPECT_EQ(messenger.Target(&looper), nullptr);
		EXPECT_EQ(looper, nullptr);
	}
}

TEST_F(Messenger, ConstructionChecksItsTarget)
{
	BHandler loose;
	BHandler member;
	ASSERT_TRUE(fLooper->Lock());
	fLooper->AddHandler(&member);
	fLooper->Unlock();
	auto* other = new BLooper("other");

	struct Case {
		const char* name;
		const BHandler* handler;
		const BLooper* looper;
		status_t expected;
	};
	const Case cases[] = {
	    {"nothing", nullptr, nullptr, B_BAD_VALUE},
	    {"handler without looper", &loose, nullptr, B_BAD_HANDLER},
	    {"handler of another looper", &member, other, B_MISMATCHED_VALUES},
	    {"handler", &member, nullptr, B_OK},
	    {"handler and its looper", &member, fLooper, B_OK},
	    {"preferred handler", nullptr, fLooper, B_OK},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Seeded with an error so that the B_OK cases show the constructor writes the status on
		// success too.
		status_t status = B_ERROR;
		BMessenger messenger(c.handler, c.looper, &status);
		EXPECT_EQ(status, c.expected);
		EXPECT_EQ(messenger.IsValid(), c.expected == B_OK);
	}
	EXPECT_FALSE(BMessenger().IsValid());
	EXPECT_EQ(BMessenger().SendMessage(kPing), B_BAD_PORT_ID);

	BMessenger preferred(nullptr, fLooper);
	EXPECT_EQ(preferred.HandlerToken(), B_PREFERRED_TOKEN);
	BLooper* looper = nullptr;
	// A null handler with a non-null looper is how a preferred target is told from a missing one.
	EXPECT_EQ(preferred.Target(&looper), nullptr);
	EXPECT_EQ(looper, fLooper);
	EXPECT_EQ(BMessenger(&member).Target(nullptr), &member);
	EXPECT_NE(BMessenger(&member), preferred);
	EXPECT_EQ(BMessenger(&member), BMessenger(&member, fLooper));

	other->Quit(); // never ran: deleted at once
	ASSERT_TRUE(fLooper->Lock());
	// member lives on the stack and must leave the looper before it goes out of scope.
	fLooper->RemoveHandler(&member);
	fLooper->Unlock();
}

TEST_F(Messenger, LockTargetLocksTheLooper)
{
	BMessenger messenger(fLooper);
	ASSERT_TRUE(messenger.LockTarget());
	EXPECT_TRUE(fLooper->IsLocked());
	fLooper->Unlock();

	Flag locked;
	Flag release;
	vttest::ThreadGroup holder;
	// Looper locks are recursive, so only another thread holding the lock can make the attempt
	// below time out.
	holder.Run([&] {
		if (fLooper->Lock()) {
			locked.Set();
			release.Wait();
			fLooper->Unlock();
		}
	});
	ASSERT_TRUE(locked.Wait());
	EXPECT_EQ(messenger.LockTargetWithTimeout(10000), B_TIMED_OUT);
	release.Set();
	ASSERT_TRUE(holder.JoinAll());
}

TEST(MessengerSignature, OnlyTheRunningApplicationIsFound)
{
	status_t status = B_OK;
	BMessenger messenger("application/x-vnd.test-nobody", -1, &status);
	EXPECT_EQ(status, B_BAD_TEAM_ID);
	EXPECT_FALSE(messenger.IsValid());
	BMessenger bad("not a type", -1, &status);
	EXPECT_EQ(status, B_BAD_VALUE);
	BMessenger none(static_cast<const char*>(nullptr), -1, &status);
	EXPECT_EQ(status, B_BAD_VALUE);
}

} // namespace
