// Opens the 3D window on a real X display, hands it 1,200 points and
// reports what the display shows, for scripts/check-window:
//
//   status: <the status line's text as the display shows it>
//   picture: <left> <top> <right> <bottom>   (the picture area on screen)
//   ready
//
// It then keeps the window up until its standard input ends, so that the
// script can take a screenshot, and exits 0. Any failure on the way is
// reported on standard error with exit code 1.
#include "ViewWindow.h"

#include <Autolock.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <VTPoints.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace driver = BPrivate::TestDriver;

namespace {

const unsigned int s_count = 1200;
// Points at the origin: whatever the angles, the picture's centre is lit.
const unsigned int s_atCentre = 100;
const bigtime_t s_patience = 20000000;

// A coloured sphere, with a few points at its centre.
VTPoints* MakeSet()
{
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	const float golden = 2.39996323f;
	for (unsigned int i = 0; i < s_count; i++) {
		if (i < s_atCentre) {
			coords.insert(coords.end(), {0.0f, 0.0f, 0.0f});
			colors.push_back(make_color(255, 255, 255));
			continue;
		}
		const unsigned int j = i - s_atCentre;
		const float y
		    = 1.0f - 2.0f * float(j) / float(s_count - s_atCentre - 1);
		const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
		const float a = golden * float(j);
		coords.insert(coords.end(), {r * std::cos(a), y, r * std::sin(a)});
		colors.push_back(make_color(
		    uint8(128 + 127 * y), uint8(255 * r), uint8(128 - 127 * y)));
	}
	return new VTPoints(s_count, coords.data(), colors.data());
}

// The view of the window that is not the status line: the picture.
BView* FindPicture(ViewWindow* window, BStringView** status)
{
	BAutolock lock(window);
	BView* picture = nullptr;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* child = window->ChildAt(i);
		if (BStringView* text = dynamic_cast<BStringView*>(child))
			*status = text;
		else
			picture = child;
	}
	return picture;
}

bool Lit(rgb_color c)
{
	return c.red != 0 || c.green != 0 || c.blue != 0;
}

int Fail(const char* what)
{
	std::fprintf(stderr, "ViewWindowScreenCheck: %s\n", what);
	return 1;
}

} // namespace

int main()
{
	ViewWindow* window = new ViewWindow(BRect(100, 100, 499, 399));
	BStringView* status = nullptr;
	BView* picture = FindPicture(window, &status);
	if (picture == nullptr || status == nullptr)
		return Fail("the window has no picture or no status line");
	window->NewPoints(MakeSet());

	// Drawn: the picture's centre shows the dots at the origin.
	BRect area;
	{
		BAutolock lock(window);
		area = picture->Frame();
	}
	const BPoint centre(
	    std::floor(area.Width() * 0.5f), std::floor(area.Height() * 0.5f));
	bool drawn = false;
	for (bigtime_t start = system_time(); system_time() - start < s_patience;
	     snooze(20000)) {
		driver::WaitIdle(window);
		rgb_color c;
		if (driver::PixelAt(window, centre, &c) == B_OK && Lit(c)) {
			drawn = true;
			break;
		}
	}
	if (!drawn)
		return Fail("the picture stayed black");

	std::string shown;
	if (driver::PeerLabel(status, &shown) != B_OK)
		return Fail("the status line cannot be read from the display");
	const BRect frame = driver::PeerFrame(window);
	std::printf("status: %s\n", shown.c_str());
	std::printf("picture: %d %d %d %d\n", int(frame.left + area.left),
	    int(frame.top + area.top), int(frame.left + area.right),
	    int(frame.top + area.bottom));
	std::printf("ready\n");
	std::fflush(stdout);

	// The script takes its screenshot, then closes our input.
	while (std::getchar() != EOF) {
	}
	window->Lock();
	window->Quit();
	return 0;
}
