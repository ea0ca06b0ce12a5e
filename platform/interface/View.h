// A view: a rectangle that draws, in a tree of views.
//
// A view's frame is a rectangle in its parent's coordinates (or in its
// bitmap's, for a view at the top of a bitmap); its own coordinates start
// at (0, 0) at the frame's top-left corner, which Bounds() shows. Children
// draw only inside their parents. A view belongs to at most one parent and
// deletes its children when it goes.
//
// For now a view draws only when it is attached to a bitmap that accepts
// views (BBitmap::AddChild), directly or through its parents; drawing calls
// of a view that is attached to nothing do nothing. Drawing happens at once
// on the calling thread, so Sync() and Flush() have nothing to wait for.
// Window() is null until views live in windows.
#ifndef _VIEW_H
#define _VIEW_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class BBitmap;
class BWindow; // the window a view lives in; none yet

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

class BView {
public:
	// A null name leaves the view unnamed.
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	virtual ~BView();

	// Called when the view (or a parent) becomes attached to a target it
	// draws into, and when it leaves it.
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();

	// A child that already has a parent or a bitmap, this view itself and
	// its own parents are refused. `before` must be a child, or the new
	// child goes last.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	// Takes the view out of its parent or bitmap.
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* Parent() const { return fParent; }
	// This view or the first of its descendants with the name.
	BView* FindView(const char* name) const;
	BWindow* Window() const;

	// Null for an unnamed view.
	const char* Name() const;
	void SetName(const char* name);

	BRect Frame() const { return fFrame; }
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y) { MoveTo(BPoint(x, y)); }
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dx, float dy);

	uint32 ResizingMode() const { return fResizingMode; }
	void SetResizingMode(uint32 mode) { fResizingMode = mode; }
	uint32 Flags() const { return fFlags; }
	void SetFlags(uint32 flags) { fFlags = flags; }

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
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	// The whole bitmap scaled onto the destination.
	void DrawBitmap(const BBitmap* bitmap, BRect destination);
	// The whole bitmap unscaled, its top-left pixel at `where`.
	void DrawBitmap(const BBitmap* bitmap, BPoint where);

	void Sync() const;
	void Flush() const;

private:
	friend class BBitmap;

	BView(const BView&) = delete;
	BView& operator=(const BView&) = delete;

	bool _IsAncestorOf(const BView* view) const;
	// Attaches the subtree to a bitmap, or detaches it for null, calling
	// the hooks on the way.
	void _SetBitmap(BBitmap* bitmap);
	// The part of the target this view may draw on, in the target's
	// pixels, and the target position of this view's origin. False when
	// nothing of the view shows.
	bool _TargetArea(BRect* visible, BPoint* origin) const;

	std::string fName;
	bool fHasName;
	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	std::vector<BView*> fChildren;
	BBitmap* fBitmap;
};

#endif
