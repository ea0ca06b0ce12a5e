/*
 * Checks BLooper and BHandler on real threads: who holds the lock, in what order messages arrive,
 * how a looper ends and what a waiting sender is told. The fixture shares an inbox and a
 * "destroyed" flag with its looper, so both can still be read once the looper has deleted itself.
 * A typical test starts the looper, posts or sends from other threads, waits on the inbox or a
 * flag within a bound, and only then compares. Holding the looper's lock is the means of freezing
 * dispatch while a queue is set up. The closing death test runs its looper in a child process,
 * because that process has to end.
 */
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Autolock.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using vttest::Flag;
using vttest::Inbox;
using vttest::RecordingLooper;

namespace {

// The first character lands in the top byte ('Ping' is 0x50696E67), which
// AMessageSeesWhatWaitsBehindIt uses to name messages.
const uint32 kPing = 'Ping';
const uint32 kQuitNow = 'QNow';

// A looper that is started by the fixture and quit at the end unless the
// test made it go already.
class Looper : public ::testing::Test {
protected:
	void SetUp() override
	{
		fInbox = std::make_shared<Inbox>();
		fDestroyed = std::make_shared<Flag>();
	}

	void TearDown() override
	{
		// The flag has to be asked before the pointer is used: fLooper keeps its old address after
		// a test has quit the looper, and locking it then would touch freed memory.
		if (fLooper != nullptr && !fDestroyed->IsSet())
			vttest::QuitLooper(fLooper);
	}

	// Returns with the looper already running and its lock given up by the caller. The action runs
	// on the looper's thread, so whatever it shares with the test needs a lock, an atomic or a
	// Flag.
	RecordingLooper* Start(RecordingLooper::Action action = nullptr)
	{
		fLooper = new RecordingLooper(fInbox, std::move(action), fDestroyed);
		fThread = fLooper->Run();
		// EXPECT and not ASSERT, because a failed ASSERT returns without a value and so fits only
		// void functions.
		EXPECT_GE(fThread, 0);
		return fLooper;
	}

