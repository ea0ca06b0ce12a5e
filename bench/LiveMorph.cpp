// The toolkit live with two large objects, as a user drives it: both files
// are chosen for the slots, the 3D window opens, and then the slider is
// dragged across its range one move every 10 ms (a hand moves the mouse
// about that often) and the cloud is turned with the mouse. It prints the
// frame rate of the 3D window while it spins, while the slider moves and
// while the cloud turns, in a picture of 1024 x 768 pixels; how many of the
// moves were shown; and how long after the last move the 3D window showed
// its position.
//
//   LiveMorph FILE1 FILE2 [MOVES]
//   LiveMorph --points N [MOVES]
//
// The second form writes a sphere and a torus of N points each as text
// point files in a temporary folder first, and removes them after.
//
// Run it on a real display (DISPLAY set, e.g. under Xvfb) or off-screen
// (QT_QPA_PLATFORM=offscreen).
#include "Mainwin.h"
#include "VTLTApp.h"
#include "VTTextObject.h"
#include "ViewWindow.h"

#include <Autolock.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Slider.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <VTPoints.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The windows' private state, for this tool only.
struct MainWinTester {
	static BSlider* Slider(MainWin* w)
	{
		BAutolock lock(w);
		return w->fSlider;
	}
	static ViewWindow* View(MainWin* w)
	{
		BAutolock lock(w);
		return w->fViewWindow;
	}
};

struct ViewWindowTester {
	static uint64 Frames(ViewWindow* w) { return w->fFramesShown.load(); }
	static uint64 Sets(ViewWindow* w)
	{
		BAutolock lock(w->fPointsLock);
		return w->fCurrentSerial;
	}
	static BView* View(ViewWindow* w) { return w->fView; }
};

namespace driver = BPrivate::TestDriver;

namespace {

// `count` points on a sphere (or a torus), coloured by where they lie,
// written as a text point file.
bool WriteShape(const std::string& path, unsigned int count, bool torus)
{
	std::mt19937 random(torus ? 2 : 1);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	coords.reserve(3 * size_t(count));
	colors.reserve(count);
	for (unsigned int i = 0; i < count; i++) {
		const float a = 6.2831855f * unit(random);
		const float b = 6.2831855f * unit(random);
		float x, y, z;
		if (torus) {
			const float r = 0.65f + 0.3f * std::cos(b);
			x = r * std::cos(a);
			y = r * std::sin(a);
			z = 0.3f * std::sin(b);
		} else {
			const float c = 2.0f * unit(random) - 1.0f;
			const float s = std::sqrt(1.0f - c * c);
			x = 0.8f * s * std::cos(a);
			y = 0.8f * s * std::sin(a);
			z = 0.8f * c;
		}
		coords.insert(coords.end(), {x, y, z});
		colors.push_back(make_color(uint8(127.5f * (x + 1.0f)),
		    uint8(127.5f * (y + 1.0f)), uint8(127.5f * (z + 1.0f))));
	}
	const VTPoints points(count, coords.data(), colors.data());
	return WriteTextPointFile(path.c_str(), points) == B_OK;
}

double FramesPerSecond(ViewWindow* view, bigtime_t duration)
{
	const uint64 before = ViewWindowTester::Frames(view);
	const bigtime_t start = system_time();
	snooze(duration);
	const uint64 frames = ViewWindowTester::Frames(view) - before;
	return double(frames) * 1e6 / double(system_time() - start);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 3) {
		std::fprintf(stderr, "usage: LiveMorph FILE1 FILE2 [MOVES]\n"
		                     "       LiveMorph --points N [MOVES]\n");
		return 2;
	}
	const int32 moves = argc > 3 ? std::atoi(argv[3]) : 200;
	std::string files[2] = {argv[1], argv[2]};
	std::filesystem::path folder;
	if (std::strcmp(argv[1], "--points") == 0) {
		const long count = std::atol(argv[2]);
		if (count <= 0) {
			std::fprintf(stderr, "LiveMorph: no points to write\n");
			return 2;
		}
		folder = std::filesystem::temp_directory_path()
		         / ("live-morph-" + std::to_string(getpid()));
		std::filesystem::create_directory(folder);
		files[0] = folder / "sphere.txt";
		files[1] = folder / "torus.txt";
		for (int i = 0; i < 2; i++) {
			if (!WriteShape(files[i], (unsigned int)count, i == 1)) {
				std::fprintf(
				    stderr, "LiveMorph: cannot write %s\n", files[i].c_str());
				std::filesystem::remove_all(folder);
				return 1;
			}
		}
	}

