// Direct windows: told when they may draw, on the display server's thread.
#include <DirectWindow.h>
#include <Screen.h>
#include <ColorMap.h>
#include <TestDriver.h>
#include <View.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

const bool s_offscreen = [] {
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

struct Notice {
	uint32 state;
	color_space format;
	BRect bounds;       // window_bounds as a rectangle
	BRect modelFrame;   // the window's frame as its model said at the time
	BRect viewFrame;    // the picture view's frame at the time
};

class RecordingWindow : public BDirectWindow {
public:
	RecordingWindow(BRect frame)
		: BDirectWindow(frame, "Direct", B_DOCUMENT_WINDOW, 0)
	{
		fPicture = new BView(Bounds(), "picture", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		AddChild(fPicture);
	}

	~RecordingWindow() override
	{
		// As a drawing window must: stop direct access before going.
		Hide();
		Sync();
		std::lock_guard<std::mutex> guard(fLock);
		fStoppedBeforeDestruction = !fNotices.empty()
			&& (fNotices.back().state & B_DIRECT_MODE_MASK) == B_DIRECT_STOP;
		if (fOutcome != nullptr)
			*fOutcome = fStoppedBeforeDestruction;
	}

	void DirectConnected(direct_buffer_info* info) override
	{
		Notice notice;
		notice.state = info->buffer_state & B_DIRECT_MODE_MASK;
		notice.format = info->pixel_format;
		notice.bounds = BRect(info->window_bounds.left, info->window_bounds.top,
		    info->window_bounds.right, info->window_bounds.bottom);
		// Frame() reads the model without the window's lock, which is what
		// makes it safe here.
		notice.modelFrame = Frame();
		notice.viewFrame = fPicture->Frame();
		std::lock_guard<std::mutex> guard(fLock);
		fNotices.push_back(notice);
	}

	std::vector<Notice> Notices()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fNotices;
	}

	bool* fOutcome = nullptr;

private:
	std::mutex fLock;
	std::vector<Notice> fNotices;
	BView* fPicture;
	bool fStoppedBeforeDestruction = false;
};

bool SameRect(BRect a, BRect b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right
		&& a.bottom == b.bottom;
}

} // namespace

TEST(DirectWindow, StartModifyAndStopFollowTheWindow)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 299, 249));
	bool stopped = false;
	window->fOutcome = &stopped;
	ASSERT_TRUE(TD::WaitIdle());
	EXPECT_TRUE(window->Notices().empty()) << "told before it was shown";

	window->Show();
	ASSERT_TRUE(TD::WaitIdle(window));
	std::vector<Notice> notices = window->Notices();
	ASSERT_EQ(notices.size(), 1u);
	EXPECT_EQ(notices[0].state, uint32(B_DIRECT_START));
	EXPECT_EQ(notices[0].format, B_RGB32);
	EXPECT_TRUE(SameRect(notices[0].bounds, BRect(100, 100, 299, 249)));

	// The user drags the window bigger: the notice comes once the model,
	// and the views with it, have the new size.
	ASSERT_EQ(TD::UserResize(window, 299, 199), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	notices = window->Notices();
	ASSERT_EQ(notices.size(), 2u);
	EXPECT_EQ(notices[1].state, uint32(B_DIRECT_MODIFY));
	EXPECT_TRUE(SameRect(notices[1].bounds, BRect(100, 100, 399, 299)));
	EXPECT_TRUE(SameRect(notices[1].modelFrame, BRect(100, 100, 399, 299)));
	EXPECT_TRUE(SameRect(notices[1].viewFrame, BRect(0, 0, 299, 199)));

	// The program moves it.
	window->Lock();
	window->MoveTo(20, 30);
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	notices = window->Notices();
	ASSERT_EQ(notices.size(), 3u);
	EXPECT_EQ(notices[2].state, uint32(B_DIRECT_MODIFY));
	EXPECT_TRUE(SameRect(notices[2].bounds, BRect(20, 30, 319, 229)));

	window->Lock();
	window->Hide();
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	window->Lock();
	window->Show();
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	notices = window->Notices();
	ASSERT_EQ(notices.size(), 5u);
	EXPECT_EQ(notices[3].state, uint32(B_DIRECT_STOP));
	EXPECT_EQ(notices[4].state, uint32(B_DIRECT_START));

	window->Lock();
	window->Quit();
	EXPECT_TRUE(stopped);
}

TEST(Screen, OneScreenInThirtyTwoBitsWithTheDefaultPalette)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(screen.IsValid());
	EXPECT_EQ(screen.ColorSpace(), B_RGB32);
	EXPECT_TRUE(screen.Frame().IsValid());
	EXPECT_GT(screen.Frame().Width(), 0);

	rgb_color palette[256];
	get_default_palette(palette);
	static uint8 expected[32768];
	build_index_map(palette, expected);
	const color_map* map = screen.ColorMap();
	ASSERT_NE(map, nullptr);
	EXPECT_EQ(std::memcmp(map->index_map, expected, sizeof(expected)), 0);
	EXPECT_EQ(std::memcmp(map->color_list, palette, sizeof(palette)), 0);
	EXPECT_EQ(screen.IndexForColor(255, 255, 255), 215);
	EXPECT_EQ(screen.ColorForIndex(0), make_color(0, 0, 0));
}
