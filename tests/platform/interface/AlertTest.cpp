// Alerts as models, through the handler, without a display, and as dialogs
// on the display server answered through the test driver.
#include <Alert.h>
#include <Autolock.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <TestDriver.h>
#include <TestDriverPanels.h>
#include <Window.h>

#include "../../../platform/interface/server/DisplayServer.h"
#include "../TestThreads.h"
#include "MessageInbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

// Installs a handler for the life of the object and puts the one before it
// back afterwards.
class ScopedHandler {
public:
	// Setting a handler returns the one it replaces, so this single call both installs the new
	// handler and saves the old one. Scopes that overlap must end in reverse order, as locals do,
	// or an older handler would come back too early.
	explicit ScopedHandler(BPrivate::AlertHandler handler)
	    : fPrevious(BPrivate::SetAlertHandler(std::move(handler)))
	{
	}
	// Puts back the saved handler even if the test installed yet another one in the meantime; that
	// later one is simply dropped.
	~ScopedHandler() { BPrivate::SetAlertHandler(std::move(fPrevious)); }

private:
	// May be empty when no handler was set before; restoring an empty one removes the current
	// handler.
	BPrivate::AlertHandler fPrevious;
};

// What a handler saw of one alert.
struct SeenAlert {
	// The texts are copied into strings because Go() deletes the alert, so pointers taken from it
	// would not outlive the call.
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	alert_type type;
	button_width width;
};

SeenAlert Describe(const BAlert& alert)
{
	SeenAlert seen{
	    alert.Title(), alert.Text(), {}, alert.Type(), alert.ButtonWidth()};
	// Buttons are read by index from the left, so `buttons[0]` is the leftmost one.
	for (int32 i = 0; i < alert.CountButtons(); i++)
		seen.buttons.push_back(alert.ButtonLabel(i));
	return seen;
}

// An alert that reports its own deletion.
class WatchedAlert : public BAlert {
public:
	// `deleted` must outlive the alert, since the destructor writes through it; the tests pass the
	// address of a local that they read after Go().
	WatchedAlert(bool* deleted)
	    : BAlert("Watched", "Gone after Go", "OK"), fDeleted(deleted)
	{
	}
	~WatchedAlert() override { *fDeleted = true; }

private:
	bool* fDeleted;
};

using Inbox = vttest::MessageInbox;

// Runs an inbox for the life of the object.
struct RunningInbox {
	// The inbox is created with new because a looper deletes itself in Quit().
	RunningInbox() : inbox(new Inbox) { inbox->Run(); }
	~RunningInbox()
	{
		// Quit() has to be called with the looper locked. It also deletes the inbox, so there is
		// neither an Unlock() nor a delete after it.
		inbox->Lock();
		inbox->Quit();
	}
	Inbox* inbox;
};

// Dialogs need a display; tests use the one that draws into memory.
const bool s_offscreen = [] {
	// The last argument, 0, keeps a platform already set in the environment. This runs while the
	// program's statics are initialised, before any test can start the server.
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

// The answer without a user needs a process without a display server,
// which the first use of the server decides for good. Under ctest each test
// runs in a process of its own, and the fixture takes the display away
// before anything starts the server; in a process that runs other tests as
// well, those have the display and these skip.
class BAlertWithoutDisplay : public testing::Test {
protected:
	// The environment must be changed before Get() is called, because that first call settles
	// whether this process has a display server.
	void SetUp() override
	{
		// Counts the tests left after filtering, so 1 means that no other test of this process
		// needs the display.
		if (testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
			unsetenv("QT_QPA_PLATFORM");
			unsetenv("WAYLAND_DISPLAY");
			unsetenv("DISPLAY");
		}
		if (BPrivate::DisplayServer::Get() != nullptr)
			GTEST_SKIP() << "this process runs a display server";
	}
};

// Dialogs on the display.
class BAlertOnDisplay : public testing::Test {
protected:
	// A null server fails the test here instead of letting it wait for a dialog that would not
	// appear.
	void SetUp() override
	{
		ASSERT_TRUE(s_offscreen);
		ASSERT_NE(BPrivate::DisplayServer::Get(), nullptr);
	}

	void TearDown() override
	{
		// Every dialog a test opened has been answered.
		EXPECT_EQ(TD::CountAlerts(), 0);
	}

	// Runs Go() on a thread of its own, the way a window or the
	// application would, and collects the answer in `answer`.
	void GoOnThread(BAlert* alert, std::atomic<int32>* answer)
	{
		// The alert deletes itself in Go(), so the caller must not touch it once the thread runs.
		// `answer` is held as a plain pointer and has to stay alive until the thread has finished.
		fThreads.Run([alert, answer] { *answer = alert->Go(); });
	}

	// `count` is the total finished since the fixture was made, not since the last wait. Tests
	// that loop therefore pass 1, 2, 3 and so on.
	bool WaitForGoers(size_t count)
	{
		return fThreads.WaitForFinished(count);
	}

	vttest::ThreadGroup fThreads;
};

} // namespace