	std::atomic<VTLTApp*> app{nullptr};
	std::thread runner([&] {
		VTLTApp a;
		app = &a;
		a.Run();
		app = nullptr;
	});
	while (app.load() == nullptr || app.load()->CountWindows() < 1)
		snooze(10000);
	MainWin* main = static_cast<MainWin*>(app.load()->WindowAt(0));
	driver::WaitIdle(main);

	for (int32 slot : {1, 2}) {
		BMessage chosen(kMsgFileChosen);
		chosen.AddInt16("Number", int16(slot));
		entry_ref ref;
		BEntry(files[slot - 1].c_str()).GetRef(&ref);
		chosen.AddRef("refs", &ref);
		const bigtime_t start = system_time();
		BMessenger(main).SendMessage(&chosen);
		driver::WaitIdle(main, 120000000);
		std::printf("slot %d loaded in %.0f ms\n", int(slot),
		    double(system_time() - start) / 1000.0);
	}
	BMessenger(main).SendMessage(kMsgOpen3D);
	ViewWindow* view = nullptr;
	while ((view = MainWinTester::View(main)) == nullptr)
		snooze(10000);
	// A picture of 1024 x 768 pixels, the status line below it.
	if (view->Lock()) {
		view->MoveTo(320, 40);
		view->ResizeTo(1023, 767 + 14);
		view->Unlock();
	}
	snooze(200000);
	while (ViewWindowTester::Frames(view) < 5)
		snooze(10000);
	driver::WaitIdle(main, 60000000);
	std::printf(
	    "spinning: %.1f frames a second\n", FramesPerSecond(view, 3000000));

	// The slider, one move every 10 ms from one end to the other.
	BSlider* slider = MainWinTester::Slider(main);
	const uint64 setsBefore = ViewWindowTester::Sets(view);
	const uint64 framesBefore = ViewWindowTester::Frames(view);
	const bigtime_t start = system_time();
	{
		driver::SliderHand hand(slider);
		if (hand.InitCheck() != B_OK) {
			std::fprintf(stderr, "LiveMorph: the slider cannot be moved\n");
			return 1;
		}
		for (int32 i = 1; i <= moves; i++) {
			hand.Move(int32(int64(1000) * i / moves));
			snooze(10000);
		}
	}
	const bigtime_t dragged = system_time();
	// The last move is shown once the main window is idle and a frame has
	// been drawn from the set it handed over.
	driver::WaitIdle(main, 60000000);
	const uint64 frameAfter = ViewWindowTester::Frames(view) + 1;
	while (ViewWindowTester::Frames(view) <= frameAfter)
		snooze(1000);
	const bigtime_t shown = system_time();
	std::printf("slider: %d moves in %.0f ms, %llu shown, %.1f frames a "
	            "second; the last move on screen %.0f ms after it\n",
	    int(moves), double(dragged - start) / 1000.0,
	    (unsigned long long)(ViewWindowTester::Sets(view) - setsBefore),
	    double(ViewWindowTester::Frames(view) - framesBefore) * 1e6
	        / double(shown - start),
	    double(shown - dragged) / 1000.0);

	// Turning the cloud with the mouse, one move every 10 ms.
	BView* picture = ViewWindowTester::View(view);
	driver::MouseDown(picture, BPoint(100, 100));
	const uint64 turnFrames = ViewWindowTester::Frames(view);
	const bigtime_t turnStart = system_time();
	for (int32 i = 0; i < 300; i++) {
		driver::MouseMove(picture, BPoint(100 + (i % 100), 100 + (i % 50)));
		snooze(10000);
	}
	std::printf("turning: %.1f frames a second\n",
	    double(ViewWindowTester::Frames(view) - turnFrames) * 1e6
	        / double(system_time() - turnStart));
	driver::MouseUp(picture, BPoint(150, 120));
	if (const char* shot = std::getenv("LIVE_MORPH_PAUSE"))
		snooze(bigtime_t(std::atoi(shot)) * 1000000);

	BMessenger(main).SendMessage(B_QUIT_REQUESTED);
	runner.join();
	if (!folder.empty())
		std::filesystem::remove_all(folder);
	return 0;
}
