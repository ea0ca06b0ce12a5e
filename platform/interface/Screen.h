// The screen a window is on.
//
// There is one screen, B_MAIN_SCREEN_ID. Its pixel format is B_RGB32 (the
// toolkit draws into windows, never into a frame buffer); its colour map is
// the default palette with the index map that 8-bit drawing uses.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

#include <vector>

class BWindow;

struct screen_id {
	int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

class BScreen {
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid() const { return fValid; }
	status_t SetToNext();

	// The screen in its own coordinates: (0, 0) is the top-left pixel. A
	// typical 1024 by 768 screen when there is no display.
	BRect Frame() const;
	color_space ColorSpace() const;
	// The palette of 8-bit modes; owned by the screen object.
	const color_map* ColorMap() const;
	uint8 IndexForColor(rgb_color color) const;
	uint8 IndexForColor(uint8 red, uint8 green, uint8 blue,
	    uint8 alpha = 255) const;
	rgb_color ColorForIndex(uint8 index) const;
	screen_id ID() const { return B_MAIN_SCREEN_ID; }
	status_t WaitForRetrace(bigtime_t timeout = -1 /* B_INFINITE_TIMEOUT */);

private:
	BScreen(const BScreen&) = delete;
	BScreen& operator=(const BScreen&) = delete;

	bool fValid;
};

namespace BPrivate {

// The usable areas of the screens (without the desktop's panels), in
// screen coordinates, the main screen first; the main screen's frame
// when there is no display.
std::vector<BRect> ScreenAreas();

// Where a window whose content has `frame` can be reached: the frame as it
// is when it lies on one of `areas` with room above it for a title bar;
// otherwise the frame moved onto the area it overlaps most (or the first),
// and shrunk only as far as it does not fit there. For frames remembered
// from another time, when the screens may have changed.
BRect ReachableFrame(BRect frame, const std::vector<BRect>& areas);

} // namespace BPrivate

#endif
