// Windows and views on the display server, driven like a user would.
#include <Application.h>
#include <AppDefs.h>
#include <Autolock.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <TestDriver.h>
#include <View.h>
#include <Window.h>

#include "../TestThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

// Windows need a display; tests use the one that draws into memory.
const bool s_offscreen = [] {
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

// What a view saw, in the order it saw it, as lines such as "down 10,5".
class EventLog {
public:
	void Add(const std::string& line)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fLines.push_back(line);
	}

	std::vector<std::string> Lines() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fLines;
	}

private:
	mutable std::mutex fLock;
	std::vector<std::string> fLines;
};

std::string PointText(BPoint p)
{
	return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
}

class RecordingView : public BView {
public:
	RecordingView(BRect frame, EventLog* log, uint32 mode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW)
		: BView(frame, "recorder", mode, flags), fLog(log)
	{
	}

	void MouseDown(BPoint where) override
	{
		fLog->Add("down " + PointText(where));
		SetMouseEventMask(B_POINTER_EVENTS);
	}
	void MouseUp(BPoint where) override { fLog->Add("up " + PointText(where)); }
	void MouseMoved(BPoint where, uint32 transit, const BMessage*) override
	{
		// Entering and leaving depend on where the pointer was before the
		// test; only the moves themselves are recorded.
		if (transit == B_INSIDE_VIEW || transit == B_OUTSIDE_VIEW)
			fLog->Add(std::string(transit == B_INSIDE_VIEW ? "move in " : "move out ")
			    + PointText(where));
	}
	void KeyDown(const char* bytes, int32 length) override
	{
		fLog->Add("key " + std::string(bytes, size_t(length)));
	}
	void FrameResized(float width, float height) override
	{
		fLog->Add("resized " + std::to_string(int(width)) + "x"
		    + std::to_string(int(height)));
	}

private:
	EventLog* fLog;
};

class TestWindow : public BWindow {
public:
	TestWindow(BRect frame, uint32 flags = 0, EventLog* log = nullptr)
		: BWindow(frame, "Test window", B_TITLED_WINDOW, flags), fLog(log)
	{
	}

	bool QuitRequested() override
	{
		if (fLog != nullptr)
			fLog->Add("quit requested");
		return fAgree;
	}
	void FrameResized(float width, float height) override
	{
		if (fLog != nullptr)
			fLog->Add("window resized " + std::to_string(int(width)) + "x"
			    + std::to_string(int(height)));
	}

	bool fAgree = false;

private:
	EventLog* fLog;
};

// Quits a shown window from the test's thread and waits for it to go.
void QuitWindow(BWindow* window)
{
	ASSERT_TRUE(window->Lock());
	window->Quit();
}

bool SameRect(BRect a, BRect b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right
		&& a.bottom == b.bottom;
}

std::string RectText(BRect r)
{
	return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", "
		+ std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

} // namespace

TEST(Window, PeerFollowsTheModelsFrameTitleAndVisibility)
{
	TestWindow* window = new TestWindow(BRect(100, 120, 449, 149), B_NOT_RESIZABLE);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	// Inclusive edges: 350 by 30 pixels.
	EXPECT_TRUE(SameRect(TD::PeerFrame(window), BRect(100, 120, 449, 149)))
	    << RectText(TD::PeerFrame(window));
	EXPECT_TRUE(TD::PeerVisible(window));

	window->Lock();
	window->MoveTo(40, 50);
	window->ResizeTo(199, 99);
	window->Hide();
	window->Hide();
	window->Show();
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(SameRect(window->Frame(), BRect(40, 50, 239, 149)));
	EXPECT_TRUE(SameRect(TD::PeerFrame(window), BRect(40, 50, 239, 149)))
	    << RectText(TD::PeerFrame(window));
	// Hidden twice, shown once: still hidden.
	EXPECT_TRUE(window->IsHidden());
	EXPECT_FALSE(TD::PeerVisible(window));

	window->Lock();
	window->Show();
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(TD::PeerVisible(window));
	QuitWindow(window);
}