	std::shared_ptr<Inbox> fInbox;
	std::shared_ptr<Flag> fDestroyed;
	// Not owned: a looper deletes itself when it quits, so this may dangle while fDestroyed is
	// set.
	RecordingLooper* fLooper = nullptr;
	// Kept apart from the looper so that a test can still ask about the thread after the looper is
	// gone.
	thread_id fThread = -1;
};

TEST_F(Looper, NewLooperIsLockedByItsCreatorUntilRun)
{
	// Made by hand, since Start() would call Run() before the initial lock could be looked at.
	auto* looper = new RecordingLooper(fInbox, nullptr, fDestroyed);
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
	EXPECT_EQ(looper->CountLocks(), 1);

	fLooper = looper;
	fThread = looper->Run();
	// IsLocked() answers for the calling thread only; it is also false while some other thread
	// holds the lock.
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_EQ(looper->Thread(), fThread);
	EXPECT_EQ(looper->Run(), B_ALREADY_RUNNING);

	ASSERT_EQ(looper->PostMessage(kPing), B_OK);
	ASSERT_TRUE(fInbox->WaitForCount(1));
	EXPECT_EQ(fInbox->Threads()[0], fThread);
	EXPECT_EQ(BLooper::LooperForThread(fThread), looper);
}

TEST_F(Looper, LoopStartedRunsOnTheLooperThreadWithTheLock)
{
	struct StartingLooper : BLooper {
		std::atomic<thread_id> thread{-1};
		std::atomic<bool> locked{false};
		std::shared_ptr<Flag> started = std::make_shared<Flag>();
		void LoopStarted() override
		{
			thread = find_thread(nullptr);
			locked = IsLocked();
			// Set last, so that a test woken by the flag finds both values above already stored.
			started->Set();
		}
	};
	auto* looper = new StartingLooper;
	// Copied before Run(), so that the wait does not have to reach the flag through the looper.
	std::shared_ptr<Flag> started = looper->started;
	thread_id thread = looper->Run();
	ASSERT_TRUE(started->Wait());
	EXPECT_EQ(looper->thread.load(), thread);
	EXPECT_TRUE(looper->locked.load());
	vttest::QuitLooper(looper);
}

TEST_F(Looper, MessagesFromSeveralThreadsAllArriveInPerSenderOrder)
{
	BLooper* looper = Start();
	const int kSenders = 4;
	const int kPerSender = 250;
	vttest::ThreadGroup senders;
	for (int sender = 0; sender < kSenders; sender++) {
		senders.Run([looper, sender] {
			for (int i = 0; i < kPerSender; i++) {
				BMessage message(kPing);
				message.AddInt32("sender", sender);
				message.AddInt32("index", i);
				looper->PostMessage(&message);
			}
		});
	}
	// Joining first means that all 4 * 250 = 1000 posts have been made before the arrivals are
	// counted.
	ASSERT_TRUE(senders.JoinAll());
	ASSERT_TRUE(fInbox->WaitForCount(kSenders * kPerSender));

	// The next index expected from each sender; a new entry starts at 0. If sender 2 delivered 0,
	// 1, 3, the 3 would meet an expected 2 and fail, as would a duplicate or a swap. How the
	// senders interleave is left open.
	std::map<int32, int32> next;
	for (const BMessage& message : fInbox->Messages()) {
		int32 sender = message.GetInt32("sender", -1);
		int32 index = message.GetInt32("index", -1);
		ASSERT_EQ(index, next[sender]) << "sender " << sender;
		next[sender]++;
	}
	EXPECT_EQ(next.size(), size_t(kSenders));
	EXPECT_EQ(fInbox->Count(), size_t(kSenders * kPerSender));
}

TEST_F(Looper, PostMessageCopiesAndMarksTheCopyDelivered)
{
	std::atomic<bool> delivered{false};
	Flag handled;
	BLooper* looper = Start([&](RecordingLooper*, BMessage* message) {
		// Read here, on the queued copy; the caller's own message is checked separately below and
		// must stay unmarked.
		delivered = message->WasDelivered();
		handled.Set();
		return true;
	});
	BMessage message(kPing);
	message.AddString("text", "before");
	ASSERT_EQ(looper->PostMessage(&message), B_OK);
	// The caller keeps its message and may change it at once.
	message.ReplaceString("text", "after");
	ASSERT_TRUE(handled.Wait());
	// RecordingLooper fills the inbox before it calls the action, so entry 0 exists once `handled`
	// is set.
	EXPECT_STREQ(fInbox->Messages()[0].GetString("text"), "before");
	EXPECT_TRUE(delivered.load());
	EXPECT_FALSE(message.WasDelivered());
	EXPECT_EQ(
	    looper->PostMessage(static_cast<BMessage*>(nullptr)), B_BAD_VALUE);
}

TEST_F(Looper, LockFromAnotherThreadHoldsBackDispatch)
{
	BLooper* looper = Start();
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->IsLocked());
	ASSERT_EQ(looper->PostMessage(kPing), B_OK);
	// The looper needs its lock to dispatch, so nothing can arrive while
	// the test holds it, however long it waits.
	snooze(20000);
	EXPECT_EQ(fInbox->Count(), 0u);
	looper->Unlock();
	EXPECT_TRUE(fInbox->WaitForCount(1));
}

TEST_F(Looper, AMessageSeesWhatWaitsBehindIt)
{
	// Asked as each message is handled: does a 'Ping' wait behind it?
	struct Seen {
		std::mutex lock;
		std::vector<std::string> answers;
	};
	// Shared with the action, which lives as long as the looper and so outlasts this test's body.
	auto seen = std::make_shared<Seen>();
	BLooper* looper = Start([seen](RecordingLooper* self, BMessage* message) {
		std::string answer = std::string(1, char(message->what >> 24))
		                     + (self->IsMessageWaiting(kPing) ? "+" : "-");
		std::lock_guard<std::mutex> guard(seen->lock);
		seen->answers.push_back(answer);
		return true;
	});
	// Held while posting, so that all four are handled in one go.
	ASSERT_TRUE(looper->Lock());
	// The queue is P, A, P, B. The first Ping and 'Aaaa' still have the second Ping behind them,
	// giving "P+" and "A+". The second has only 'Bbbb' behind it, giving "P-": the message being
	// handled does not count as waiting.
	for (uint32 what : {kPing, uint32('Aaaa'), kPing, uint32('Bbbb')})
		ASSERT_EQ(looper->PostMessage(what), B_OK);
	looper->Unlock();
	std::vector<std::string> answers;
	EXPECT_TRUE(vttest::Eventually([&] {
		std::lock_guard<std::mutex> guard(seen->lock);
		answers = seen->answers;
		return answers.size() == 4;
	}));
	EXPECT_EQ(answers, (std::vector<std::string>{"P+", "A+", "P-", "B-"}));
}

TEST_F(Looper, LockIsRecursiveAndCounted)
{
	BLooper* looper = Start();
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->CountLocks(), 2);
	// Each Unlock() undoes one Lock(): the count goes from 2 to 1 and the thread still owns the
	// looper.
	looper->Unlock();
	EXPECT_TRUE(looper->IsLocked());
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
}