TEST(BAlert, KeepsItsTextsButtonsTypeAndWidth)
{
	BAlert alert("Vantrel Toolkit", "Nothing to save!", "Cancel", "Retry",
	    nullptr, B_WIDTH_FROM_WIDEST, B_STOP_ALERT);
	EXPECT_STREQ(alert.Title(), "Vantrel Toolkit");
	EXPECT_STREQ(alert.Text(), "Nothing to save!");
	EXPECT_EQ(alert.CountButtons(), 2);
	EXPECT_STREQ(alert.ButtonLabel(0), "Cancel");
	EXPECT_STREQ(alert.ButtonLabel(1), "Retry");
	// With two buttons the valid indexes are 0 and 1; the index just past either end gives a null
	// label.
	EXPECT_EQ(alert.ButtonLabel(2), nullptr);
	EXPECT_EQ(alert.ButtonLabel(-1), nullptr);
	EXPECT_EQ(alert.Type(), B_STOP_ALERT);
	EXPECT_EQ(alert.ButtonWidth(), B_WIDTH_FROM_WIDEST);

	// A null title or text reads back as an empty string, so callers never get a null pointer from
	// these two.
	BAlert defaults(nullptr, nullptr, "OK");
	EXPECT_STREQ(defaults.Title(), "");
	EXPECT_STREQ(defaults.Text(), "");
	EXPECT_EQ(defaults.Type(), B_INFO_ALERT);
	EXPECT_EQ(defaults.ButtonWidth(), B_WIDTH_AS_USUAL);
}

TEST(BAlert, ButtonsAfterAMissingLabelAreNotUsed)
{
	// Labels count up to the first null one: "A" is button 0, the null ends the list, and "C" is
	// dropped although it was given.
	BAlert alert("T", "t", "A", nullptr, "C");
	EXPECT_EQ(alert.CountButtons(), 1);
	EXPECT_EQ(alert.ButtonLabel(1), nullptr);
}

// The expected answer is the number of buttons less one: three labels give 2, one label gives 0,
// and no label at all gives -1.
TEST_F(BAlertWithoutDisplay, GoWritesOneLineAndPressesTheRightmostButton)
{
	struct Case {
		const char* labels[3];
		int32 expected;
	};
	const Case cases[] = {
	    {{nullptr, nullptr, nullptr}, -1},
	    {{"Cancel", nullptr, nullptr}, 0},
	    {{"No", "Yes", nullptr}, 1},
	    {{"Cancel", "Later", "Install"}, 2},
	};
	for (const Case& c : cases) {
		// Alerts that run Go() are made with new, since Go() deletes them; one on the stack would
		// be destroyed twice.
		BAlert* alert = new BAlert("Vantrel text loader", "Invalid file!",
		    c.labels[0], c.labels[1], c.labels[2]);
		testing::internal::CaptureStderr();
		const int32 answer = alert->Go();
		const std::string written = testing::internal::GetCapturedStderr();
		EXPECT_EQ(answer, c.expected);
		EXPECT_EQ(written, "Vantrel text loader: Invalid file!\n");
	}
}