TEST(Window, UserResizeMovesViewsByTheirResizingModes)
{
	EventLog log;
	TestWindow* window = new TestWindow(BRect(50, 50, 249, 149), 0, &log);
	struct Case {
		BRect frame;
		uint32 mode;
		BRect expected; // after the window grew by 100 x 50
	};
	const Case cases[] = {
	    {BRect(0, 0, 199, 85), B_FOLLOW_ALL_SIDES, BRect(0, 0, 299, 135)},
	    {BRect(10, 10, 29, 19), B_FOLLOW_LEFT | B_FOLLOW_TOP,
	        BRect(10, 10, 29, 19)},
	    {BRect(150, 80, 189, 89), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
	        BRect(250, 130, 289, 139)},
	    {BRect(0, 86, 199, 99), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
	        BRect(0, 136, 299, 149)},
	    {BRect(90, 40, 109, 59), B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER,
	        BRect(140, 65, 159, 84)},
	    {BRect(20, 20, 39, 39), B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT,
	        BRect(120, 20, 139, 89)},
	};
	std::vector<BView*> views;
	for (const Case& c : cases) {
		BView* view = new RecordingView(c.frame, &log, c.mode,
		    B_WILL_DRAW | B_FRAME_EVENTS);
		window->AddChild(view);
		views.push_back(view);
	}
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));

	ASSERT_EQ(TD::UserResize(window, 299, 149), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(SameRect(window->Bounds(), BRect(0, 0, 299, 149)));
	for (size_t i = 0; i < views.size(); i++) {
		SCOPED_TRACE(i);
		window->Lock();
		BRect frame = views[i]->Frame();
		window->Unlock();
		EXPECT_TRUE(SameRect(frame, cases[i].expected)) << RectText(frame);
		EXPECT_TRUE(SameRect(TD::PeerFrame(views[i]), cases[i].expected))
		    << RectText(TD::PeerFrame(views[i]));
	}
	std::vector<std::string> lines = log.Lines();
	EXPECT_NE(std::find(lines.begin(), lines.end(), "window resized 299x149"),
	    lines.end());
	// The view that follows all sides was told its new size once.
	EXPECT_EQ(std::count(lines.begin(), lines.end(), "resized 299x135"), 1);
	QuitWindow(window);
}

TEST(View, MouseEventsArriveInViewCoordinates)
{
	EventLog log;
	TestWindow* window = new TestWindow(BRect(50, 50, 249, 149));
	RecordingView* view = new RecordingView(BRect(50, 40, 99, 69), &log);
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));

	ASSERT_EQ(TD::MouseDown(view, BPoint(10, 5)), B_OK);
	ASSERT_EQ(TD::MouseMove(view, BPoint(20, 8)), B_OK);
	// Outside the view, still held: the view keeps getting the moves.
	ASSERT_EQ(TD::MouseMove(view, BPoint(70, -20)), B_OK);
	ASSERT_EQ(TD::MouseUp(view, BPoint(70, -20)), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));

	std::vector<std::string> lines = log.Lines();
	std::vector<std::string> expected
	    = {"down 10,5", "move in 20,8", "move out 70,-20", "up 70,-20"};
	EXPECT_EQ(lines, expected);
	QuitWindow(window);
}

