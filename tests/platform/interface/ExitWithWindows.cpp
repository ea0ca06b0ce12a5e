// A program that ends while the display still shows its windows, for
// tests/support/run-repeatedly. It shows a window and ends in one of these
// ways (the first argument):
//
//   open    returns from main with the window still open
//   quit    quits the window, then returns from main
//   paint   returns from main while another thread keeps drawing into the
//           window and a second window is being made
//   exit    calls exit() from main while the window is drawn into
//   app     returns from main after its application object has gone
//
// Whatever the order, the program must end at once, with status 0, and
// without a report from the sanitizers.
#include <Application.h>
#include <Bitmap.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<bool> s_stop{false};

BWindow* ShowWindow(BRect frame, BView** picture)
{
	BWindow* window = new BWindow(frame, "Exit check", B_TITLED_WINDOW, 0);
	BView* view = new BView(window->Bounds(), "picture", B_FOLLOW_ALL_SIDES,
	    B_WILL_DRAW);
	window->AddChild(view);
	window->Show();
	if (picture != nullptr)
		*picture = view;
	return window;
}

// Draws into the window as fast as it can, as the 3D window's drawing
// thread does, until the process ends under it.
int32 Painter(void* data)
{
	BView* view = static_cast<BView*>(data);
	BWindow* window = view->Window();
	BBitmap bitmap(BRect(0, 0, 99, 99), B_RGB32);
	for (uint8 shade = 0; !s_stop.load(); shade++) {
		std::memset(bitmap.Bits(), shade, bitmap.BitsLength());
		if (!window->LockWithTimeout(50000))
			continue;
		view->DrawBitmap(&bitmap, BPoint(0, 0));
		window->Unlock();
	}
	return 0;
}

void StartPainter(BView* view)
{
	thread_id painter = spawn_thread(Painter, "painter", B_NORMAL_PRIORITY,
	    view);
	resume_thread(painter);
	// Let it reach the display a few times.
	snooze(20000);
}

} // namespace

int main(int argc, char** argv)
{
	const char* mode = argc > 1 ? argv[1] : "open";
	BView* picture = nullptr;
	if (std::strcmp(mode, "open") == 0) {
		ShowWindow(BRect(50, 50, 249, 199), &picture);
		snooze(10000);
		return 0;
	}
	if (std::strcmp(mode, "quit") == 0) {
		BWindow* window = ShowWindow(BRect(50, 50, 249, 199), &picture);
		snooze(10000);
		window->Lock();
		window->Quit();
		return 0;
	}
	if (std::strcmp(mode, "paint") == 0) {
		ShowWindow(BRect(50, 50, 249, 199), &picture);
		StartPainter(picture);
		ShowWindow(BRect(300, 50, 449, 199), nullptr);
		return 0;
	}
	if (std::strcmp(mode, "exit") == 0) {
		ShowWindow(BRect(50, 50, 249, 199), &picture);
		StartPainter(picture);
		std::exit(0);
	}
	if (std::strcmp(mode, "app") == 0) {
		BApplication* application
		    = new BApplication("application/x-vnd.vantrel-exit-check");
		ShowWindow(BRect(50, 50, 249, 199), &picture);
		StartPainter(picture);
		delete application;
		return 0;
	}
	std::fprintf(stderr, "ExitWithWindows: unknown mode '%s'\n", mode);
	return 2;
}
