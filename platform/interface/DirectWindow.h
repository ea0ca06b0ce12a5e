// A window told when it may draw into itself.
//
// DirectConnected() is called on the display server's thread: with
// B_DIRECT_START when the window appears on screen, with B_DIRECT_MODIFY
// after it moved or changed size (once the window's own views have taken
// the new frame), and with B_DIRECT_STOP when it is hidden or goes away.
// The call must not wait for the window's lock. The pixel format is always
// B_RGB32 here: the window never writes to the screen itself, it copies
// finished pictures into a view (BView::DrawBitmap).
//
// A subclass that draws from a thread of its own should hide the window
// and Sync() in its destructor before it frees what DirectConnected()
// uses; no call comes once Hide() has returned and Sync() has waited.
#ifndef _DIRECT_WINDOW_H
#define _DIRECT_WINDOW_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <Window.h>

enum direct_buffer_state {
	B_DIRECT_MODE_MASK = 15,
	B_DIRECT_START = 0,
	B_DIRECT_STOP = 1,
	B_DIRECT_MODIFY = 2,
	B_CLIPPING_MODIFIED = 16,
	B_BUFFER_RESIZED = 32,
	B_BUFFER_MOVED = 64,
	B_BUFFER_RESET = 128,
};

enum direct_driver_state {
	B_DRIVER_CHANGED = 0x0001,
	B_MODE_CHANGED = 0x0002,
};

// What the window is told. There is no frame buffer to write to, so `bits`
// is null; `window_bounds` is the content area on screen, and the clip list
// holds that one rectangle.
typedef struct {
	direct_buffer_state buffer_state;
	direct_driver_state driver_state;
	void* bits;
	void* pci_bits;
	int32 bytes_per_row;
	uint32 bits_per_pixel;
	color_space pixel_format;
	uint32 layout;
	uint32 orientation;
	uint32 _reserved[9];
	uint32 _dd_type_;
	uint32 _dd_token_;
	uint32 clip_list_count;
	clipping_rect window_bounds;
	clipping_rect clip_bounds;
	clipping_rect clip_list[1];
} direct_buffer_info;

class BDirectWindow : public BWindow {
public:
	BDirectWindow(BRect frame, const char* title, window_type type,
	    uint32 flags, uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BDirectWindow();

	virtual void DirectConnected(direct_buffer_info* info);

	// Direct access is always offered; full-screen mode is not.
	static bool SupportsWindowMode(uint32 screen = 0);
	status_t GetClippingRegion(BRect* region, BPoint* origin = nullptr) const;
	status_t SetFullScreen(bool enable);
	bool IsFullScreen() const { return false; }
};

#endif