TEST(View, FocusedViewGetsTheKeys)
{
	EventLog log;
	TestWindow* window = new TestWindow(BRect(50, 50, 249, 149));
	RecordingView* view = new RecordingView(BRect(0, 0, 99, 99), &log,
	    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	window->AddChild(view);
	window->Lock();
	view->MakeFocus();
	window->Unlock();
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(window->CurrentFocus(), view);

	ASSERT_EQ(TD::TypeText(window, "ab"), B_OK);
	ASSERT_EQ(TD::PressKey(window, B_RETURN), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	std::vector<std::string> expected = {"key a", "key b", "key \n"};
	EXPECT_EQ(log.Lines(), expected);
	QuitWindow(window);
}

TEST(Window, CloseButtonAsksTheWindow)
{
	EventLog log;
	TestWindow* window = new TestWindow(BRect(50, 50, 149, 99), 0, &log);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	ASSERT_EQ(TD::UserClose(window), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	// It refused: still there and shown.
	EXPECT_EQ(log.Lines(), std::vector<std::string>{"quit requested"});
	EXPECT_TRUE(TD::PeerVisible(window));

	window->Lock();
	window->fAgree = true;
	thread_id thread = window->Thread();
	window->Unlock();
	ASSERT_EQ(TD::UserClose(window), B_OK);
	status_t exitValue;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(log.Lines().size(), 2u);
}

TEST(Window, WindowWithoutCloseBoxCannotBeClosed)
{
	EventLog log;
	TestWindow* window
	    = new TestWindow(BRect(50, 50, 149, 99), B_NOT_CLOSABLE, &log);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	ASSERT_EQ(TD::UserClose(window), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(log.Lines().empty());
	EXPECT_TRUE(TD::PeerVisible(window));
	QuitWindow(window);
}

TEST(View, ColoursAndBitmapsShowInTheWindow)
{
	TestWindow* window = new TestWindow(BRect(50, 50, 149, 99));
	BView* green = new BView(BRect(0, 0, 49, 49), "green", B_FOLLOW_NONE, B_WILL_DRAW);
	green->SetViewColor(0, 200, 0);
	BView* picture = new BView(BRect(50, 0, 99, 49), "picture", B_FOLLOW_NONE,
	    B_WILL_DRAW);
	picture->SetViewColor(B_TRANSPARENT_32_BIT);
	window->AddChild(green);
	window->AddChild(picture);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));

	// A finished frame, drawn from another thread holding the lock, as
	// the 3D window's drawing thread does.
	BBitmap bitmap(BRect(0, 0, 49, 49), B_RGB32);
	uint32* bits = static_cast<uint32*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength() / 4; i++)
		bits[i] = 0xff0000ffu; // blue in B_RGB32's byte order
	bits[10 * (bitmap.BytesPerRow() / 4) + 20] = 0xffff0000u; // one red pixel
	std::pair<BView*, BBitmap*> drawing(picture, &bitmap);
	thread_id drawer = spawn_thread(
	    [](void* data) -> status_t {
		    auto* args = static_cast<std::pair<BView*, BBitmap*>*>(data);
		    if (!args->first->LockLooper())
			    return B_ERROR;
		    args->first->DrawBitmap(args->second, BPoint(0, 0));
		    args->first->UnlockLooper();
		    return B_OK;
	    },
	    "drawer", B_NORMAL_PRIORITY, &drawing);
	resume_thread(drawer);
	status_t result;
	ASSERT_EQ(wait_for_thread(drawer, &result), B_OK);
	EXPECT_EQ(result, B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));

	rgb_color color;
	ASSERT_EQ(TD::PixelAt(window, BPoint(10, 10), &color), B_OK);
	EXPECT_EQ(color, make_color(0, 200, 0));
	ASSERT_EQ(TD::PixelAt(window, BPoint(60, 30), &color), B_OK);
	EXPECT_EQ(color, make_color(0, 0, 255));
	ASSERT_EQ(TD::PixelAt(window, BPoint(70, 10), &color), B_OK);
	EXPECT_EQ(color, make_color(255, 0, 0));

	// A hidden view shows what is under it: the window's panel colour.
	window->Lock();
	green->Hide();
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_FALSE(TD::PeerVisible(green));
	ASSERT_EQ(TD::PixelAt(window, BPoint(10, 10), &color), B_OK);
	EXPECT_EQ(color, ui_color(B_PANEL_BACKGROUND_COLOR));
	QuitWindow(window);
}

