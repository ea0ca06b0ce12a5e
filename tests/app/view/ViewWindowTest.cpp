#include "ViewWindow.h"

#include "../PixelCompare.h"
#include "Preferences.h"

#include <Application.h>
#include <Autolock.h>
#include <Bitmap.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeInfo.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <TestDriverMenus.h>
#include <TestDriverPanels.h>
#include <TranslationUtils.h>
#include <VTPoints.h>

#include "../../platform/TestThreads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace driver = BPrivate::TestDriver;

// The window's private state, each part read under the lock that guards it.
// The frame stepping relies on the buffer lock serving its waiters in
// order: while a test holds it, the drawing thread waits at the start of a
// frame, and handing the lock over lets exactly one frame draw.
struct ViewWindowTester {
	explicit ViewWindowTester(ViewWindow* window) : w(window) {}

	VTLView* View() const { return w->fView; }
	BFilePanel* SavePanel() const
	{
		BAutolock lock(w);
		return w->fSavePanel.get();
	}
	BStringView* Status() const { return w->fStatus; }

	// The status line's text and the drawing view's frame, with the window
	// locked.
	std::string StatusText() const
	{
		BAutolock lock(w);
		return w->fStatus->Text();
	}
	BRect StatusFrame() const
	{
		BAutolock lock(w);
		return w->fStatus->Frame();
	}
	BRect ViewFrame() const
	{
		BAutolock lock(w);
		return w->fView->Frame();
	}
	int32 Radius() const
	{
		BAutolock lock(w);
		return w->fRecord.radius;
	}
	float TurningRadius() const
	{
		BAutolock lock(w);
		return w->_TurningRadius();
	}

	// Whether the drawing thread draws into a bitmap of the view's size.
	bool Ready() const
	{
		const BRect frame = ViewFrame();
		const float scale = std::max(1.0f, w->PixelScale());
		BAutolock lock(w->fBufferLock);
		return w->fConnected && !w->fReconfigure && w->fBitmap != nullptr
		       && w->fBitmap->Bounds().Width() + 1
		              == std::round((frame.Width() + 1) * scale)
		       && w->fBitmap->Bounds().Height() + 1
		              == std::round((frame.Height() + 1) * scale);
	}

	struct Target {
		BRect bounds;
		int32 centerX;
		int32 centerY;
		int32 clipCount;
		clipping_rect clip;
	};
	Target ReadTarget() const
	{
		BAutolock lock(w->fBufferLock);
		Target target{w->fBitmap->Bounds(), w->fRecord.centerX,
		    w->fRecord.centerY, w->fRecord.clipCount, {}};
		if (w->fRecord.clipCount > 0)
			target.clip = w->fRecord.clipList[0];
		return target;
	}

	struct Motion {
		float angleX;
		float angleY;
		float speedX;
		float speedY;
		VTMatrix base;
	};
	Motion ReadMotion() const
	{
		BAutolock lock(w->fPointsLock);
		return {w->fAngleX, w->fAngleY, w->fSpeedX, w->fSpeedY, w->fBase};
	}
	float Zoom() const
	{
		BAutolock lock(w->fPointsLock);
		return w->fZoom;
	}
	void SetMotion(float angleX, float angleY, float speedX, float speedY)
	{
		BAutolock lock(w->fPointsLock);
		w->fAngleX = angleX;
		w->fAngleY = angleY;
		w->fSpeedX = speedX;
		w->fSpeedY = speedY;
	}
	// The record's count changes under either lock: read it under both.
	uint32 DrawnCount() const
	{
		BAutolock buffer(w->fBufferLock);
		BAutolock points(w->fPointsLock);
		return w->fRecord.drawnCount;
	}

	// Stops the clock where the angles last advanced, so that they change
	// only when a test moves the clock on.
	bigtime_t FixClock()
	{
		BAutolock lock(w->fPointsLock);
		w->fFixedTime = w->fLastTime;
		return w->fLastTime;
	}
	void SetClock(bigtime_t time) { w->fFixedTime = time; }

	int32 SemaphoreCount() const
	{
		int32 count = 0;
		get_sem_count(w->fChangeSemaphore, &count);
		return count;
	}

	// Frame stepping. Hold() returns once the drawing thread waits at the
	// start of a frame; Step() lets it draw one frame and returns, holding
	// the lock again, when that frame's picture is in the bitmap.
	bool Hold()
	{
		w->fBufferLock.Lock();
		return ThreadWaits();
	}
	bool Step()
	{
		if (!ThreadWaits())
			return false;
		w->fBufferLock.Unlock();
		w->fBufferLock.Lock();
		return true;
	}
	void Release() { w->fBufferLock.Unlock(); }
	// While held: where the next frame draws the first point, from the
	// picture's centre. The positions are swapped in under the points lock.
	BPoint FirstPosition() const
	{
		BAutolock points(w->fPointsLock);
		return w->fRecord.nextPositions != nullptr ? w->fRecord.nextPositions[0]
		                                           : BPoint(NAN, NAN);
	}

