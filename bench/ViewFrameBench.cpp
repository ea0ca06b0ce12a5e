// Speed of one frame of the 3D window's drawing thread, everything but its
// 16 ms pause, for a cloud of 100,000, 1,000,000 and 10,000,000 points in a
// 1024 x 768 picture, with the program's own allocator settings: at the
// fitted size, zoomed out and in, with the view's menu open, and on 1, 2,
// 4 and all of the window's threads. With four threads a 1,000,000-point
// frame should take under 4 ms and a 10,000,000-point one under 33 ms.
//
// The frame measured is the window's own: the benchmark holds the buffer
// lock, so the window's drawing thread waits at the start of its next
// frame, and runs that frame's code itself, over and over. It erases the
// last frame's dots and draws this frame's into the off-screen bitmap,
// copies the bitmap into the shown window, and turns, scales and projects
// the set for the next frame (large sets on the window's threads). The
// window lives on the off-screen display ("offscreen" Qt platform, unless
// QT_QPA_PLATFORM names another).
//
// The parts have benchmarks of their own: Draw3DBenchmarks for the
// rasterizer, VTLBenchmarks for the copy, turn and projection.
#include <FramePool.h>
#include <ViewWindow.h>

#include <Autolock.h>
#include <Bitmap.h>
#include <OS.h>
#include <VTPoints.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

// The window's private side, for this benchmark only.
struct ViewWindowTester {
	explicit ViewWindowTester(ViewWindow* window) : w(window) {}

	// Whether the drawing thread draws into a bitmap of the view's size.
	bool Ready() const
	{
		BAutolock lock(w->fBufferLock);
		return w->fConnected && !w->fReconfigure && w->fBitmap != nullptr;
	}
	BLocker& BufferLock() const { return w->fBufferLock; }
	bool DrawFrame() const { return w->_DrawFrame(); }
	void Zoom(float factor) const { w->_Zoom(factor); }
	// The menu of the right button, as a press opens it.
	void OpenMenu() const
	{
		BAutolock lock(w);
		w->_ShowContextMenu(w->fView->ConvertToScreen(BPoint(100, 100)));
	}
	uint32 DrawnCount() const { return w->fRecord.drawnCount; }

	ViewWindow* w;
};

namespace {

// The window whose picture is 1024 x 768 pixels: the status line takes the
// 14 rows below it.
const BRect s_windowFrame(0, 0, 1023, 767 + 14);

// Points spread evenly through the unit ball, the size of the objects
// that the 3D window shows, with random colours.
VTPoints* RandomBall(unsigned int count)
{
	std::mt19937 random(20240601);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	coords.reserve(3 * size_t(count));
	colors.reserve(count);
	while (colors.size() < count) {
		const float x = unit(random), y = unit(random), z = unit(random);
		if (x * x + y * y + z * z > 1.0f)
			continue;
		coords.insert(coords.end(), {x, y, z});
		const uint32 c = uint32(random());
		colors.push_back(make_color(uint8(c), uint8(c >> 8), uint8(c >> 16)));
	}
	return new VTPoints(count, coords.data(), colors.data());
}

// The steady frame of `points` points, at a zoom of `zoomPercent`, with
// the view's menu open or not.
void MeasureFrames(benchmark::State& state, unsigned points, float zoomPercent,
    bool menuOpen)
{
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	ViewWindow* window = new ViewWindow(s_windowFrame);
	ViewWindowTester tester(window);
	const bigtime_t giveUp = system_time() + 10000000;
	while (!tester.Ready() && system_time() < giveUp)
		snooze(5000);
	if (!tester.Ready()) {
		state.SkipWithError("the window never got its bitmap");
	} else {
		window->NewPoints(RandomBall(points));
		tester.Zoom(zoomPercent / 100.0f);
		if (menuOpen)
			tester.OpenMenu();
		tester.BufferLock().Lock();
		// Two frames in, every later frame is the steady one: it erases
		// as many dots as it draws.
		tester.DrawFrame();
		tester.DrawFrame();
		if (zoomPercent == 100.0f && tester.DrawnCount() != points)
			state.SkipWithError("the set was not drawn");
		for (auto _ : state) {
			if (!tester.DrawFrame()) {
				state.SkipWithError("the frame was abandoned");
				break;
			}
		}
		tester.BufferLock().Unlock();
		state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));
	}
	window->Lock();
	window->Quit();
}

void BM_ViewFrame(benchmark::State& state)
{
	MeasureFrames(state, unsigned(state.range(0)), 100.0f, false);
}
BENCHMARK(BM_ViewFrame)
    ->ArgName("points")
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same million points zoomed out to an eighth (every dot in a small
// patch) and in to sixteen times (most of the cloud outside the picture).
void BM_ViewFrameZoomed(benchmark::State& state)
{
	MeasureFrames(state, 1000000, float(state.range(0)), false);
}
BENCHMARK(BM_ViewFrameZoomed)
    ->ArgName("zoom_percent")
    ->Arg(12)
    ->Arg(25)
    ->Arg(50)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame on 1, 2, 4 and all of the window's threads (0: one a core, at
// most sixteen, as the window starts them).
void BM_ViewFrameThreads(benchmark::State& state)
{
	FramePool::SetDefaultParts(size_t(state.range(1)));
	MeasureFrames(state, unsigned(state.range(0)), 100.0f, false);
	FramePool::SetDefaultParts(0);
}
BENCHMARK(BM_ViewFrameThreads)
    ->ArgNames({"points", "threads"})
    ->ArgsProduct({{100000, 1000000, 10000000}, {1, 2, 4, 8, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// With the view's menu open over the picture: the frames go on.
void BM_ViewFrameMenuOpen(benchmark::State& state)
{
	MeasureFrames(state, 1000000, 100.0f, true);
}
BENCHMARK(BM_ViewFrameMenuOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