TEST(View, ViewsJoinAndLeaveTheDisplayWithTheirWindow)
{
	TestWindow* window = new TestWindow(BRect(50, 50, 149, 99));
	BView* parent = new BView(BRect(10, 10, 59, 39), "parent", B_FOLLOW_NONE, 0);
	BView* child = new BView(BRect(5, 5, 14, 14), "child", B_FOLLOW_NONE, 0);
	parent->AddChild(child);
	window->AddChild(parent);
	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(child->Window(), window);
	EXPECT_EQ(parent->Parent(), nullptr);
	EXPECT_EQ(child->Parent(), parent);
	EXPECT_EQ(window->FindView("child"), child);
	EXPECT_TRUE(SameRect(TD::PeerFrame(child), BRect(5, 5, 14, 14)));
	EXPECT_TRUE(TD::PeerVisible(child));

	window->Lock();
	EXPECT_TRUE(window->RemoveChild(parent));
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(child->Window(), nullptr);
	EXPECT_EQ(window->CountChildren(), 0);
	// A detached view has no peer, and messages to it go nowhere.
	EXPECT_FALSE(TD::PeerVisible(child));
	EXPECT_EQ(TD::Click(child), B_BAD_VALUE);

	window->Lock();
	window->AddChild(parent);
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(TD::PeerVisible(child));
	QuitWindow(window);
}

// What a second start of a single-launch program asks of the running one.
TEST(Window, ActivatingTheApplicationBringsItsShownWindowsForward)
{
	BApplication app("application/x-vnd.VantrelTest-activation");
	ASSERT_EQ(app.InitCheck(), B_OK);
	// The application runs on the thread that made it; the test drives it
	// from another one, which always ends by asking it to quit.
	std::thread driver([&app] {
		BWindow* first = new BWindow(
		    BRect(10, 10, 109, 109), "first", B_TITLED_WINDOW, 0);
		BWindow* second = new BWindow(
		    BRect(60, 60, 159, 159), "second", B_TITLED_WINDOW, 0);
		BWindow* hidden = new BWindow(
		    BRect(90, 90, 189, 189), "hidden", B_TITLED_WINDOW, 0);
		first->Show();
		second->Show();
		EXPECT_TRUE(TD::WaitIdle());
		EXPECT_TRUE(vttest::Eventually([&] { return second->IsActive(); }));

		BMessage activate(B_APP_ACTIVATED);
		activate.AddBool("active", true);
		app.PostMessage(&activate);
		EXPECT_TRUE(vttest::Eventually(
		    [&] { return first->IsActive() && !second->IsActive(); }));
		EXPECT_TRUE(hidden->IsHidden());
		EXPECT_FALSE(TD::PeerVisible(hidden));
		// Never shown, it is still locked by this thread: only this thread
		// can quit it. The application quits the others.
		hidden->Quit();
		app.PostMessage(B_QUIT_REQUESTED);
	});
	app.Run();
	driver.join();
}

// A window made by another thread and never shown stays locked by that
// thread: the application's quit passes it by instead of waiting for ever.
TEST(Window, QuitPassesAWindowNeverShownThatAnotherThreadHolds)
{
	BApplication app("application/x-vnd.VantrelTest-quit");
	ASSERT_EQ(app.InitCheck(), B_OK);
	std::promise<void> made;
	std::promise<void> quit;
	std::thread maker([&made, &quit] {
		BWindow* hidden = new BWindow(
		    BRect(10, 10, 109, 109), "never shown", B_TITLED_WINDOW, 0);
		BWindow* shown = new BWindow(
		    BRect(60, 60, 159, 159), "shown", B_TITLED_WINDOW, 0);
		shown->Show();
		made.set_value();
		// The maker holds the hidden window until the application is done.
		quit.get_future().wait();
		hidden->Quit();
	});
	made.get_future().wait();
	ASSERT_TRUE(TD::WaitIdle());
	EXPECT_EQ(app.CountWindows(), 2);
	app.PostMessage(B_QUIT_REQUESTED);
	app.Run();
	// The shown window was asked and has gone; the hidden one is left.
	EXPECT_TRUE(vttest::Eventually([&] { return app.CountWindows() == 1; }));
	quit.set_value();
	maker.join();
}