	// While held, once the drawing thread has ended its frame and waits for
	// the next: the position array that the next frame is to take, and the
	// one that the frame just ended projected into.
	const BPoint* SparePositions() const
	{
		EXPECT_TRUE(ThreadWaits());
		BAutolock points(w->fPointsLock);
		return w->fSparePositions.get();
	}
	const BPoint* NextPositions() const
	{
		EXPECT_TRUE(ThreadWaits());
		BAutolock points(w->fPointsLock);
		return w->fRecord.nextPositions;
	}

	// While held: the bitmap's pixels.
	uint32 Pixel(int32 x, int32 y) const
	{
		const uint8* row = static_cast<const uint8*>(w->fBitmap->Bits())
		                   + y * w->fBitmap->BytesPerRow();
		uint32 value;
		std::memcpy(&value, row + 4 * x, 4);
		return value & 0x00FFFFFF;
	}
	int64 LitPixels() const
	{
		return CountLit([](int32, int32) { return true; });
	}
	// While held: lit pixels farther than `slack` from the circle of
	// `radius` around (x, y).
	int64 LitOffRing(int32 x, int32 y, float radius, float slack) const
	{
		return CountLit([=](int32 px, int32 py) {
			const float d = std::hypot(float(px - x), float(py - y));
			return std::fabs(d - radius) > slack;
		});
	}

	ViewWindow* w;

	// Waits until a frame has advanced the angles to `time`.
	bool AdvancedTo(bigtime_t time) const
	{
		return vttest::Eventually([&] {
			BAutolock lock(w->fPointsLock);
			return w->fLastTime == time;
		});
	}

private:
	template <class Filter> int64 CountLit(Filter filter) const
	{
		const BRect bounds = w->fBitmap->Bounds();
		int64 lit = 0;
		for (int32 y = 0; y <= int32(bounds.bottom); y++)
			for (int32 x = 0; x <= int32(bounds.right); x++)
				lit += Pixel(x, y) != 0 && filter(x, y);
		return lit;
	}

	// The drawing thread is queued on the buffer lock's semaphore: counting
	// its request is not enough, since it announces the request before it
	// queues, and this thread could meanwhile take the lock back first.
	bool ThreadWaits() const
	{
		return vttest::Eventually([this] {
			int32 count = 0;
			return get_sem_count(w->fBufferLock.Sem(), &count) == B_OK
			       && count < 0;
		});
	}
};

namespace {

// White points around a circle of `size` in the plane z = 0: projected
// without perspective, point 0 lands 0.75 x size radii right of the centre.
VTPoints* Ring(unsigned int count, float size = 1.0f)
{
	return new VTPoints(VTPoints::Circle(count) * VTMatrix::Scale(size));
}

VTPoints* RandomCloud(unsigned int count)
{
	std::vector<float> coords(3 * count);
	std::vector<rgb_color> colors(count);
	for (unsigned int i = 0; i < 3 * count; i++)
		coords[i] = float(std::rand() % 2001 - 1000) / 1000.0f;
	for (unsigned int i = 0; i < count; i++)
		colors[i] = make_color(uint8(i), uint8(i >> 8), 200);
	return new VTPoints(count, coords.data(), colors.data());
}

// A white dot's centre and edges at depth 0: brightness 1 - 0.375.
const uint32 s_whiteDotCentre = 0x009F9F9F;

rgb_color WindowPixel(BWindow* window, int32 x, int32 y)
{
	rgb_color color = {1, 2, 3, 4};
	EXPECT_EQ(driver::PixelAt(window, BPoint(x, y), &color), B_OK);
	return color;
}

bool IsGrey(rgb_color color, uint8 level)
{
	return color.red == level && color.green == level && color.blue == level;
}

class ViewWindowTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }

	void SetUp() override
	{
		std::string pattern = "/tmp/vtl-viewwin-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		g_Preferences = new Preferences((fFolder + "/ViewWindow").c_str());
	}

	void TearDown() override
	{
		if (fWindow != nullptr)
			Close();
		delete g_Preferences;
		g_Preferences = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(fFolder, ignored);
	}

	// Opens the window and waits until the drawing thread draws into a
	// bitmap of the picture's size.
	ViewWindowTester Open(BRect frame = BRect(100, 100, 299, 249))
	{
		fWindow = new ViewWindow(frame);
		ViewWindowTester tester(fWindow);
		EXPECT_TRUE(driver::WaitIdle(fWindow));
		EXPECT_TRUE(vttest::Eventually([&] { return tester.Ready(); }));
		return tester;
	}

	// Quits the window within a bound, as the application does.
	bool Close()
	{
		ViewWindow* window = fWindow;
		fWindow = nullptr;
		vttest::ThreadGroup group;
		group.Run([window] {
			window->Lock();
			window->Quit();
		});
		return group.JoinAll();
	}

	// Point 0 of a Ring, drawn with the angles at 0.
	static BPoint RingStart(
	    const ViewWindowTester::Target& target, int32 radius)
	{
		return BPoint(float(target.centerX + int32(0.75f * float(radius))),
		    float(target.centerY));
	}

	std::string fFolder;
	ViewWindow* fWindow = nullptr;
};

} // namespace

