// A window: a looper with its own thread, and a frame on the screen.
//
// A window is a model object: it owns its state (frame, title, type,
// flags, hidden, its views), and its getters read that state without
// waiting for anything. Where a display server runs, the window has a peer
// there that follows the model; without one the model is all there is, and
// a window behaves like any looper with a frame. What the user does to the
// peer (clicks, keys, moving, resizing, the close button) comes back as
// messages in the window's queue, handled on the window's thread.
//
// The views of a window hang below a top view that covers the window's
// bounds; AddChild() and the other view calls of the window act on it.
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
#include <Messenger.h>
#include <Rect.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class BButton;
class BView;
class BWindow;

namespace BPrivate {
class WindowPeer;
// The peer of a window, for the kit's own code (test drivers).
WindowPeer* PeerOf(const BWindow* window);
} // namespace BPrivate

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

	// Handles the window's input messages (mouse, keys, moves, resizes)
	// and passes the rest on as a looper does.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	// Hooks, on the window's thread: the user (or the program) moved or
	// resized the window; it became the active window or stopped being it.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);

	// The window's views; see BView::AddChild.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* CurrentFocus() const;

	// The window's default button, which Enter clicks unless the focus is
	// in a text control (Enter commits the text there); see
	// BButton::MakeDefault. Null takes the part from the button that has
	// it.
	void SetDefaultButton(BButton* button);
	BButton* DefaultButton() const;

	// Sync() waits until the display has taken every change made so far;
	// Flush() only hands them on.
	void Sync() const;
	void Flush() const;

	void Activate(bool active = true);
	bool IsActive() const;
	// The smallest and largest frame the user may resize the window to
	// (Width() and Height() values).
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight,
	    float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight,
	    float* maxHeight) const;

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint point);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);

	// How many pixels of the screen one unit of the window's coordinates
	// spans: 1, except on a high-density screen (2 at twice the density).
	// A bitmap drawn that many times larger than its destination shows at
	// the screen's own pixels. From any thread; a change of screen is also
	// told to a direct window as B_DIRECT_MODIFY.
	float PixelScale() const;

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

protected:
	// The window's peer, null while there is no display. Valid as long as
	// the window exists; only the display server may use it.
	BPrivate::WindowPeer* _Peer() const { return fPeer; }
	// Runs `change` on the display server with the peer, if there is one.
	void _PostToPeer(std::function<void(BPrivate::WindowPeer*)> change) const;

private:
	friend class BView;
	friend BPrivate::WindowPeer* BPrivate::PeerOf(const BWindow* window);

	// The peer reported a new place or size: the model takes it.
	void _FrameChanged(const BPoint* where, const float* width,
	    const float* height);
	// Clicks the default button for a key press that is Enter; false when
	// the key goes on to the focus view.
	bool _ClickDefaultButton(BMessage* keyDown, BView* focus);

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
	bool fActive;
	float fMinWidth, fMaxWidth, fMinHeight, fMaxHeight;
	BView* fTopView;
	BView* fFocus;
	BPrivate::WindowPeer* fPeer;
	// Written by the peer on the display server.
	std::shared_ptr<std::atomic<float>> fPixelScale;
};

namespace BPrivate {

// Called on the thread that shows a window for the first time, just after
// the window's own thread started, with a messenger made before: from then
// on the window may be gone at any moment, and only the messenger may be
// used. Tests make windows go away at that moment with it.
typedef std::function<void(const BMessenger& window)> WindowStartHandler;

// Installs the handler, or removes it when given an empty one, and
// returns the one installed before.
WindowStartHandler SetWindowStartHandler(WindowStartHandler handler);

} // namespace BPrivate

#endif
