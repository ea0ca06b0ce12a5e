// A window: a looper with its own thread, and a frame on the screen.
//
// A window is a model object: it owns its state (frame, title, type,
// flags, hidden), and its getters read that state without waiting for
// anything. The display server that puts the window on screen follows the
// model; until a display exists the model is all there is, and a window
// behaves like any looper with a frame.
//
// Frame() is the content area in screen coordinates, with the inclusive
// right and bottom of all rectangles here: ResizeTo(399, 299) makes a
// window 400 by 300 pixels, and Bounds() is (0, 0, 399, 299). The window's
// thread starts at the first Show(); a window that is never shown is
// deleted by Quit() at once.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <Locker.h>
#include <Looper.h>
#include <Rect.h>

#include <string>

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

// Window flags.
enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow();

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint point);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);

	const char* Title() const;
	void SetTitle(const char* title);
	window_type Type() const;
	uint32 Flags() const;
	uint32 Workspaces() const;

	// The first Show() starts the window's thread. Shows and hides nest:
	// a window hidden twice needs two Show() calls to appear again.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

private:
	BWindow(const BWindow&) = delete;
	BWindow& operator=(const BWindow&) = delete;

	// Guarded by the window's lock for writers; the getters may be called
	// without it, so the values are read under a small lock of their own.
	mutable BLocker fStateLock;
	BRect fFrame;
	std::string fTitle;
	window_type fType;
	uint32 fFlags;
	uint32 fWorkspaces;
	int32 fShowLevel;  // > 0 hidden
	bool fStarted;
};

#endif