TEST_F(ViewWindowTest, ShowsANewSetFromTheSecondFrameOn)
{
	ViewWindowTester tester = Open();
	EXPECT_EQ(tester.StatusText(), "");
	const ViewWindowTester::Target target = tester.ReadTarget();
	const BPoint dot = RingStart(target, tester.Radius());
	EXPECT_TRUE(IsGrey(WindowPixel(fWindow, int32(dot.x), int32(dot.y)), 0));
	tester.FixClock();

	ASSERT_TRUE(tester.Hold());
	EXPECT_EQ(tester.LitPixels(), 0);
	fWindow->NewPoints(Ring(1200));
	EXPECT_EQ(tester.StatusText(), "1200 points");
	// The first frame after the hand-over still draws the positions of
	// the frame before: none.
	ASSERT_TRUE(tester.Step());
	EXPECT_EQ(tester.LitPixels(), 0);
	ASSERT_TRUE(tester.Step());
	EXPECT_GT(tester.LitPixels(), 0);
	EXPECT_EQ(tester.LitOffRing(target.centerX, target.centerY,
	              dot.x - float(target.centerX), 3.0f),
	    0);
	EXPECT_EQ(tester.Pixel(int32(dot.x), int32(dot.y)), s_whiteDotCentre);
	EXPECT_EQ(tester.Pixel(target.centerX, target.centerY), 0u);
	tester.Release();

	// The window shows the bitmap and the status line.
	std::string shown;
	EXPECT_EQ(driver::PeerLabel(tester.Status(), &shown), B_OK);
	EXPECT_EQ(shown, "1200 points");
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(fWindow);
		return IsGrey(WindowPixel(fWindow, int32(dot.x), int32(dot.y)), 0x9F);
	}));
	EXPECT_TRUE(
	    IsGrey(WindowPixel(fWindow, target.centerX, target.centerY), 0));
}

// Each frame shows only its own dots: those of the frame before are erased
// one by one, or, when that would take more writes than the picture has
// pixels, by clearing the whole bitmap. Sets this large are also turned,
// projected and drawn on the window's threads.
TEST_F(ViewWindowTest, EachFrameLeavesNoDotsOfTheFrameBefore)
{
	struct Case {
		const char* name;
		unsigned int count;
	};
	const Case cases[] = {
	    {"erased dot by dot", 1200},
	    {"cleared at once", 250000},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ViewWindowTester tester = Open();
		tester.FixClock();
		const ViewWindowTester::Target target = tester.ReadTarget();
		const float ring = 0.75f * float(tester.Radius());

		ASSERT_TRUE(tester.Hold());
		fWindow->NewPoints(Ring(c.count));
		ASSERT_TRUE(tester.Step());
		ASSERT_TRUE(tester.Step());
		const BPoint dot = RingStart(target, tester.Radius());
		EXPECT_EQ(tester.Pixel(int32(dot.x), int32(dot.y)), s_whiteDotCentre);
		EXPECT_EQ(
		    tester.LitOffRing(target.centerX, target.centerY, ring, 3), 0);

		// A ring of half the size replaces it.
		fWindow->NewPoints(Ring(1200, 0.5f));
		ASSERT_TRUE(tester.Step());
		ASSERT_TRUE(tester.Step());
		EXPECT_GT(tester.LitPixels(), 0);
		EXPECT_EQ(
		    tester.LitOffRing(target.centerX, target.centerY, 0.5f * ring, 3),
		    0);

		// An empty set erases everything.
		fWindow->NewPoints(new VTPoints());
		EXPECT_EQ(tester.StatusText(), "0 points");
		ASSERT_TRUE(tester.Step());
		ASSERT_TRUE(tester.Step());
		EXPECT_EQ(tester.LitPixels(), 0);
		tester.Release();
		ASSERT_TRUE(Close());
	}
}

TEST_F(ViewWindowTest, FramesOfASetOfOneSizeTakeTheArraysOfFramesBefore)
{
	// So many points for the picture that each frame clears it instead of
	// erasing dot by dot, on the drawing thread alone: a cleared picture
	// has nothing to erase, but the arrays are as large as before.
	ViewWindowTester tester = Open();
	ASSERT_TRUE(tester.Hold());
	fWindow->NewPoints(Ring(5000));
	// The frame after next takes the spare array of the same size: a fresh
	// array, made while the spare is still kept, would be another. Three
	// frames make the three arrays: the one drawn, the one to draw, and
	// the spare.
	for (int i = 0; i < 3; i++)
		ASSERT_TRUE(tester.Step());
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const BPoint* spare = tester.SparePositions();
		ASSERT_NE(spare, nullptr);
		ASSERT_TRUE(tester.Step());
		EXPECT_EQ(tester.NextPositions(), spare)
		    << "a fresh array for the same size";
	}
	tester.Release();
}

TEST_F(ViewWindowTest, ANullSetIsIgnored)
{
	ViewWindowTester tester = Open();
	ASSERT_TRUE(tester.Hold());
	VTPoints* ring = Ring(1200);
	fWindow->NewPoints(ring);
	// A null set neither takes the hand-over nor replaces the set: were it
	// to wait for a frame end, it would wait for the held drawing thread.
	vttest::ThreadGroup group;
	group.Run([this] { fWindow->NewPoints(nullptr); });
	EXPECT_TRUE(group.JoinAll());
	tester.Release();
	EXPECT_EQ(fWindow->CurrentPoints(), ring);
	EXPECT_EQ(tester.StatusText(), "1200 points");
}