TEST_F(Looper, LockWithTimeoutTimesOutWhileAnotherThreadHoldsIt)
{
	BLooper* looper = Start();
	Flag locked;
	Flag release;
	// Declared after the flags so that it is destroyed, and its thread joined, before they are.
	vttest::ThreadGroup holder;
	holder.Run([&] {
		if (looper->Lock()) {
			locked.Set();
			release.Wait();
			looper->Unlock();
		}
	});
	ASSERT_TRUE(locked.Wait());
	// Time-outs are in microseconds, so this waits 10 ms. The zero below is a bare try, and must
	// give the same code as a wait that ran out.
	EXPECT_EQ(looper->LockWithTimeout(10000), B_TIMED_OUT);
	EXPECT_EQ(looper->LockWithTimeout(0), B_TIMED_OUT);
	EXPECT_FALSE(looper->IsLocked());

	release.Set();
	ASSERT_TRUE(holder.JoinAll());
	ASSERT_EQ(looper->LockWithTimeout(5000000), B_OK);
	looper->Unlock();
}

TEST_F(Looper, WaitingLockerFailsWhenTheLooperIsDeleted)
{
	// Never run: the test's thread holds the lock from construction.
	auto* looper = new RecordingLooper(fInbox, nullptr, fDestroyed);
	// -1 until Lock() returns, then 1 if it got the lock and 0 if it failed.
	std::atomic<int> result{-1};
	vttest::ThreadGroup waiter;
	waiter.Run([&] { result = looper->Lock() ? 1 : 0; });
	// The creator's own hold accounts for one request; a second one shows that the waiter has
	// reached the lock. Quitting earlier could delete the looper before the waiter calls Lock().
	ASSERT_TRUE(
	    vttest::Eventually([&] { return looper->CountLockRequests() > 1; }));

	looper->Quit();
	EXPECT_TRUE(fDestroyed->IsSet());
	ASSERT_TRUE(waiter.JoinAll());
	EXPECT_EQ(result.load(), 0);
}

TEST_F(Looper, QuitBeforeRunDeletesAtOnce)
{
	auto* looper = new RecordingLooper(fInbox, nullptr, fDestroyed);
	// There is no looper thread to wait for, so the deletion happens inside this call. fLooper was
	// never set, which leaves TearDown() nothing to do.
	looper->Quit();
	EXPECT_TRUE(fDestroyed->IsSet());
}

TEST_F(Looper, QuitFromAnotherThreadReturnsOnceTheLooperIsGone)
{
	BLooper* looper = Start();
	ASSERT_EQ(looper->PostMessage(kPing), B_OK);
	ASSERT_TRUE(looper->Lock());
	ASSERT_TRUE(looper->Lock()); // every level is given up
	looper->Quit();
	// Quit() waited for the looper's thread: no further wait is needed.
	EXPECT_TRUE(fDestroyed->IsSet());
	// Messages queued before the request were still handled.
	EXPECT_EQ(fInbox->Count(), 1u);
	// The thread has already been waited for, so its id no longer names one.
	EXPECT_EQ(wait_for_thread(fThread, nullptr), B_BAD_THREAD_ID);
}