TEST(BAlert, HandlerSeesTheAlertInsteadOfStandardErrorAndChoosesTheAnswer)
{
	std::vector<SeenAlert> seen;
	// `seen` is declared before `scope`, so the handler that refers to it is taken away before the
	// vector is destroyed.
	ScopedHandler scope([&](const BAlert& alert) {
		seen.push_back(Describe(alert));
		// Answers 0 on purpose of contrast: without a handler or a display, the rightmost button
		// would have given 1, so a 0 shows that the handler's choice was used.
		return int32(0);
	});

	BAlert* alert = new BAlert("Vantrel Toolkit", "Unable to create file!",
	    "Cancel", "Retry", nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	testing::internal::CaptureStderr();
	const int32 answer = alert->Go();
	// Fetching the text also ends the capture, so it happens right after Go(), before any other
	// check can fail and print.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

	EXPECT_EQ(answer, 0);
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0].title, "Vantrel Toolkit");
	EXPECT_EQ(seen[0].text, "Unable to create file!");
	EXPECT_EQ(seen[0].buttons, (std::vector<std::string>{"Cancel", "Retry"}));
	EXPECT_EQ(seen[0].type, B_STOP_ALERT);
	EXPECT_EQ(seen[0].width, B_WIDTH_AS_USUAL);
}

TEST_F(BAlertWithoutDisplay, SetAlertHandlerReturnsTheOneBeforeAndAnEmptyOneRemovesIt)
{
	// The scope restores whatever was set before the test, however often the handler is replaced
	// further down.
	ScopedHandler outer([](const BAlert&) { return int32(7); });
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([](const BAlert&) { return int32(5); });
	ASSERT_TRUE(previous);
	// A handler that has been replaced can still be called by whoever holds it. The values 7 and 5
	// are no valid index for a single button, which shows that Go() returns the handler's number
	// unchanged.
	EXPECT_EQ(previous(BAlert("T", "t", "OK")), 7);
	EXPECT_EQ((new BAlert("T", "t", "OK"))->Go(), 5);

	// With the handler gone Go() falls back to the line on standard error and the rightmost
	// button, which is 1 for "A" and "B".
	BPrivate::SetAlertHandler(BPrivate::AlertHandler());
	testing::internal::CaptureStderr();
	EXPECT_EQ((new BAlert("T", "t", "A", "B"))->Go(), 1);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "T: t\n");
}

TEST(BAlert, GoDeletesTheAlert)
{
	// The handler answers by itself, so this test needs no display and runs the same with or
	// without one.
	ScopedHandler scope([](const BAlert&) { return int32(0); });
	bool deleted = false;
	(new WatchedAlert(&deleted))->Go();
	EXPECT_TRUE(deleted);
}

TEST(BAlert, GoFromManyThreadsReachesTheHandlerOncePerAlert)
{
	std::atomic<int> calls{0};
	// The handler runs on the threads that call Go(), several at a time, so the counter is atomic.
	// For two buttons it returns 2 - 1 = 1, the answer each thread expects.
	ScopedHandler scope([&](const BAlert& alert) {
		calls++;
		return alert.CountButtons() - 1;
	});
	const int threads = 8;
	const int alertsEach = 200;
	std::atomic<int> wrongAnswers{0};
	vttest::ThreadGroup group;
	for (int t = 0; t < threads; t++) {
		group.Run([&] {
			for (int i = 0; i < alertsEach; i++) {
				if ((new BAlert("T", "t", "A", "B"))->Go() != 1)
					wrongAnswers++;
			}
		});
	}
	// The counters are compared after all eight threads have ended; the handler must then have
	// been called 8 * 200 = 1600 times.
	ASSERT_TRUE(group.WaitForFinished(threads));
	EXPECT_EQ(calls.load(), threads * alertsEach);
	EXPECT_EQ(wrongAnswers.load(), 0);
}