TEST_F(ViewWindowTest, AnExchangeGivesBackTheSetNoLongerShown)
{
	ViewWindowTester tester = Open();
	VTPoints* first = Ring(1200);
	EXPECT_EQ(fWindow->ExchangePoints(first), nullptr);
	// The second waits for a frame end, then the first is the caller's.
	VTPoints* second = Ring(300, 0.5f);
	EXPECT_EQ(fWindow->ExchangePoints(second), first);
	delete first;
	EXPECT_EQ(fWindow->CurrentPoints(), second);
	EXPECT_EQ(fWindow->ExchangePoints(nullptr), nullptr);
	EXPECT_EQ(fWindow->CurrentPoints(), second);
	EXPECT_EQ(tester.StatusText(), "300 points");
}

TEST_F(ViewWindowTest, ResizingRebuildsTheBitmapAtTheNewSize)
{
	ViewWindowTester tester = Open();
	fWindow->NewPoints(Ring(1200));

	ASSERT_EQ(driver::UserResize(fWindow, 399, 299), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(vttest::Eventually([&] { return tester.Ready(); }));
	tester.SetMotion(0.0f, 0.0f, 0.0f, 0.0f);

	// The picture fills the window above the 14-unit status line.
	const BRect frame = tester.ViewFrame();
	EXPECT_EQ(frame, BRect(0, 0, 399, 285));
	EXPECT_EQ(tester.StatusFrame(), BRect(0, 286, 399, 299));
	const float width = frame.Width();
	const float height = frame.Height();
	const int32 radius = tester.Radius();
	EXPECT_EQ(radius, int32(0.45f * std::min(width, height)));
	const ViewWindowTester::Target target = tester.ReadTarget();
	EXPECT_EQ(target.bounds, BRect(0, 0, width, height));
	EXPECT_EQ(target.centerX, int32(width * 0.5f));
	EXPECT_EQ(target.centerY, int32(height * 0.5f));
	ASSERT_EQ(target.clipCount, 1);
	EXPECT_EQ(target.clip.left, 0);
	EXPECT_EQ(target.clip.top, 0);
	EXPECT_EQ(target.clip.right, int32(width) - 1);
	EXPECT_EQ(target.clip.bottom, int32(height) - 1);

	// Two frames later the cloud is drawn at the new scale, and nothing of
	// the old one is left.
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	const BPoint dot = RingStart(target, radius);
	EXPECT_EQ(tester.Pixel(int32(dot.x), int32(dot.y)), s_whiteDotCentre);
	EXPECT_EQ(tester.LitOffRing(
	              target.centerX, target.centerY, 0.75f * float(radius), 3.0f),
	    0);
	tester.Release();
}

TEST_F(ViewWindowTest, ATinyWindowKeepsAPictureToTurnAndTheAnglesFinite)
{
	ViewWindowTester tester = Open();
	fWindow->NewPoints(Ring(100));
	for (const BPoint size : {BPoint(1, 1), BPoint(1, 400), BPoint(400, 2)}) {
		SCOPED_TRACE(size.x);
		{
			BAutolock lock(fWindow);
			fWindow->ResizeTo(size.x, size.y);
		}
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(vttest::Eventually([&] { return tester.Ready(); }));
		const BRect picture = tester.ViewFrame();
		EXPECT_GE(picture.Width(), 99.0f);
		EXPECT_GE(picture.Height(), 99.0f);
		EXPECT_GE(tester.Radius(), 44);
	}
	// A drag and a flick, then a few frames: the angles stay numbers.
	ASSERT_EQ(driver::MouseDown(tester.View(), BPoint(10, 10)), B_OK);
	ASSERT_EQ(driver::MouseMove(tester.View(), BPoint(60, 30)), B_OK);
	ASSERT_EQ(driver::MouseUp(tester.View(), BPoint(90, 40)), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	tester.Release();
	const ViewWindowTester::Motion motion = tester.ReadMotion();
	EXPECT_TRUE(std::isfinite(motion.angleX) && std::isfinite(motion.angleY));
	EXPECT_TRUE(std::isfinite(motion.speedX) && std::isfinite(motion.speedY));
}

TEST_F(ViewWindowTest, MouseDownStopsTheSpinAndFoldsTheAnglesIntoTheBase)
{
	ViewWindowTester tester = Open();
	tester.SetMotion(0.3f, 0.4f, 1.0f, 1.2f);
	VTMatrix expected;
	expected *= VTMatrix::RotateY(0.4f);
	expected *= VTMatrix::RotateX(0.3f);

	ASSERT_EQ(driver::MouseDown(tester.View(), BPoint(50, 50)), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	const ViewWindowTester::Motion motion = tester.ReadMotion();
	EXPECT_EQ(motion.speedX, 0.0f);
	EXPECT_EQ(motion.speedY, 0.0f);
	EXPECT_EQ(motion.angleX, 0.0f);
	EXPECT_EQ(motion.angleY, 0.0f);
	for (int i = 0; i < 12; i++)
		EXPECT_FLOAT_EQ(motion.base.Elements()[i], expected.Elements()[i]);
	ASSERT_EQ(driver::MouseUp(tester.View(), BPoint(50, 50)), B_OK);
}

TEST_F(ViewWindowTest, ADragOfOneRadiusTurnsByOneRadian)
{
	struct Case {
		const char* name;
		float dx; // in radii
		float dy;
	};
	const Case cases[] = {
	    {"right", 1.0f, 0.0f},
	    {"down", 0.0f, 1.0f},
	    {"up and half left", -0.5f, -1.0f},
	};
	ViewWindowTester tester = Open(BRect(100, 100, 499, 399));
	const float radius = float(tester.Radius());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const BPoint start(200, 140);
		ASSERT_EQ(driver::MouseDown(tester.View(), start), B_OK);
		// Two steps: the turn adds up over the events of the drag.
		const BPoint half(
		    start.x + 0.5f * c.dx * radius, start.y + 0.5f * c.dy * radius);
		const BPoint end(start.x + c.dx * radius, start.y + c.dy * radius);
		ASSERT_EQ(driver::MouseMove(tester.View(), half), B_OK);
		ASSERT_EQ(driver::MouseMove(tester.View(), end), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		const ViewWindowTester::Motion motion = tester.ReadMotion();
		// Horizontal motion turns about Y, vertical motion about X.
		EXPECT_NEAR(motion.angleY, c.dx, 1e-5);
		EXPECT_NEAR(motion.angleX, c.dy, 1e-5);
		ASSERT_EQ(driver::MouseUp(tester.View(), end), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}
}

// The release comes `hold` microseconds after the last move, which came
// 10 ms after the one before: the spin is taken over those two events.
TEST_F(ViewWindowTest, AReleaseSpinsAtHalfTheRateOfTheLastMovement)
{
	struct Case {
		const char* name;
		bigtime_t hold;
		bool spins;
	};
	const Case cases[] = {
	    {"quick flick", 10000, true},
	    {"half a second over both events", 490000, true},
	    {"held still a little longer", 490001, false},
	};
	ViewWindowTester tester = Open(BRect(100, 100, 499, 399));
	const float radius = float(tester.Radius());
	fWindow->NewPoints(Ring(100));
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		bigtime_t now = tester.FixClock();
		const BPoint start(100, 100);
		ASSERT_EQ(driver::MouseDown(tester.View(), start), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		tester.SetClock(now += 10000);
		ASSERT_EQ(driver::MouseMove(tester.View(), BPoint(110, 104)), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		tester.SetClock(now += 10000);
		const BPoint last(130, 94);
		ASSERT_EQ(driver::MouseMove(tester.View(), last), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		tester.SetClock(now += c.hold);
		ASSERT_EQ(driver::MouseUp(tester.View(), last), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(tester.AdvancedTo(now));

		const ViewWindowTester::Motion released = tester.ReadMotion();
		const float dt = float(10000 + c.hold);
		const float speedX = c.spins ? (-10.0f / radius) * 1e6f / dt : 0.0f;
		const float speedY = c.spins ? (20.0f / radius) * 1e6f / dt : 0.0f;
		EXPECT_FLOAT_EQ(released.speedX, speedX);
		EXPECT_FLOAT_EQ(released.speedY, speedY);

		// One second on, the cloud has turned by half the speed.
		tester.SetClock(now + 1000000);
		ASSERT_TRUE(tester.AdvancedTo(now + 1000000));
		const ViewWindowTester::Motion later = tester.ReadMotion();
		EXPECT_NEAR(later.angleX - released.angleX, 0.5f * speedX, 1e-5);
		EXPECT_NEAR(later.angleY - released.angleY, 0.5f * speedY, 1e-5);
	}
}

TEST_F(ViewWindowTest, TheWheelZoomsAboutTheCentreWithinLimits)
{
	ViewWindowTester tester = Open();
	EXPECT_EQ(tester.Zoom(), 1.0f);
	const struct {
		float notches;
		float zoom;
	} steps[] = {{1, 1.2f}, {-2, 1.0f / 1.2f}, {0.5f, std::pow(1.2f, -0.5f)},
	    {100, 16.0f}, {-200, 0.125f}};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.notches);
		ASSERT_EQ(
		    driver::Wheel(tester.View(), BPoint(50, 50), step.notches), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		EXPECT_NEAR(tester.Zoom(), step.zoom, 1e-4f);
	}

	// The zoom scales the projected picture, not the depth.
	tester.SetMotion(0, 0, 0, 0);
	{
		BAutolock lock(fWindow);
		fWindow->NewPoints(new VTPoints(1, std::vector<float>{1, 0, 0}.data(),
		    std::vector<rgb_color>{{255, 255, 255, 255}}.data()));
	}
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	const BPoint small = tester.FirstPosition();
	tester.Release();
	EXPECT_NEAR(small.x, 0.75f * 0.125f * float(tester.Radius()), 1e-3f);
	// From an eighth to the fitted size: eight times as far from the centre.
	ASSERT_EQ(driver::Wheel(tester.View(), BPoint(50, 50), 11.405f), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	const BPoint large = tester.FirstPosition();
	tester.Release();
	EXPECT_NEAR(large.x / small.x, 8.0f, 0.01f);
	EXPECT_EQ(large.y, 0.0f);
}

TEST_F(ViewWindowTest, ArrowsTurnAndADoubleClickOrHomePutTheViewBack)
{
	ViewWindowTester tester = Open();
	tester.SetMotion(0.3f, 0.4f, 0.0f, 0.0f);
	VTMatrix turned;
	turned *= VTMatrix::RotateY(0.4f);
	turned *= VTMatrix::RotateX(0.3f);
	turned *= VTMatrix::RotateY(-0.0872665f);
	turned *= VTMatrix::RotateX(0.0f);
	ASSERT_EQ(driver::PressKey(fWindow, B_LEFT_ARROW), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ViewWindowTester::Motion motion = tester.ReadMotion();
	EXPECT_EQ(motion.angleX, 0.0f);
	for (int i = 0; i < 12; i++)
		EXPECT_NEAR(motion.base.Elements()[i], turned.Elements()[i], 1e-5f)
		    << i;

	auto expectStart = [&](const char* how) {
		SCOPED_TRACE(how);
		const ViewWindowTester::Motion reset = tester.ReadMotion();
		const VTMatrix identity;
		for (int i = 0; i < 12; i++)
			EXPECT_EQ(reset.base.Elements()[i], identity.Elements()[i]) << i;
		EXPECT_EQ(reset.angleX, 0.0f);
		EXPECT_EQ(reset.angleY, 0.0f);
		EXPECT_EQ(reset.speedX, 1.0f);
		EXPECT_EQ(reset.speedY, 1.2f);
		EXPECT_EQ(tester.Zoom(), 1.0f);
	};
	ASSERT_EQ(driver::Wheel(tester.View(), BPoint(50, 50), 3), B_OK);
	ASSERT_EQ(driver::DoubleClick(tester.View(), BPoint(50, 50)), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	expectStart("double click");

	tester.SetMotion(0.3f, 0.4f, 0.0f, 0.0f);
	ASSERT_EQ(driver::PressKey(fWindow, B_UP_ARROW), B_OK);
	ASSERT_EQ(driver::Wheel(tester.View(), BPoint(50, 50), -3), B_OK);
	ASSERT_EQ(driver::PressKey(fWindow, B_HOME), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	expectStart("Home");
}

TEST_F(ViewWindowTest, ASecondQuickHandOverWaitsForAFrameEnd)
{
	ViewWindowTester tester = Open();
	ASSERT_TRUE(tester.Hold());
	fWindow->NewPoints(Ring(10));
	EXPECT_EQ(tester.SemaphoreCount(), 0);

	vttest::ThreadGroup group;
	group.Run([this] { fWindow->NewPoints(Ring(20)); });
	// The second call waits on the semaphore while no frame ends.
	EXPECT_TRUE(
	    vttest::Eventually([&] { return tester.SemaphoreCount() < 0; }));
	EXPECT_EQ(tester.StatusText(), "10 points");
	EXPECT_FALSE(group.WaitForFinished(1, std::chrono::milliseconds(50)));

	tester.Release();
	EXPECT_TRUE(group.JoinAll());
	EXPECT_EQ(tester.StatusText(), "20 points");
	EXPECT_EQ(fWindow->CurrentPoints()->CountPoints(), 20u);
	// The semaphore never counts more than one hand-over.
	EXPECT_TRUE(
	    vttest::Eventually([&] { return tester.SemaphoreCount() == 1; }));
	snooze(50000);
	EXPECT_EQ(tester.SemaphoreCount(), 1);
}

TEST_F(ViewWindowTest, KeepsItsFrameInTheSettingsStore)
{
	BMessage stored('RecP');
	stored.AddRect("rect", BRect(150, 120, 549, 419));
	g_Preferences->AddPref(&stored, "3D View", 0);
	ASSERT_EQ(g_Preferences->CountPending(), -1);

	Open(BRect(200, 200, 400, 400));
	EXPECT_EQ(fWindow->Frame(), BRect(150, 120, 549, 419));
	EXPECT_STREQ(fWindow->Title(), "3D View");
	fWindow->Lock();
	fWindow->ResizeTo(299, 199);
	const BRect frame = fWindow->Frame();
	fWindow->Unlock();

	ASSERT_TRUE(Close());
	EXPECT_EQ(g_Preferences->CountPending(), -1);
	BMessage* entry = g_Preferences->FindPref("3D View", 0);
	ASSERT_NE(entry, nullptr);
	EXPECT_EQ(entry->what, uint32('RecP'));
	BRect kept;
	EXPECT_EQ(entry->FindRect("rect", &kept), B_OK);
	EXPECT_EQ(kept, frame);
	delete entry;
}

TEST_F(ViewWindowTest, QuitsWhileTheThreadDraws)
{
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		// Sets large enough to be drawn on the window's threads.
		ViewWindowTester tester = Open();
		fWindow->NewPoints(RandomCloud(300000));
		fWindow->NewPoints(RandomCloud(300000));
		ASSERT_TRUE(
		    vttest::Eventually([&] { return tester.DrawnCount() > 0; }));
		// Mouse events keep the window's lock busy as well.
		ASSERT_EQ(driver::MouseDown(tester.View(), BPoint(20, 20)), B_OK);
		ASSERT_EQ(driver::MouseMove(tester.View(), BPoint(60, 30)), B_OK);
		EXPECT_TRUE(Close());
		EXPECT_EQ(g_Preferences->CountPending(), 0);
		driver::WaitIdle();
	}
}

namespace {

// An application that notes the quit request it gets.
class QuitNotingApp : public BApplication {
public:
	explicit QuitNotingApp(std::shared_ptr<std::atomic<bool>> asked)
	    : BApplication("application/x-vnd.AKelmon-Vantrel.ViewWindowTest"),
	      fAsked(std::move(asked))
	{
	}
	bool QuitRequested() override
	{
		*fAsked = true;
		return true;
	}

private:
	std::shared_ptr<std::atomic<bool>> fAsked;
};

} // namespace

TEST_F(ViewWindowTest, AQuitRequestAlsoAsksTheApplicationToQuit)
{
	// The application runs on a thread of its own, which builds it too.
	auto asked = std::make_shared<std::atomic<bool>>(false);
	auto running = std::make_shared<std::atomic<bool>>(false);
	vttest::ThreadGroup group;
	group.Run([asked, running] {
		QuitNotingApp app(asked);
		*running = app.InitCheck() == B_OK;
		app.Run();
	});
	ASSERT_TRUE(vttest::Eventually([&] { return running->load(); }));

	Open();
	const BMessenger window(fWindow);
	fWindow = nullptr;
	// The window agrees and goes; the application is asked in turn.
	ASSERT_EQ(window.SendMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_TRUE(group.JoinAll());
	EXPECT_TRUE(*asked);
	EXPECT_TRUE(vttest::Eventually([&] { return !window.IsValid(); }));
	EXPECT_EQ(g_Preferences->CountPending(), 0);
}

TEST_F(ViewWindowTest, TheRightButtonOpensTheViewMenuWhileTheFramesGoOn)
{
	ViewWindowTester tester = Open();
	fWindow->NewPoints(RandomCloud(500));
	tester.SetMotion(0.2f, 0.3f, 0.5f, 0.5f);
	ASSERT_EQ(driver::MouseDown(
	              tester.View(), BPoint(40, 40), B_SECONDARY_MOUSE_BUTTON),
	    B_OK);
	ASSERT_EQ(driver::MouseUp(tester.View(), BPoint(40, 40)), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	std::vector<driver::ShownMenuItem> items;
	ASSERT_TRUE(vttest::Eventually(
	    [&] { return driver::GetShownPopUpItems("", &items) == B_OK; }));
	ASSERT_EQ(items.size(), 4u);
	EXPECT_EQ(items[0].label, "Reset View");
	EXPECT_EQ(items[1].label, "Save Picture…");
	EXPECT_TRUE(items[2].separator);
	EXPECT_EQ(items[3].label, "Export Morph…");
	EXPECT_TRUE(items[0].enabled && items[1].enabled);
	// Nobody to export for: the window alone has no morph.
	EXPECT_FALSE(items[3].enabled);

	// The cloud still spins and the frames still advance under the menu.
	const bigtime_t start = tester.FixClock();
	tester.SetClock(start + 100000);
	EXPECT_TRUE(tester.AdvancedTo(start + 100000));
	EXPECT_EQ(tester.ReadMotion().speedX, 0.5f);

	ASSERT_EQ(driver::PickPopUpItem("Reset View"), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(fWindow);
		return tester.ReadMotion().speedX == 1.0f;
	}));
	EXPECT_EQ(tester.ReadMotion().angleX, 0.0f);
	EXPECT_EQ(tester.Zoom(), 1.0f);
	EXPECT_EQ(driver::GetShownPopUpItems("", &items), B_NO_INIT);

	// With an exporter, its item sends it 'VwEx'; a dismissed menu sends
	// nothing.
	struct Exporter : BLooper {
		std::atomic<int> asked{0};
		void MessageReceived(BMessage* message) override
		{
			if (message->what == kMsgExportMorph)
				asked++;
		}
	};
	Exporter* exporter = new Exporter;
	exporter->Run();
	fWindow->SetMorphExporter(BMessenger(exporter));
	for (const bool pick : {false, true}) {
		ASSERT_EQ(driver::MouseDown(
		              tester.View(), BPoint(40, 40), B_SECONDARY_MOUSE_BUTTON),
		    B_OK);
		ASSERT_EQ(driver::MouseUp(tester.View(), BPoint(40, 40)), B_OK);
		ASSERT_TRUE(vttest::Eventually(
		    [&] { return driver::GetShownPopUpItems("", &items) == B_OK; }));
		EXPECT_TRUE(items[3].enabled);
		ASSERT_EQ(pick ? driver::PickPopUpItem("Export Morph…")
		               : driver::ClosePopUp(),
		    B_OK);
		driver::WaitIdle();
	}
	EXPECT_TRUE(vttest::Eventually([&] { return exporter->asked == 1; }));
	exporter->Lock();
	exporter->Quit();
}

TEST_F(
    ViewWindowTest, SavePictureWritesTheFrameShownAndAPictureAtTheViewIsTheSame)
{
	ViewWindowTester tester = Open();
	tester.SetMotion(0.4f, -0.7f, 0.0f, 0.0f);
	fWindow->NewPoints(RandomCloud(3000));
	ASSERT_EQ(driver::Wheel(tester.View(), BPoint(50, 50), 2), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	// Two frames: the set is projected, then drawn.
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	tester.Release();
	// Still: every frame from now on is the same picture.
	std::unique_ptr<BBitmap> shown(fWindow->CopyPicture());
	ASSERT_NE(shown, nullptr);
	ASSERT_GT(LitPixels(*shown), 1000);

	// The picture of the same set at the window's view is the window's.
	std::unique_ptr<BBitmap> rendered(
	    RenderViewPicture(*fWindow->CurrentPoints(), fWindow->CurrentView()));
	ASSERT_NE(rendered, nullptr);
	EXPECT_TRUE(SamePixels(*rendered, *shown));

	// Through the menu and the save panel, as a PNG of the frame.
	ASSERT_EQ(driver::MouseDown(
	              tester.View(), BPoint(40, 40), B_SECONDARY_MOUSE_BUTTON),
	    B_OK);
	ASSERT_EQ(driver::MouseUp(tester.View(), BPoint(40, 40)), B_OK);
	std::vector<driver::ShownMenuItem> items;
	ASSERT_TRUE(vttest::Eventually(
	    [&] { return driver::GetShownPopUpItems("", &items) == B_OK; }));
	ASSERT_EQ(driver::PickPopUpItem("Save Picture…"), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(fWindow);
		return tester.SavePanel() != nullptr
		       && driver::PanelShowing(tester.SavePanel());
	}));
	ASSERT_EQ(
	    driver::ChooseSaveName(tester.SavePanel(), fFolder.c_str(), "view.png"),
	    B_OK);
	const std::string path = fFolder + "/view.png";
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(fWindow);
		return std::filesystem::exists(path);
	}));
	std::unique_ptr<BBitmap> saved(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(saved, nullptr);
	EXPECT_TRUE(SamePixels(*saved, *shown));
	char type[B_MIME_TYPE_LENGTH] = "";
	BNode node(path.c_str());
	BNodeInfo(&node).GetType(type);
	EXPECT_STREQ(type, "image/png");

	// A folder that is not there: the alert says so, nothing is written.
	const std::string missing = fFolder + "/gone/view.png";
	fWindow->SavePicture(missing.c_str());
	driver::AlertView alert;
	ASSERT_EQ(driver::ReadNextAlert(&alert), B_OK);
	EXPECT_EQ(alert.title, "Vantrel Toolkit");
	EXPECT_EQ(alert.text, "Unable to save the picture: No such file or folder");
	ASSERT_EQ(driver::AnswerNextAlert(0), B_OK);
	EXPECT_FALSE(std::filesystem::exists(fFolder + "/gone"));
}

// Run by ctest with QT_SCALE_FACTOR=2 as well (a display of twice the
// density); at the usual density it has nothing to show.
TEST_F(ViewWindowTest, OnADenseScreenDrawsAtTheScreensPixels)
{
	ViewWindowTester tester = Open();
	const float scale = fWindow->PixelScale();
	if (scale < 1.5f)
		GTEST_SKIP() << "the display is not of a high density";
	const BRect frame = tester.ViewFrame();
	const ViewWindowTester::Target target = tester.ReadTarget();
	EXPECT_EQ(target.bounds.Width() + 1, (frame.Width() + 1) * scale);
	EXPECT_EQ(target.bounds.Height() + 1, (frame.Height() + 1) * scale);
	// A drag of one radius still turns by one radian: the radius the mouse
	// is measured by is in the window's units.
	tester.SetMotion(0, 0, 0, 0);
	EXPECT_EQ(tester.TurningRadius(), float(tester.Radius()) / scale);

	// One white point: its dot is three of the screen's pixels across, not
	// three of the window's units enlarged.
	fWindow->NewPoints(new VTPoints(1, std::vector<float>{0, 0, 0}.data(),
	    std::vector<rgb_color>{{255, 255, 255, 255}}.data()));
	ASSERT_TRUE(tester.Hold());
	ASSERT_TRUE(tester.Step());
	ASSERT_TRUE(tester.Step());
	EXPECT_EQ(tester.LitPixels(), 9);
	tester.Release();
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	const std::string shot = fFolder + "/dense.png";
	ASSERT_TRUE(vttest::Eventually([&] {
		if (driver::GrabWindow(fWindow, shot.c_str()) != B_OK)
			return false;
		std::unique_ptr<BBitmap> grabbed(
		    BTranslationUtils::GetBitmap(shot.c_str()));
		if (grabbed == nullptr)
			return false;
		// The picture's part of the grab, above the status line.
		int64 lit = 0;
		for (int32 y = 0; y <= int32(target.bounds.bottom); y++) {
			const uint32* row = reinterpret_cast<const uint32*>(
			    static_cast<uint8*>(grabbed->Bits())
			    + y * grabbed->BytesPerRow());
			for (int32 x = 0; x <= std::min(int32(target.bounds.right),
			                      int32(grabbed->Bounds().right));
			     x++)
				lit += (row[x] & 0xFFFFFF) != 0;
		}
		return grabbed->Bounds().Width() + 1 >= target.bounds.Width() + 1
		       && lit == 9;
	}));
}
