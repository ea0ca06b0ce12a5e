/*
 * Runs real application objects and checks their message loop, quitting, hooks and registration in
 * be_app. TestApp logs each hook it overrides, and its onReady callback lets a test post messages
 * or start threads once the loop is running. RunBounded() runs the loop on the test's own thread,
 * with a watchdog beside it, and the log is compared after it returns. Since one application can
 * exist at a time, each test must destroy its own before the next one begins.
 */
#include "AppTestSupport.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using vttest::Flag;

namespace {

const char* const kSignature = "application/x-vnd.VantrelTest";
const uint32 kPing = 'Ping';

// Records the hooks it sees, in order, and on which thread.
class TestApp : public BApplication {
public:
	TestApp() : BApplication(kSignature) {}

	void ReadyToRun() override
	{
		Record("ReadyToRun");
		if (onReady)
			onReady(this);
	}
	// Joins the arguments into one event, such as "Argv vtltoolkit points.txt", so a single string
	// comparison checks count, order and content.
	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string line = "Argv";
		for (int32 i = 0; i < argc; i++)
			line += std::string(" ") + argv[i];
		Record(line);
	}
	void RefsReceived(BMessage*) override { Record("Refs"); }
	void AboutRequested() override { Record("About"); }
	void MessageReceived(BMessage* message) override
	{
		Record(message->what == kPing ? "Ping" : "Other");
		// The base class answers messages it does not know, and the messenger test waits for that
		// reply.
		BApplication::MessageReceived(message);
	}
	bool QuitRequested() override
	{
		Record("QuitRequested");
		// Without prepared answers a quit request is accepted; otherwise one answer is used up per
		// request, in order.
		return quitAnswers.empty() ? true : TakeAnswer();
	}

	// Takes no lock, so it must run on the application's thread. Both lists grow together, which
	// keeps an event and its thread at the same index.
	void Record(const std::string& event)
	{
		events.push_back(event);
		threads.push_back(find_thread(nullptr));
	}

	// The list must not be empty, which QuitRequested() checks before calling.
	bool TakeAnswer()
	{
		bool answer = quitAnswers.front();
		quitAnswers.erase(quitAnswers.begin());
		return answer;
	}

	// Touched on the application's thread only, read after Run().
	std::vector<std::string> events;
	std::vector<thread_id> threads;
	std::vector<bool> quitAnswers;
	std::function<void(TestApp*)> onReady;
};

// Runs the application; should it still run when the patience has run out,
// it is quit from another thread, so that a hang fails instead of stalling.
thread_id RunBounded(BApplication& app)
{
	Flag done;
	std::atomic<bool> stalled{false};
	std::thread watchdog([&] {
		// Wait() returns false when the flag is still unset after the patience has run out.
		if (!done.Wait()) {
			stalled = true;
			app.Quit();
		}
	});
	thread_id thread = app.Run();
	// Has to come before the join; otherwise the watchdog would sit out its full patience and then
	// report a stall.
	done.Set();
	watchdog.join();
	EXPECT_FALSE(stalled.load()) << "the application did not quit";
	return thread;
}

TEST(Application, RunStartsWithReadyToRunOnTheCallingThread)
{
	TestApp app;
	EXPECT_EQ(app.InitCheck(), B_OK);
	EXPECT_EQ(be_app, &app);
	EXPECT_STREQ(app.Signature(), kSignature);
	// Posted before Run(), yet handled after ReadyToRun().
	app.PostMessage(kPing);
	// This request is queued behind the ping posted earlier, so the ping is handled before the
	// loop ends.
	app.onReady = [](TestApp* self) { self->PostMessage(B_QUIT_REQUESTED); };

	thread_id thread = RunBounded(app);
	EXPECT_EQ(thread, find_thread(nullptr));
	EXPECT_EQ(app.Thread(), thread);
	EXPECT_EQ(app.events,
	    (std::vector<std::string>{"ReadyToRun", "Ping", "QuitRequested"}));
	for (thread_id handled : app.threads)
		EXPECT_EQ(handled, thread);
	// An application that has already run cannot be started a second time.
	EXPECT_EQ(app.Run(), B_ALREADY_RUNNING);
}

TEST(Application, QuitFromAnotherThreadEndsRun)
{
	TestApp app;
	std::thread quitter;
	app.onReady = [&](TestApp* self) {
		quitter = std::thread([self] { self->Quit(); });
	};
	RunBounded(app);
	// If onReady did not run, there is no thread to join. A thread left joinable would end the
	// process when its object is destroyed.
	if (quitter.joinable())
		quitter.join();
	// Quit() is not a quit request: QuitRequested() is not asked.
	EXPECT_EQ(app.events, std::vector<std::string>{"ReadyToRun"});
}

TEST(Application, QuitOnItsOwnThreadEndsTheLoopAfterTheCurrentMessage)
{
	TestApp app;
	app.onReady = [](TestApp* self) {
		// Already queued when Quit() is called, yet not handled: the loop ends with the current
		// message and leaves the rest of the queue.
		self->PostMessage(kPing);
		self->Quit();
	};
	RunBounded(app);
	EXPECT_EQ(app.events, std::vector<std::string>{"ReadyToRun"});
}

TEST(Application, RefusedQuitRequestKeepsTheLoopGoing)
{
	TestApp app;
	// The first request is refused, so the ping behind it is still handled; the second one ends
	// the loop.
	app.quitAnswers = {false, true};
	app.onReady = [](TestApp* self) {
		self->PostMessage(B_QUIT_REQUESTED);
		self->PostMessage(kPing);
		self->PostMessage(B_QUIT_REQUESTED);
		// Never handled: the loop ends at the request before it.
		self->PostMessage(kPing);
	};
	RunBounded(app);
	EXPECT_EQ(app.events, (std::vector<std::string>{"ReadyToRun",
	                          "QuitRequested", "Ping", "QuitRequested"}));
}