TEST(BAlert, EscapeAnswersTheShortcutThenCancelThenTheLeftmostButton)
{
	struct Case {
		const char* labels[3];
		int32 escapeShortcut; // button given B_ESCAPE, or -1
		int32 expected;
	};
	// Each row settles one step of the choice. "Retry, Cancel, Install" has no shortcut, so the
	// label "Cancel" gives 1; "Yes, No, ..." has neither and falls to 0. In the last row Cancel is
	// button 0, yet the shortcut on button 1 wins.
	const Case cases[] = {
	    {{nullptr, nullptr, nullptr}, -1, -1},
	    {{"OK", nullptr, nullptr}, -1, 0},
	    {{"Retry", "Cancel", "Install"}, -1, 1},
	    {{"Yes", "No", "Don't ask anymore"}, -1, 0},
	    {{"Cancel", "Later", "Install"}, 1, 1},
	};
	for (const Case& c : cases) {
		BAlert alert("T", "t", c.labels[0], c.labels[1], c.labels[2]);
		if (c.escapeShortcut >= 0)
			alert.SetShortcut(c.escapeShortcut, B_ESCAPE);
		EXPECT_EQ(alert.EscapeIndex(), c.expected) << c.labels[0];
	}
}

TEST(BAlert, ShortcutsBelongToExistingButtonsOnly)
{
	// Two buttons make 0 and 1 the valid indexes. Setting a shortcut at 2 or -1 is ignored, and
	// reading one there gives 0, the same as for a button without a shortcut.
	BAlert alert("T", "t", "Yes", "No");
	alert.SetShortcut(0, 'y');
	alert.SetShortcut(2, 'x');
	alert.SetShortcut(-1, 'z');
	EXPECT_EQ(alert.Shortcut(0), 'y');
	EXPECT_EQ(alert.Shortcut(1), 0);
	EXPECT_EQ(alert.Shortcut(2), 0);
	EXPECT_EQ(alert.Shortcut(-1), 0);
}

TEST(BAlert, AsynchronousGoSendsTheHandlersAnswerAsWhich)
{
	ScopedHandler scope([](const BAlert&) { return int32(0); });
	RunningInbox running;
	// The extra field shows that the answer is added to the invoker's message and does not replace
	// what the message already carries.
	BMessage message('ANSR');
	message.AddInt32("slot", 2);
	// This form of Go() returns a status, not a button; the button's index travels in the message
	// as "which".
	EXPECT_EQ((new BAlert("T", "t", "More... (help)", "OK"))
	              ->Go(new BInvoker(new BMessage(message), running.inbox)),
	    B_OK);
	// The message is handled on the inbox's own thread, so the test waits for it instead of
	// looking at once.
	const std::vector<BMessage> got = running.inbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('ANSR'));
	EXPECT_EQ(got[0].GetInt32("which", -1), 0);
	EXPECT_EQ(got[0].GetInt32("slot", -1), 2);
}

// With no invoker, or one without a message, there is nobody to tell, but Go() still returns B_OK
// and the alert must not leak.
TEST(BAlert, AsynchronousGoWithoutInvokerOrMessageStillDeletesTheAlert)
{
	ScopedHandler scope([](const BAlert&) { return int32(0); });
	bool deleted = false;
	EXPECT_EQ((new WatchedAlert(&deleted))->Go(nullptr), B_OK);
	EXPECT_TRUE(deleted);
	// Reset so that the second check cannot pass on the first alert's deletion.
	deleted = false;
	EXPECT_EQ((new WatchedAlert(&deleted))->Go(new BInvoker()), B_OK);
	EXPECT_TRUE(deleted);
}

TEST_F(BAlertWithoutDisplay, AsynchronousGoAnswersTheRightmostButton)
{
	RunningInbox running;
	testing::internal::CaptureStderr();
	(new BAlert("Add-on installation", "Install?", "Yes", "No",
	     "Don't ask anymore"))
	    ->Go(new BInvoker(new BMessage('ANSR'), running.inbox));
	// The line is complete by the time Go() returns, even in the asynchronous form, so the capture
	// can end here.
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	    "Add-on installation: Install?\n");
	const std::vector<BMessage> got = running.inbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	// Three buttons, so the rightmost is index 2.
	EXPECT_EQ(got[0].GetInt32("which", -1), 2);
}