TEST_F(Looper, QuitFromTheLooperThreadDropsWhatIsStillQueued)
{
	Flag inHandler;
	BLooper* looper = Start([&](RecordingLooper* self, BMessage* message) {
		if (message->what != kQuitNow)
			return false;
		// Tells the test that this message has left the queue; a Ping sent from now on is sure to
		// be queued behind it.
		inHandler.Set();
		// Wait until the test's message is queued behind this one.
		vttest::Eventually([&] { return self->IsMessageWaiting(); });
		self->Quit();
		return true;
	});
	ASSERT_EQ(looper->PostMessage(kQuitNow), B_OK);
	ASSERT_TRUE(inHandler.Wait());

	// A code that no one sends, so B_NO_REPLY below can only have been put there by the send.
	BMessage reply('none');
	// The send itself succeeds, as the Ping was queued; dropping it is what releases the sender,
	// with B_NO_REPLY in place of an answer.
	EXPECT_EQ(vttest::SendAndWait(BMessenger(looper), kPing, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
	EXPECT_TRUE(fDestroyed->Wait());
	// The one entry is kQuitNow; the Ping was never dispatched.
	EXPECT_EQ(fInbox->Count(), 1u);
}

TEST_F(Looper, QuitWhileAnotherThreadHoldsTheLockIsIgnored)
{
	BLooper* looper = Start();
	Flag locked;
	Flag release;
	vttest::ThreadGroup holder;
	holder.Run([&] {
		if (looper->Lock()) {
			locked.Set();
			release.Wait();
			looper->Unlock();
		}
	});
	ASSERT_TRUE(locked.Wait());
	// Called without the lock while the holder has it. The request must neither block nor be
	// remembered: the looper still handles a Ping after the holder lets go.
	looper->Quit();
	EXPECT_FALSE(fDestroyed->IsSet());
	release.Set();
	ASSERT_TRUE(holder.JoinAll());
	EXPECT_EQ(looper->PostMessage(kPing), B_OK);
	EXPECT_TRUE(fInbox->WaitForCount(1));
}

TEST_F(Looper, QuitRequestedDecidesWhetherQuitRequestEndsTheLooper)
{
	struct RefusingLooper : RecordingLooper {
		using RecordingLooper::RecordingLooper;
		// Atomic because the test changes it while the looper's thread may read it.
		std::atomic<bool> agree{false};
		bool QuitRequested() override { return agree; }
	};
	auto* looper = new RefusingLooper(fInbox, nullptr, fDestroyed);
	fLooper = looper;
	thread_id thread = looper->Run();
	BMessenger messenger(looper);

	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(messenger, B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_REPLY));
	// The default is the opposite of what is expected, so a reply without "result" fails too; the
	// agreeing case below does the same with false.
	EXPECT_FALSE(reply.GetBool("result", true));
	EXPECT_TRUE(messenger.IsValid());

	looper->agree = true;
	ASSERT_EQ(vttest::SendAndWait(messenger, B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_TRUE(reply.GetBool("result", false));
	// The looper's thread ends once the whole looper is destroyed.
	EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_TRUE(fDestroyed->IsSet());
	EXPECT_FALSE(messenger.IsValid());
	// B_QUIT_REQUESTED for the looper itself never reaches MessageReceived.
	EXPECT_EQ(fInbox->Count(), 0u);
}

TEST_F(Looper, DetachedMessageIsAnsweredLater)
{
	// Guards `kept`, which is written on the looper's thread and used on the answerer's.
	std::mutex keptLock;
	BMessage* kept = nullptr;
	Flag detached;
	BLooper* looper = Start([&](RecordingLooper* self, BMessage* message) {
		EXPECT_EQ(self->CurrentMessage(), message);
		std::lock_guard<std::mutex> guard(keptLock);
		// Detaching hands the message over: the looper neither answers nor deletes it when the
		// handler returns, so the answerer has to do both.
		kept = self->DetachCurrentMessage();
		EXPECT_EQ(self->CurrentMessage(), nullptr);
		detached.Set();
		return true;
	});

	// A thread of its own, because the test's thread is blocked in SendAndWait() until the answer
	// comes.
	vttest::ThreadGroup answerer;
	answerer.Run([&] {
		if (!detached.Wait())
			return;
		std::lock_guard<std::mutex> guard(keptLock);
		BMessage answer('Late');
		kept->SendReply(&answer);
		delete kept;
	});
	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(BMessenger(looper), kPing, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('Late'));
	EXPECT_TRUE(reply.IsReply());
	ASSERT_TRUE(answerer.JoinAll());
}

TEST_F(Looper, HandlersJoinTheLooperAndReceiveTheirMessages)
{
	auto handlerInbox = std::make_shared<Inbox>();
	struct Recorder : BHandler {
		std::shared_ptr<Inbox> inbox;
		void MessageReceived(BMessage* message) override
		{
			inbox->Add(*message, find_thread(nullptr));
		}
	};
	Recorder handler;
	handler.inbox = handlerInbox;
	BLooper* looper = Start();
	{
		// Changes to the handler list need the looper's lock. The block ends before the first
		// post, as the Ping could not be dispatched while the lock is held.
		BAutolock lock(looper);
		ASSERT_TRUE(lock.IsLocked());
		EXPECT_EQ(looper->CountHandlers(), 1); // the looper itself
		EXPECT_EQ(looper->HandlerAt(0), looper);
		looper->AddHandler(&handler);
		EXPECT_EQ(looper->CountHandlers(), 2);
		EXPECT_EQ(looper->IndexOf(&handler), 1);
		EXPECT_EQ(handler.Looper(), looper);
		EXPECT_EQ(handler.NextHandler(), looper);
		EXPECT_EQ(looper->HandlerAt(2), nullptr);
	}

	ASSERT_EQ(looper->PostMessage(kPing, &handler), B_OK);
	ASSERT_TRUE(handlerInbox->WaitForCount(1));

	// The preferred handler takes the messages that name no handler.
	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(&handler);
	EXPECT_EQ(looper->PreferredHandler(), &handler);
	looper->Unlock();
	ASSERT_EQ(looper->PostMessage(kPing), B_OK);
	ASSERT_TRUE(handlerInbox->WaitForCount(2));
	// Neither Ping reached the looper itself: one named the handler, the other went to it as the
	// preferred one.
	EXPECT_EQ(fInbox->Count(), 0u);

	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->RemoveHandler(&handler));
	// The second removal fails because the handler no longer belongs here, and a looper cannot
	// remove itself. Removing the preferred handler also clears the preference.
	EXPECT_FALSE(looper->RemoveHandler(&handler));
	EXPECT_FALSE(looper->RemoveHandler(looper));
	EXPECT_EQ(looper->PreferredHandler(), nullptr);
	EXPECT_EQ(handler.Looper(), nullptr);
	looper->Unlock();
	EXPECT_EQ(looper->PostMessage(kPing, &handler), B_MISMATCHED_VALUES);
}

TEST_F(Looper, MessageForAHandlerThatIsGoneIsDroppedWithNoReply)
{
	BLooper* looper = Start();
	auto* handler = new BHandler("short-lived");
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(handler);
	BMessenger messenger(handler);
	ASSERT_TRUE(messenger.IsValid());

	// Queue a message for the handler while the looper cannot dispatch it,
	// then delete the handler before the looper gets there.
	std::atomic<uint32> replyWhat{0};
	vttest::ThreadGroup sender;
	// Sent from another thread, since the send waits for a reply that cannot come while this
	// thread holds the looper.
	sender.Run([&] {
		BMessage reply;
		if (vttest::SendAndWait(messenger, kPing, &reply) == B_OK)
			replyWhat = reply.what;
	});
	ASSERT_TRUE(vttest::Eventually([&] { return looper->IsMessageWaiting(); }));
	// Deleting an attached handler also takes it off the looper's list, which is why the lock is
	// still held here and the count falls from 2 to 1.
	delete handler;
	EXPECT_EQ(looper->CountHandlers(), 1);
	looper->Unlock();

	ASSERT_TRUE(sender.JoinAll());
	EXPECT_EQ(replyWhat.load(), uint32(B_NO_REPLY));
	EXPECT_FALSE(messenger.IsValid());
}

TEST_F(Looper, UnhandledMessageIsAnsweredNotUnderstood)
{
	BLooper* looper = Start();
	BHandler handler;
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(&handler);
	looper->Unlock();

	// The plain handler passes it to the looper, the end of the chain.
	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(BMessenger(&handler), kPing, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	// One entry shows that the message did pass through the looper, whose base class then gave the
	// answer.
	EXPECT_EQ(fInbox->Count(), 1u);

	// The handler lives on this stack and the looper runs until TearDown(), so it is taken off
	// first.
	ASSERT_TRUE(looper->Lock());
	looper->RemoveHandler(&handler);
	looper->Unlock();
}

TEST(Handler, HandlerNeverForwardsToItself)
{
	BHandler handler("alone");
	// Pointing a handler at itself leaves it with no next handler; a real link would make
	// MessageReceived() below forward to itself without end.
	handler.SetNextHandler(&handler);
	EXPECT_EQ(handler.NextHandler(), nullptr);
	EXPECT_STREQ(handler.Name(), "alone");
	EXPECT_EQ(handler.Looper(), nullptr);
	EXPECT_EQ(handler.LockLooper(), B_BAD_VALUE);
	// A message that no one wants, with nobody waiting, just ends.
	BMessage message(kPing);
	handler.MessageReceived(&message);
}

} // namespace

TEST(LooperDeathTest, AnExceptionThatEscapesAHandlerEndsTheProgramSayingWhere)
{
	// A looper whose thread is gone would leave its window on screen,
	// answering nothing: the program ends instead, in one line.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The block runs in the child only. Its main thread sleeps forever, so the exit can come only
	// from the looper's thread. The pattern is matched against the child's error output, and its
	// closing "\n$" demands that nothing follow that line.
	EXPECT_EXIT(
	    {
		    struct Thrower : BLooper {
			    Thrower() : BLooper("thrower") {}
			    void MessageReceived(BMessage*) override
			    {
				    throw std::runtime_error("out of cheese");
			    }
		    };
		    Thrower* looper = new Thrower;
		    looper->Run();
		    looper->PostMessage(kPing);
		    for (;;)
			    snooze(1000000);
	    },
	    testing::ExitedWithCode(1),
	    "an exception ended the thread \"thrower\": out of cheese\n$");
}
