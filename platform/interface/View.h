// A view: a rectangle that draws, in a tree of views.
//
// A view's frame is a rectangle in its parent's coordinates (or in its
// bitmap's, for a view at the top of a bitmap); its own coordinates start
// at (0, 0) at the frame's top-left corner, which Bounds() shows. Children
// draw only inside their parents. A view belongs to at most one parent and
// deletes its children when it goes.
//
// A view is a handler. Attached to a window (BWindow::AddChild, or a child
// of a view that is), it joins the window's looper, gets its hooks called
// on the window's thread, and has a peer on the display server that shows
// it; every call that changes a view in a window needs the window locked.
// The view is the model: its getters read its own state and never wait for
// the server, and changes are passed on to the peer.
//
// Attached to a bitmap that accepts views (BBitmap::AddChild), directly or
// through its parents, a view draws into the bitmap at once, on the
// calling thread. Drawing calls of a view attached to nothing do nothing.
#ifndef _VIEW_H
#define _VIEW_H

#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BBitmap;
class BMessage;
class BView;
class BWindow;

namespace BPrivate {
class Canvas;
class ViewPeer;
// The peer of a view in a window, for the kit's own code (test drivers);
// valid while the caller holds the window's lock.
ViewPeer* PeerOf(const BView* view);
} // namespace BPrivate

// How a view follows its parent's resizing: each edge of the frame keeps
// its distance to one edge (or the centre) of the parent.
#define _VIEW_TOP_ 1UL
#define _VIEW_LEFT_ 2UL
#define _VIEW_BOTTOM_ 3UL
#define _VIEW_RIGHT_ 4UL
#define _VIEW_CENTER_ 5UL
#define _rule_(l, t, r, b) (((l) << 12) | ((t) << 8) | ((r) << 4) | (b))

enum {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES
	= _rule_(_VIEW_LEFT_, _VIEW_TOP_, _VIEW_RIGHT_, _VIEW_BOTTOM_),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
	B_FOLLOW_LEFT = _rule_(_VIEW_LEFT_, 0, _VIEW_LEFT_, 0),
	B_FOLLOW_RIGHT = _rule_(_VIEW_RIGHT_, 0, _VIEW_RIGHT_, 0),
	B_FOLLOW_LEFT_RIGHT = _rule_(_VIEW_LEFT_, 0, _VIEW_RIGHT_, 0),
	B_FOLLOW_H_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
	B_FOLLOW_TOP = _rule_(0, _VIEW_TOP_, 0, _VIEW_TOP_),
	B_FOLLOW_BOTTOM = _rule_(0, _VIEW_BOTTOM_, 0, _VIEW_BOTTOM_),
	B_FOLLOW_TOP_BOTTOM = _rule_(0, _VIEW_TOP_, 0, _VIEW_BOTTOM_),
	B_FOLLOW_V_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
};

// What a view asks of the system.
enum {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
	B_WILL_DRAW = 0x20000000UL,
	B_PULSE_NEEDED = 0x10000000UL,
	B_NAVIGABLE_JUMP = 0x08000000UL,
	B_FRAME_EVENTS = 0x04000000UL,
	B_NAVIGABLE = 0x02000000UL,
	B_SUBPIXEL_PRECISE = 0x01000000UL,
	B_DRAW_ON_CHILDREN = 0x00800000UL,
	B_INPUT_METHOD_AWARE = 0x00400000UL,
};

// SetViewBitmap options.
enum {
	B_TILE_BITMAP_X = 0x00000001,
	B_TILE_BITMAP_Y = 0x00000002,
	B_TILE_BITMAP = 0x00000003,
};

class BView : public BHandler {
public:
	// A null name leaves the view unnamed.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();

	// Hooks, called on the window's thread with the window locked.
	// AttachedToWindow() and DetachedFromWindow() are also called when the
	// view joins or leaves a bitmap. AllAttached() and AllDetached() follow
	// once the whole subtree is done.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void MessageReceived(BMessage* message);
	// `where` is in this view's coordinates.
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit,
	    const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	// With B_FRAME_EVENTS: the view's frame moved or changed size.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	// With B_WILL_DRAW, after Invalidate(): the view may draw the area.
	virtual void Draw(BRect updateRect);
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	// A child that already has a parent or a bitmap, this view itself and
	// its own parents are refused. `before` must be a child, or the new
	// child goes last.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	// Takes the view out of its parent, window or bitmap.
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	// The parent view; null for a view at the top of a window or bitmap.
	BView* Parent() const;
	// This view or the first of its descendants with the name.
	BView* FindView(const char* name) const;
	BWindow* Window() const { return fWindow; }