TEST_F(BAlertOnDisplay, GoReturnsThePressedButtonForOneTwoAndThreeButtons)
{
	struct Case {
		const char* labels[3];
		int32 press;
	};
	const Case cases[] = {
	    {{"Cancel", nullptr, nullptr}, 0},
	    {{"More... (help)", "OK", nullptr}, 0},
	    {{"More... (help)", "OK", nullptr}, 1},
	    {{"Yes", "No", "Don't ask anymore"}, 0},
	    {{"Yes", "No", "Don't ask anymore"}, 1},
	    {{"Yes", "No", "Don't ask anymore"}, 2},
	};
	size_t done = 0;
	for (const Case& c : cases) {
		// Starts at -2, which is neither a button nor the -1 of an alert without an answer, so a
		// thread that never stored its result stands out.
		std::atomic<int32> answer{-2};
		GoOnThread(new BAlert("Vantrel Toolkit", "Nothing to save!",
		               c.labels[0], c.labels[1], c.labels[2]),
		    &answer);
		std::string title;
		std::string text;
		// The dialog is opened by the other thread, and nothing is waited for here beforehand.
		// Besides pressing the button, the call reports the title and text of the dialog it
		// answered.
		ASSERT_EQ(TD::AnswerNextAlert(c.press, &title, &text), B_OK);
		// Waiting comes before reading `answer` and before the end of the round, because the
		// thread writes to this round's local variable.
		ASSERT_TRUE(WaitForGoers(++done));
		EXPECT_EQ(answer.load(), c.press) << c.labels[0];
		EXPECT_EQ(title, "Vantrel Toolkit");
		EXPECT_EQ(text, "Nothing to save!");
	}
}

TEST_F(BAlertOnDisplay, DialogShowsTextsIconAndButtonsLeftToRight)
{
	struct Case {
		alert_type type;
		const char* labels[3];
		int32 escape;
	};
	// The last field is the button Escape should press: 1 for "Retry, Cancel" because of the
	// Cancel label, and the leftmost, 0, in the rows without it.
	const Case cases[] = {
	    {B_EMPTY_ALERT, {"OK", nullptr, nullptr}, 0},
	    {B_INFO_ALERT, {"More... (help)", "OK", nullptr}, 0},
	    {B_IDEA_ALERT, {"Yes", "No", "Don't ask anymore"}, 0},
	    {B_WARNING_ALERT, {"Retry", "Cancel", nullptr}, 1},
	    {B_STOP_ALERT, {"Too bad", nullptr, nullptr}, 0},
	};
	size_t done = 0;
	for (const Case& c : cases) {
		std::atomic<int32> answer{-2};
		GoOnThread(new BAlert("Add-on installation", "Would you like...?",
		               c.labels[0], c.labels[1], c.labels[2], B_WIDTH_AS_USUAL,
		               c.type),
		    &answer);
		TD::AlertView view;
		// Reading leaves the dialog open, so it must still be answered below, or the thread in
		// Go() would not end.
		ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
		std::vector<std::string> labels;
		for (const char* label : c.labels) {
			if (label != nullptr)
				labels.push_back(label);
		}
		EXPECT_EQ(view.title, "Add-on installation");
		EXPECT_EQ(view.text, "Would you like...?");
		EXPECT_EQ(view.icon, c.type);
		EXPECT_EQ(view.buttons, labels);
		// The default is the rightmost button: three labels give 2, a single one gives 0.
		EXPECT_EQ(view.defaultButton, int32(labels.size()) - 1);
		EXPECT_EQ(view.escapeButton, c.escape);
		ASSERT_EQ(TD::AnswerNextAlert(0), B_OK);
		ASSERT_TRUE(WaitForGoers(++done));
		EXPECT_EQ(answer.load(), 0);
	}
}

TEST_F(BAlertOnDisplay, KeysAndTheCloseButtonAnswerAsDocumented)
{
	enum Action { kEnter, kEscape, kClose, kShortcut };
	struct Case {
		const char* name;
		const char* labels[3];
		Action action;
		int32 expected;
	};
	const Case cases[] = {
	    {"enter presses the rightmost", {"Cancel", "Later", "Install"}, kEnter,
	        2},
	    {"escape presses Cancel", {"Retry", "Cancel", "Install"}, kEscape, 1},
	    {"escape without Cancel presses the leftmost", {"Yes", "No", "Maybe"},
	        kEscape, 0},
	    {"closing presses Cancel", {"Install", "Cancel", nullptr}, kClose, 1},
	    {"closing without Cancel presses the leftmost",
	        {"More... (help)", "OK", nullptr}, kClose, 0},
	    {"a letter shortcut", {"Yes", "No", nullptr}, kShortcut, 1},
	};
	size_t done = 0;
	for (const Case& c : cases) {
		BAlert* alert = new BAlert("T", "t", c.labels[0], c.labels[1],
		    c.labels[2]);
		// Set before the thread starts, since the alert belongs to Go() from then on. Every row
		// has a button 1, and 'n' is not Escape, so it leaves the Escape and close rows alone.
		alert->SetShortcut(1, 'n');
		std::atomic<int32> answer{-2};
		GoOnThread(alert, &answer);
		switch (c.action) {
		case kEnter:
			ASSERT_EQ(TD::PressAlertKey(B_RETURN), B_OK);
			break;
		case kEscape:
			ASSERT_EQ(TD::PressAlertKey(B_ESCAPE), B_OK);
			break;
		case kClose:
			ASSERT_EQ(TD::CloseNextAlert(), B_OK);
			break;
		case kShortcut:
			ASSERT_EQ(TD::PressAlertKey('n'), B_OK);
			break;
		}
		// Closing and Escape follow the same rule, Cancel first and then the leftmost button,
		// while Enter takes the rightmost: for "Cancel, Later, Install" that is 2.
		ASSERT_TRUE(WaitForGoers(++done)) << c.name;
		EXPECT_EQ(answer.load(), c.expected) << c.name;
	}
}

TEST_F(BAlertOnDisplay, ButtonWidthsFollowTheWidthPolicy)
{
	const char* shortLabel = "OK";
	const char* longLabel = "Don't ask anymore, really";
	std::vector<int> widths[3];
	const button_width policies[3]
	    = {B_WIDTH_AS_USUAL, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL};
	// The same two labels are shown under each policy, so any difference in width comes from the
	// policy alone.
	for (int i = 0; i < 3; i++) {
		std::atomic<int32> answer{-2};
		GoOnThread(new BAlert("T", "t", shortLabel, longLabel, nullptr,
		               policies[i]),
		    &answer);
		TD::AlertView view;
		ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
		widths[i] = view.buttonWidths;
		ASSERT_EQ(TD::AnswerNextAlert(1), B_OK);
		ASSERT_TRUE(WaitForGoers(i + 1));
		// The comparisons below index both buttons without checking, so a missing width has to
		// stop the test here.
		ASSERT_EQ(widths[i].size(), 2u);
	}
	const std::vector<int>& usual = widths[0];
	const std::vector<int>& widest = widths[1];
	const std::vector<int>& label = widths[2];
	// Usual widths still let a long label grow its button.
	EXPECT_LT(usual[0], usual[1]);
	// From the widest: every button as wide as the widest usual one.
	EXPECT_EQ(widest[0], widest[1]);
	// The shared width may exceed the widest usual one but must not fall below it, or the long
	// label would no longer fit.
	EXPECT_GE(widest[0], usual[1]);
	// From the label: a short label's button is no wider than usual.
	EXPECT_LT(label[0], label[1]);
	EXPECT_LE(label[0], usual[0]);
}

