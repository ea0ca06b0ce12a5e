// Speed of one frame of the 3D window's drawing thread, everything but its
// 16 ms pause, for a cloud of 100,000 and of 1,000,000 points in a 1024 x
// 768 picture. The frame's budget is the pause itself: at 1,000,000 points
// the work should stay under 16 ms.
//
// One frame, as the drawing thread does it:
//   1. the rasterizer erases the dots of the frame before and draws the
//      positions prepared for this one into the off-screen bitmap;
//   2. the bitmap is copied into the picture of a shown window, with the
//      window locked (BView::DrawBitmap; the display server shows it at its
//      next repaint, on its own thread);
//   3. the angles advance and the set is copied, turned, scaled and
//      projected for the next frame, and the positions just drawn are
//      retired. The drawing thread copies the set before step 1 and has a
//      helper thread turn and project the copy during steps 1 and 2.
// The window lives on the off-screen display ("offscreen" Qt platform,
// unless QT_QPA_PLATFORM names another).
//
// Beside the whole frame, each of the three parts is measured on its own,
// so that the figures say where the frame's time goes.
#include <Draw3D.h>

#include <Bitmap.h>
#include <OS.h>
#include <TestDriver.h>
#include <VTMatrix.h>
#include <VTPoints.h>
#include <View.h>
#include <Window.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace {

// The picture of a 1024 x 768 view: its frame is (0, 0, 1023, 767), so the
// bitmap holds 1024 x 768 pixels and the drawing thread works with
// W = 1023 and H = 767.
const BRect s_viewFrame(0, 0, 1023, 767);
// The angles' advance of one frame at the starting speeds, half of 16 ms
// times 1.0 and 1.2.
const float s_stepX = 0.008f;
const float s_stepY = 0.0096f;

// Points spread evenly through the unit ball, the size of the objects
// that the 3D window shows, with random colours.
VTPoints RandomBall(unsigned int count, std::mt19937& random)
{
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
	return VTPoints(count, coords.data(), colors.data());
}

// A shown window with a view of the picture's size, on the display
// server's off-screen platform. Each benchmark makes its own: a window
// still open while the program exits would outlive the display server.
struct Screen {
	BWindow* window = nullptr;
	BView* view = nullptr;

	Screen()
	{
		setenv("QT_QPA_PLATFORM", "offscreen", 0);
		window = new BWindow(BRect(0, 0, s_viewFrame.right, s_viewFrame.bottom),
		    "frame benchmark", B_TITLED_WINDOW, 0);
		view = new BView(s_viewFrame, nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		view->SetViewColor(B_TRANSPARENT_32_BIT);
		window->AddChild(view);
		window->Show();
		BPrivate::TestDriver::WaitIdle(window);
	}
	~Screen()
	{
		window->Lock();
		window->Quit();
	}
};

// The drawing thread's state for one set: the record, its target and the
// angles, set up as a rebuild of the target leaves them.
class Frames {
public:
	explicit Frames(unsigned int count)
	    : fBitmap(s_viewFrame, B_RGB32, false, false)
	{
		std::mt19937 random(20240601);
		fSet = new VTPoints(RandomBall(count, random));
		const float width = s_viewFrame.Width();
		const float height = s_viewFrame.Height();
		fClip = {0, 0, int32(width) - 1, int32(height) - 1};
		fRecord.radius = int32(0.45f * std::min(width, height));
		fRecord.bits = fBitmap.Bits();
		fRecord.bytesPerRow = fBitmap.BytesPerRow();
		fRecord.pixelFormat = B_RGB32;
		fRecord.centerX = int32(width * 0.5f);
		fRecord.centerY = int32(height * 0.5f);
		fRecord.clipList = &fClip;
		fRecord.clipCount = 1;
		// Two frames in, every later frame is the steady one: it erases as
		// many dots as it draws.
		Prepare();
		Draw();
		Prepare();
	}
	~Frames()
	{
		delete[] fRecord.drawnPositions;
		delete[] fRecord.nextPositions;
		delete[] fRecord.drawnFlags;
		delete fRecord.transformed;
		delete fSet;
	}

	// Step 1: erase and draw. The drawing thread clears the whole bitmap
	// instead of erasing the dots one by one once they would take more
	// pixel writes than the bitmap has pixels; `clear` false always erases.
	void Draw(bool clear = true)
	{
		const uint64 pixels = uint64(fBitmap.Bounds().IntegerWidth() + 1)
		                      * uint64(fBitmap.Bounds().IntegerHeight() + 1);
		if (clear && 9 * uint64(fRecord.drawnCount) >= pixels) {
			std::memset(fBitmap.Bits(), 0, size_t(fBitmap.BitsLength()));
			fRecord.drawnCount = 0;
		}
		fRecord.shading = 0.75f;
		fRecord.DoDrawVantrel329();
	}