TEST(Application, HooksAnswerTheirMessages)
{
	TestApp app;
	app.onReady = [](TestApp* self) {
		BMessage argv(B_ARGV_RECEIVED);
		argv.AddInt32("argc", 2);
		argv.AddString("argv", "vtltoolkit");
		argv.AddString("argv", "points.txt");
		self->PostMessage(&argv);
		// An argument list shorter than its count is ignored.
		BMessage shortArgv(B_ARGV_RECEIVED);
		// Announces three arguments but carries one, so no second "Argv" event may appear in the
		// log.
		shortArgv.AddInt32("argc", 3);
		shortArgv.AddString("argv", "vtltoolkit");
		self->PostMessage(&shortArgv);
		self->PostMessage(B_REFS_RECEIVED);
		self->PostMessage(B_ABOUT_REQUESTED);
		self->PostMessage('Xtra');
		self->PostMessage(B_QUIT_REQUESTED);
	};
	RunBounded(app);
	EXPECT_EQ(app.events,
	    (std::vector<std::string>{"ReadyToRun", "Argv vtltoolkit points.txt",
	        "Refs", "About", "Other", "QuitRequested"}));
}

TEST(Application, OtherThreadsReachTheApplicationByMessenger)
{
	TestApp app;
	std::atomic<uint32> replyWhat{0};
	std::thread asker;
	app.onReady = [&](TestApp*) {
		// The question must come from another thread: the application's own thread would wait for
		// a reply that it alone can produce.
		asker = std::thread([&] {
			BMessenger messenger(kSignature);
			BMessage reply;
			if (vttest::SendAndWait(messenger, kPing, &reply) == B_OK)
				replyWhat = reply.what;
			// Sent whether or not the ping was answered, so that Run() returns in either case.
			messenger.SendMessage(B_QUIT_REQUESTED);
		});
	};
	RunBounded(app);
	asker.join();
	// The application did not understand kPing, and said so.
	EXPECT_EQ(replyWhat.load(), uint32(B_MESSAGE_NOT_UNDERSTOOD));
	EXPECT_EQ(app.events,
	    (std::vector<std::string>{"ReadyToRun", "Ping", "QuitRequested"}));
}

TEST(Application, BeAppPointsToTheOneApplicationWhileItExists)
{
	EXPECT_EQ(be_app, nullptr);
	{
		TestApp app;
		EXPECT_EQ(be_app, &app);
		EXPECT_EQ(be_app_messenger, BMessenger(nullptr, &app));

		status_t status = B_OK;
		// The failed second application must leave be_app pointing to the first one.
		BApplication second("application/x-vnd.VantrelTest-second", &status);
		EXPECT_EQ(status, B_ALREADY_RUNNING);
		EXPECT_EQ(be_app, &app);

		// The signature matches regardless of case, and -1 stands for no particular team.
		BMessenger bySignature("Application/X-Vnd.VantrelTest", -1, &status);
		EXPECT_EQ(status, B_OK);
		EXPECT_EQ(bySignature, be_app_messenger);
		// The signature is right but the team is not the one the application runs in, so the
		// lookup must fail.
		BMessenger otherTeam(kSignature, current_team() + 1, &status);
		EXPECT_EQ(status, B_BAD_TEAM_ID);
		BMessenger stranger("application/x-vnd.someone-else", -1, &status);
		EXPECT_EQ(status, B_BAD_TEAM_ID);
		EXPECT_FALSE(stranger.IsValid());
	}
	EXPECT_EQ(be_app, nullptr);
	// The global messenger becomes invalid together with the application it pointed to.
	EXPECT_FALSE(be_app_messenger.IsValid());
	status_t status = B_OK;
	BMessenger gone(kSignature, -1, &status);
	EXPECT_EQ(status, B_BAD_TEAM_ID);
}

TEST(Application, SignatureMustBeAnApplicationType)
{
	struct Case {
		const char* signature;
		status_t expected;
	};
	const Case cases[] = {
	    {"application/x-vnd.VantrelTest", B_OK},
	    {"APPLICATION/x-vnd.VantrelTest", B_OK},
	    {nullptr, B_BAD_VALUE},
	    {"", B_BAD_VALUE},
	    {"text/plain", B_BAD_VALUE},
	    {"application", B_BAD_VALUE},
	    {"application/", B_BAD_VALUE},
	    {"application/x vnd", B_BAD_VALUE},
	    {"application/x/vnd", B_BAD_VALUE},
	    {"application/x;vnd", B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.signature != nullptr ? c.signature : "(null)");
		status_t status = B_ERROR;
		// Destroyed at the end of each pass. If it lived on, the second valid signature would fail
		// with B_ALREADY_RUNNING.
		BApplication app(c.signature, &status);
		EXPECT_EQ(status, c.expected);
		EXPECT_EQ(app.InitCheck(), c.expected);
		EXPECT_EQ(be_app == &app, c.expected == B_OK);
		// Run() is called for refused signatures only; a valid application would enter its loop
		// and block the test.
		if (c.expected != B_OK) {
			EXPECT_EQ(app.Run(), c.expected);
		}
	}
	// The form is valid, but 12 + 300 = 312 characters exceed the permitted length.
	std::string tooLong = "application/" + std::string(300, 'x');
	BApplication app(tooLong.c_str());
	EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
}

} // namespace