TEST_F(BAlertOnDisplay, GoOnAWindowThreadLeavesTheServerServing)
{
	// The window runs the alert from its message handler, as the main
	// window does with its about box.
	class AlertingWindow : public BWindow {
	public:
		// The answer is written on the window's thread and read on the test's, hence the atomic.
		AlertingWindow(std::atomic<int32>* answer)
		    : BWindow(BRect(50, 50, 249, 149), "Vantrel Toolkit",
		          B_TITLED_WINDOW, 0),
		      fAnswer(answer)
		{
		}
		void MessageReceived(BMessage* message) override
		{
			// Everything else goes to BWindow, which the window needs for its ordinary messages.
			if (message->what != B_ABOUT_REQUESTED) {
				BWindow::MessageReceived(message);
				return;
			}
			*fAnswer = (new BAlert("Vantrel Toolkit", "", "More... (help)",
			                "OK", nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))
			               ->Go();
		}

	private:
		std::atomic<int32>* fAnswer;
	};

	std::atomic<int32> answer{-2};
	AlertingWindow* window = new AlertingWindow(&answer);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	// Posting returns at once; the window's thread then enters Go() and stays there, which is what
	// the next steps rely on.
	window->PostMessage(B_ABOUT_REQUESTED);
	TD::AlertView view;
	ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);

	// The window's thread waits in Go(); the server still moves and shows
	// the window for the user.
	EXPECT_EQ(answer.load(), -2);
	// The move goes through the server while the window's own thread is blocked, so PeerFrame()
	// shows the new place before the window has handled it.
	ASSERT_EQ(TD::UserMove(window, BPoint(120, 90)), B_OK);
	EXPECT_TRUE(TD::PeerVisible(window));
	EXPECT_EQ(TD::PeerFrame(window).LeftTop(), BPoint(120, 90));

	ASSERT_EQ(TD::AnswerNextAlert(0), B_OK);
	// No thread group holds this Go(), so the test polls for the answer, 0 for the left button.
	EXPECT_TRUE(vttest::Eventually([&] { return answer.load() == 0; }));
	// Once answered, the window handles what queued up meanwhile.
	ASSERT_TRUE(TD::WaitIdle(window));
	// This is the window's own idea of its frame, which catches up once its thread is free again.
	EXPECT_EQ(window->Frame().LeftTop(), BPoint(120, 90));
	// A window is quit locked, and Quit() deletes it. `answer` is declared earlier and so outlives
	// the window that points to it.
	window->Lock();
	window->Quit();
}

TEST_F(BAlertOnDisplay, AsynchronousGoSendsThePressedButtonAsWhich)
{
	RunningInbox running;
	EXPECT_EQ((new BAlert("T", "t", "Yes", "No", "Don't ask anymore"))
	              ->Go(new BInvoker(new BMessage('ANSR'), running.inbox)),
	    B_OK);
	// The index pressed here, 1, is neither the leftmost nor the rightmost of three, so no
	// fallback could give the same "which".
	ASSERT_EQ(TD::AnswerNextAlert(1), B_OK);
	const std::vector<BMessage> got = running.inbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('ANSR'));
	EXPECT_EQ(got[0].GetInt32("which", -1), 1);
}

TEST_F(BAlertOnDisplay, SeveralAlertsAtOnceAreAnsweredOldestFirst)
{
	std::atomic<int32> first{-2};
	GoOnThread(new BAlert("first", "t", "A", "B"), &first);
	TD::AlertView view;
	// Waiting until the first dialog can be read fixes the order; started together, either thread
	// might open its dialog first.
	ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
	std::atomic<int32> second{-2};
	GoOnThread(new BAlert("second", "t", "A", "B"), &second);
	ASSERT_TRUE(vttest::Eventually([] { return TD::CountAlerts() == 2; }));

	std::string title;
	// The two alerts get different answers, 1 and 0, so a mix-up between the waiting threads would
	// show in the checks below.
	ASSERT_EQ(TD::AnswerNextAlert(1, &title), B_OK);
	EXPECT_EQ(title, "first");
	ASSERT_EQ(TD::AnswerNextAlert(0, &title), B_OK);
	EXPECT_EQ(title, "second");
	ASSERT_TRUE(WaitForGoers(2));
	EXPECT_EQ(first.load(), 1);
	EXPECT_EQ(second.load(), 0);
}

TEST_F(BAlertOnDisplay, GoOnTheServerThreadAnswersAtOnceWithoutADialog)
{
	int32 answer = -2;
	bool deleted = false;
	// Runs the lambda on the server's thread and returns after it is done, as `answer` is read
	// straight away. A dialog needs that same thread to serve it, so waiting there would never
	// end; Go() gives -1 and still deletes the alert.
	BPrivate::DisplayServer::Get()->Call(
	    [&] { answer = (new WatchedAlert(&deleted))->Go(); });
	EXPECT_EQ(answer, -1);
	EXPECT_TRUE(deleted);
	EXPECT_EQ(TD::CountAlerts(), 0);
}

