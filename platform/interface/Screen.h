// The screen a window is on.
//
// There is one screen, B_MAIN_SCREEN_ID. Its pixel format is B_RGB32 (the
// toolkit draws into windows, never into a frame buffer); its colour map is
// the default palette with the index map that 8-bit drawing uses.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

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

#endif