	// Name() and SetName() are the handler's: null for an unnamed view.

	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);
	// The size the view would like (Width() and Height() of its frame, so
	// one less than the pixels). A plain view likes its current size;
	// controls measure their labels.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// Between parent and view coordinates, and between view and screen
	// coordinates (for a view in a window).
	BPoint ConvertToParent(BPoint point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	BPoint ConvertToScreen(BPoint point) const;
	BPoint ConvertFromScreen(BPoint point) const;

	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode);
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags);

	// Shows and hides nest, as for windows; a hidden view hides its children.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	// The colour the view is filled with before it is drawn.
	// B_TRANSPARENT_32_BIT (B_TRANSPARENT_COLOR) leaves the view unerased,
	// for a view whose owner draws every pixel itself.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetViewColor(make_color(red, green, blue, alpha));
	}
	rgb_color ViewColor() const { return fViewColor; }
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetHighColor(make_color(red, green, blue, alpha));
	}
	rgb_color HighColor() const { return fHighColor; }
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
	{
		SetLowColor(make_color(red, green, blue, alpha));
	}
	rgb_color LowColor() const { return fLowColor; }

	// A picture shown behind the view's drawing: the `source` part of the
	// bitmap (bitmap coordinates) scaled onto `destination` (view
	// coordinates), tiled with B_TILE_BITMAP. The bitmap's pixels are
	// copied, so the caller may delete it afterwards. `followFlags` are
	// kept; the picture stays where it was put.
	void SetViewBitmap(const BBitmap* bitmap, BRect source, BRect destination,
	    uint32 followFlags = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 options = B_TILE_BITMAP);
	void SetViewBitmap(const BBitmap* bitmap,
	    uint32 followFlags = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 options = B_TILE_BITMAP);
	void ClearViewBitmap();

	// Asks for the view to be shown again: the peer repaints, and a view
	// with B_WILL_DRAW gets Draw() on the window's thread.
	void Invalidate(BRect rect);
	void Invalidate();

	// With B_POINTER_EVENTS the view keeps getting mouse events while a
	// button is held, wherever the pointer goes. Meant for MouseDown();
	// the mask ends with the button's release.
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask() const { return fEventMask; }

	// Locks what the view is attached to; false when that is nothing.
	bool LockLooper();
	void UnlockLooper();

	// Draws the `source` part of the bitmap (in the bitmap's coordinates)
	// scaled smoothly onto `destination` (in this view's coordinates),
	// converted to the target's colour space. Both rectangles have
	// inclusive edges, so (0, 0, 99, 49) covers 100 by 50 pixels. The
	// pixels are copied as they are, alpha included where the target has
	// one. A source part outside the bitmap is left out together with the
	// matching part of the destination.
	//
	// In a window the pixels go to the view's picture on the display
	// server, which shows them at its next repaint; any thread holding the
	// window's lock may draw. An unscaled B_RGB32 bitmap is a plain copy.
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	// The whole bitmap scaled onto the destination.
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	// The whole bitmap unscaled, its top-left pixel at `where`.
	void DrawBitmap(const BBitmap* bitmap, BPoint where);

	// Flush() hands pending changes to the display; Sync() also waits
	// until the display has taken them.
	void Sync() const;
	void Flush() const;

protected:
	// For the interface kit's own views. Builds the peer that shows this
	// view, called with the window locked when the view joins a shown or
	// hidden window; the peer is then the display server's. Subclasses
	// return their own kind of peer, made from a copy of their state (the
	// peer must not read the model later: it lives on another thread).
	virtual BPrivate::ViewPeer* _CreatePeer();
	// The view's peer, or null while the view is not in a window. Valid as
	// long as the caller holds the window's lock.
	BPrivate::ViewPeer* _Peer() const { return fPeer; }
	// Runs `change` on the display server with the view's peer, if there is
	// one. The change must capture values, not the view.
	void _PostToPeer(std::function<void(BPrivate::ViewPeer*)> change) const;

private:
	friend class BBitmap;
	friend class BWindow;
	friend BPrivate::ViewPeer* BPrivate::PeerOf(const BView* view);

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	bool _IsAncestorOf(const BView* view) const;
	// Attaches the subtree to a bitmap, or detaches it for null, calling
	// the hooks on the way.
	void _SetBitmap(BBitmap* bitmap);
	// Attaches the subtree to a window, or detaches it for null: handlers,
	// peers and hooks.
	void _SetWindow(BWindow* window);
	void _JoinWindow(BWindow* window);
	void _CreatePeers();
	void _DeletePeers();
	void _CallAttached();
	void _CallDetached();
	// The parent (or window) changed size by (dx, dy): applies the
	// resizing mode, then passes the change on to the children.
	void _ParentResized(float dx, float dy);
	void _SetFrame(BRect frame);
	// Handles the window's private messages for this view.
	bool _HandleEvent(BMessage* message);
	// DrawBitmap for a view in a window: into the picture its peer shows.
	void _DrawToCanvas(const BBitmap* bitmap, BRect source, BRect destination);
	// The part of the target this view may draw on, in the target's
	// pixels, and the target position of this view's origin. False when
	// nothing of the view shows.
	bool _TargetArea(BRect* visible, BPoint* origin) const;

	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	std::vector<BView*> fChildren;
	BBitmap* fBitmap;
	BWindow* fWindow;
	BPrivate::ViewPeer* fPeer;
	std::shared_ptr<BPrivate::Canvas> fCanvas;
	int32 fShowLevel; // > 0 hidden
	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	uint32 fEventMask;
	bool fIsTopView;
};

#endif