TEST_F(BAlertOnDisplay, AnsweringAButtonThatIsNotThereRefusesAndPressesNothing)
{
	std::atomic<int32> answer{-2};
	GoOnThread(new BAlert("T", "t", "OK"), &answer);
	EXPECT_EQ(TD::AnswerNextAlert(1), B_BAD_INDEX);
	EXPECT_EQ(TD::AnswerNextAlert(-1), B_BAD_INDEX);
	// A refused index leaves the dialog open and its thread waiting, so a valid answer still has
	// to follow.
	EXPECT_EQ(TD::CountAlerts(), 1);
	ASSERT_EQ(TD::AnswerNextAlert(0), B_OK);
	ASSERT_TRUE(WaitForGoers(1));
	EXPECT_EQ(answer.load(), 0);
}

TEST_F(BAlertOnDisplay, TheHandlerStillComesBeforeTheDialog)
{
	ScopedHandler scope([](const BAlert&) { return int32(1); });
	// A display is available here, yet the handler's 1 is returned and no dialog is left or needs
	// answering.
	EXPECT_EQ((new BAlert("T", "t", "A", "B"))->Go(), 1);
	EXPECT_EQ(TD::CountAlerts(), 0);
}

namespace {

// Stopping the display server is for good, so these tests run only in a
// process of their own, as ctest runs every test; elsewhere they skip.
class BAlertWhenTheServerStops : public testing::Test {
protected:
	void SetUp() override
	{
		// The count is checked before the server is touched, so in a shared process the skipped
		// test changes nothing.
		if (testing::UnitTest::GetInstance()->test_to_run_count() != 1)
			GTEST_SKIP() << "stopping the display server needs its own process";
		ASSERT_TRUE(s_offscreen);
		ASSERT_NE(BPrivate::DisplayServer::Get(), nullptr);
	}

	vttest::ThreadGroup fThreads;
};

} // namespace

TEST_F(BAlertWhenTheServerStops, AlertsShownAndRunLaterAnswerAsIfClosed)
{
	// A window waits in Go() while the program quits; another runs its
	// alert once the server has stopped. Its thread is started now, beside
	// the server's, so that it never runs under the server thread's id.
	std::atomic<int32> waiting{-2};
	std::atomic<int32> late{-2};
	std::atomic<bool> stopped{false};
	fThreads.Run([&waiting] {
		waiting = (new BAlert("T", "t", "Retry", "Cancel", "Install"))->Go();
	});
	fThreads.Run([&late, &stopped] {
		if (vttest::Eventually([&stopped] { return stopped.load(); }))
			late = (new BAlert("T", "t", "Yes", "No"))->Go();
	});
	TD::AlertView view;
	// Makes sure that the first alert is really showing; otherwise the shutdown could come before
	// it and test the late case twice.
	ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
	BPrivate::DisplayServer::Shutdown();
	ASSERT_TRUE(fThreads.WaitForFinished(1));
	// Stopping the server answers as closing does: Cancel, index 1, and not the rightmost, 2.
	EXPECT_EQ(waiting.load(), 1);
	// Lets the second thread go on, now that the server is down. If its wait runs out first,
	// `late` stays at -2 and the check fails.
	stopped = true;
	ASSERT_TRUE(fThreads.WaitForFinished(2));
	// "Yes" and "No" have no Cancel, so the leftmost button, 0, is the answer.
	EXPECT_EQ(late.load(), 0);

	// The asynchronous form must deliver an answer after the shutdown too, here Cancel at index 1.
	RunningInbox running;
	EXPECT_EQ((new BAlert("T", "t", "Retry", "Cancel"))
	              ->Go(new BInvoker(new BMessage('ANSR'), running.inbox)),
	    B_OK);
	const std::vector<BMessage> got = running.inbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].GetInt32("which", -1), 1);
}