	// Step 2: the copy into the window.
	void Copy(Screen& screen)
	{
		if (screen.window->Lock()) {
			screen.view->DrawBitmap(&fBitmap, BPoint(0.0f, 0.0f));
			screen.window->Unlock();
		}
	}

	// Step 3, serially: the next frame's positions.
	void Prepare()
	{
		Start(false);
		Finish();
	}

	// Step 3 in two halves, as the drawing thread splits it around steps 1
	// and 2: the angles advance and the set is copied; a helper thread
	// turns and projects the copy (unless `helper` is false); Finish()
	// waits for it and retires the positions just drawn.
	void Start(bool helper = true)
	{
		fAngleX += s_stepX;
		fAngleY += s_stepY;
		fNext.matrix = VTMatrix();
		fNext.matrix *= VTMatrix::RotateY(fAngleY);
		fNext.matrix *= VTMatrix::RotateX(fAngleX);
		fNext.matrix *= VTMatrix::Scale(0.75f * float(fRecord.radius));
		fNext.transformed = new VTPoints(*fSet);
		const uint32 count = fNext.transformed->CountPoints();
		fNext.positions = new (std::nothrow) BPoint[count];
		fNext.helper = helper ? spawn_thread(Project, "projection thread",
		                            B_NORMAL_PRIORITY, &fNext)
		                      : -1;
		if (fNext.helper >= 0)
			resume_thread(fNext.helper);
		else
			Project(&fNext);
	}
	void Finish()
	{
		if (fNext.helper >= 0) {
			status_t ignored;
			wait_for_thread(fNext.helper, &ignored);
		}
		delete[] fRecord.drawnPositions;
		fRecord.drawnPositions = fRecord.nextPositions;
		fRecord.drawnCount = fRecord.nextCount;
		delete fRecord.transformed;
		fRecord.transformed = fNext.transformed;
		fRecord.nextPositions = fNext.positions;
		fRecord.nextCount = fNext.transformed->CountPoints();
	}

	// The serial step 3 without its retirement, for the part benchmark:
	// the positions drawn last stay as they are.
	void Reproject()
	{
		BPoint* drawn = fRecord.drawnPositions;
		const uint32 drawnCount = fRecord.drawnCount;
		fRecord.drawnPositions = nullptr;
		Prepare();
		delete[] fRecord.drawnPositions;
		fRecord.drawnPositions = drawn;
		fRecord.drawnCount = drawnCount;
	}

private:
	struct Next {
		VTPoints* transformed;
		BPoint* positions;
		VTMatrix matrix;
		thread_id helper;
	};

	static int32 Project(void* data)
	{
		Next* next = static_cast<Next*>(data);
		next->transformed->Transform(next->matrix);
		next->transformed->Project(-1000.0f, next->positions);
		return 0;
	}

	Next fNext = {};
	Draw3D fRecord;
	BBitmap fBitmap;
	clipping_rect fClip;
	VTPoints* fSet = nullptr;
	float fAngleX = 0.0f;
	float fAngleY = 0.0f;
};

void Report(benchmark::State& state)
{
	state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_ViewFrame(benchmark::State& state)
{
	Screen screen;
	Frames frames(unsigned(state.range(0)));
	const bool helper = state.range(1) != 0 && state.range(0) >= 200000;
	for (auto _ : state) {
		frames.Start(helper);
		frames.Draw();
		frames.Copy(screen);
		frames.Finish();
		benchmark::ClobberMemory();
	}
	Report(state);
}
// helper:1 is the drawing thread's frame, which has a helper thread turn
// and project sets of 200,000 points or more; helper:0 does that work on
// the drawing thread itself.
BENCHMARK(BM_ViewFrame)
    ->ArgNames({"points", "helper"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The parts of a frame. The rasterizer's part prepares each next frame
// outside the timing, so that it erases the dots of the one before as in
// the steady state.
void BM_ViewFrameDraw(benchmark::State& state)
{
	Frames frames(unsigned(state.range(0)));
	const bool clear = state.range(1) != 0;
	for (auto _ : state) {
		frames.Draw(clear);
		benchmark::ClobberMemory();
		state.PauseTiming();
		frames.Prepare();
		state.ResumeTiming();
	}
	Report(state);
}
BENCHMARK(BM_ViewFrameDraw)
    ->ArgNames({"points", "clear"})
    ->ArgsProduct({{20000, 100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ViewFrameCopy(benchmark::State& state)
{
	Screen screen;
	Frames frames(unsigned(state.range(0)));
	for (auto _ : state)
		frames.Copy(screen);
	Report(state);
}
BENCHMARK(BM_ViewFrameCopy)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ViewFramePrepare(benchmark::State& state)
{
	Frames frames(unsigned(state.range(0)));
	for (auto _ : state) {
		frames.Reproject();
		benchmark::ClobberMemory();
	}
	Report(state);
}
BENCHMARK(BM_ViewFramePrepare)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace
