/*
 * Keeps the tree of views on the program's side: frames, flags, colours and children live here,
 * and changes the display must show are posted as closures to a peer on the display server. A tree
 * hangs from a window or from a bitmap, and only in a window do its views get peers. Joining a
 * window takes three passes over the tree (join, create peers, call the hooks), and leaving runs
 * the hooks before the peers go. Every change of a frame passes through _SetFrame(), which carries
 * a new size down to the children. Bitmaps are drawn either into a canvas shared with the peer,
 * under its lock, or straight into the pixels of the bitmap the tree hangs from.
 */
#include <View.h>

#include "server/BitmapImage.h"
#include "server/Canvas.h"
#include "server/DisplayServer.h"
#include "server/ResizeRule.h"
#include "server/ViewPeer.h"
#include "server/WindowPeer.h"

#include <Bitmap.h>
#include <ColorMap.h>
#include <Message.h>
#include <Window.h>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <cstring>

using BPrivate::Canvas;
using BPrivate::ConvertedPixels;
using BPrivate::DisplayServer;
using BPrivate::FollowParent;
using BPrivate::ViewPeer;
using BPrivate::WindowPeer;

namespace {

// Asks a view with B_WILL_DRAW to draw itself, on its window's thread.
const uint32 kDrawRequest = '_UPD';

// Pixel edges further out than this are clamped before they become
// integers; no bitmap comes near them.
constexpr double kFarEdge = double(1 << 30);

// Pixel edges, right and bottom exclusive, of one drawing.
struct Edges {
	double left, top, right, bottom;

	// Written as a negation so that a NaN edge, which fails every comparison, counts as empty too.
	bool IsEmpty() const { return !(left < right && top < bottom); }
};

// Cuts the source edges down to the bitmap and the destination with them,
// in proportion.
void ClipSource(Edges* source, Edges* destination, double width, double height)
{
	// Both rectangles must be non-empty, as the source's size is the divisor. The scales are taken
	// before any edge moves. For a source of 0 to 200 on a bitmap 100 wide, drawn to 0 to 400, the
	// scale is 2: the source ends at 100 and the destination at 400 - 100 * 2 = 200.
	double scaleX = (destination->right - destination->left)
	                / (source->right - source->left);
	double scaleY = (destination->bottom - destination->top)
	                / (source->bottom - source->top);
	if (source->left < 0) {
		destination->left -= source->left * scaleX;
		source->left = 0;
	}
	if (source->top < 0) {
		destination->top -= source->top * scaleY;
		source->top = 0;
	}
	if (source->right > width) {
		destination->right -= (source->right - width) * scaleX;
		source->right = width;
	}
	if (source->bottom > height) {
		destination->bottom -= (source->bottom - height) * scaleY;
		source->bottom = height;
	}
}

// Rounds to the nearest pixel edge, halves away from zero, so 2.5 becomes 3. Two drawings that
// share an edge round it alike and leave no gap between them.
int WholeEdge(double edge)
{
	return int(std::lround(std::clamp(edge, -kFarEdge, kFarEdge)));
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name),
      fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
      fParent(nullptr), fBitmap(nullptr), fWindow(nullptr), fPeer(nullptr),
      fShowLevel(0), fViewColor(make_color(255, 255, 255)),
      fHighColor(make_color(0, 0, 0)), fLowColor(make_color(255, 255, 255)),
      fEventMask(0), fIsTopView(false)
{
}

BView::~BView()
{
	// A view deleted while still in a tree leaves it first, so that no
	// parent keeps a dangling child.
	RemoveSelf();
	// The list is emptied and each child loses its parent and bitmap before it is deleted. Its own
	// RemoveSelf() then finds nothing to leave and cannot change the list during this loop.
	std::vector<BView*> children;
	children.swap(fChildren);
	for (BView* child : children) {
		child->fParent = nullptr;
		child->_SetBitmap(nullptr);
		child->_SetWindow(nullptr);
		delete child;
	}
	// A top view has no parent to leave through and can still be in its window here. In a
	// destructor the virtual hooks resolve to the empty ones of BView, not to those of a derived
	// class.
	if (fWindow != nullptr)
		_SetWindow(nullptr);
}

void BView::AttachedToWindow() {}

void BView::AllAttached() {}

void BView::DetachedFromWindow() {}

void BView::AllDetached() {}

void BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BView::MouseDown(BPoint) {}

void BView::MouseUp(BPoint) {}

void BView::MouseMoved(BPoint, uint32, const BMessage*) {}

void BView::KeyDown(const char*, int32) {}

void BView::KeyUp(const char*, int32) {}

void BView::FrameMoved(BPoint) {}

void BView::FrameResized(float, float) {}

void BView::Draw(BRect) {}

void BView::MakeFocus(bool focus)
{
	if (fWindow == nullptr)
		return;
	// The window's record changes at once, so IsFocus() is right straight after the call, while
	// the widget follows when the closure runs. Giving up the focus leaves the record alone if
	// another view holds it.
	BView* current = fWindow->fFocus;
	if (focus)
		fWindow->fFocus = this;
	else if (current == this)
		fWindow->fFocus = nullptr;
	_PostToPeer([focus](ViewPeer* peer) {
		if (QWidget* widget = peer->Widget()) {
			if (focus)
				widget->setFocus(Qt::OtherFocusReason);
			else
				widget->clearFocus();
		}
	});
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->fFocus == this;
}

void BView::AddChild(BView* child, BView* before)
{
	// A child must be free: in no tree, window or bitmap. The ancestor test keeps the tree free of
	// cycles and also refuses the view itself. A refused child is left untouched, so it still
	// belongs to the caller.
	if (child == nullptr || child->fParent != nullptr
	    || child->fBitmap != nullptr || child->fWindow != nullptr
	    || child->fIsTopView || child->_IsAncestorOf(this))
		return;
	// A sibling that is not in the list gives end(), so the new child goes last, just as with
	// null.
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	if (before == nullptr)
		at = fChildren.end();
	// Worked out before the insertion, which invalidates the iterator.
	bool last = at == fChildren.end();
	fChildren.insert(at, child);
	child->fParent = this;
	if (fBitmap != nullptr)
		child->_SetBitmap(fBitmap);
	if (fWindow != nullptr) {
		// This posts the building of the child's peer, so the reordering below must be posted
		// after it. The sibling's peer is read here and not in the closure, because fPeer may have
		// changed by the time that runs.
		child->_SetWindow(fWindow);
		if (!last && before->fPeer != nullptr) {
			ViewPeer* beforePeer = before->fPeer;
			child->_PostToPeer(
			    [beforePeer](ViewPeer* peer) { peer->Reorder(beforePeer); });
		}
	}
}

bool BView::RemoveChild(BView* child)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || found == fChildren.end())
		return false;
	// The window is left while the child is still linked to its parent, so its detach hooks can
	// still ask for Parent().
	if (child->fWindow != nullptr)
		child->_SetWindow(nullptr);
	// Searched again, because the hooks just called may have changed the list and made the first
	// iterator invalid.
	fChildren.erase(std::find(fChildren.begin(), fChildren.end(), child));
	child->fParent = nullptr;
	child->_SetBitmap(nullptr);
	// The child is unlinked but not deleted; from here on the caller owns it.
	return true;
}

bool BView::RemoveSelf()
{
	// The parent comes first because children carry the fBitmap of their tree as well, and only
	// the topmost view is removed by the bitmap itself. A window's top view has neither and gets
	// false.
	if (fParent != nullptr)
		return fParent->RemoveChild(this);
	if (fBitmap != nullptr)
		return fBitmap->RemoveChild(this);
	return false;
}

int32 BView::CountChildren() const
{
	return int32(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[size_t(index)];
}

BView* BView::Parent() const
{
	// The window's own top view is nobody's business.
	return fParent != nullptr && !fParent->fIsTopView ? fParent : nullptr;
}

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	const char* own = Name();
	// The search goes depth first and includes the view itself, so of several views with the same
	// name the one earliest in child order is found.
	if (own != nullptr && std::strcmp(own, name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect BView::Bounds() const
{
	// The right and bottom edges are inclusive for whole pixels: a frame of (10, 20, 109, 69)
	// gives (0, 0, 99, 49), which covers 100 by 50 pixels.
	return fFrame.OffsetToCopy(0, 0);
}

void BView::MoveTo(BPoint where)
{
	// Refusing NaN and infinity here also covers MoveBy(), which comes through this method. A NaN
	// would never compare equal to the old frame and would stay in every later sum.
	if (!std::isfinite(where.x) || !std::isfinite(where.y))
		return;
	_SetFrame(fFrame.OffsetToCopy(where.x, where.y));
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(BPoint(fFrame.left + dx, fFrame.top + dy));
}

void BView::ResizeTo(float width, float height)
{
	if (!std::isfinite(width) || !std::isfinite(height))
		return;
	_SetFrame(BRect(fFrame.left, fFrame.top, fFrame.left + width,
	    fFrame.top + height));
}

void BView::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

void BView::ResizeToPreferred()
{
	// Set to the present size first, so that an override that leaves one of them unset keeps that
	// dimension.
	float width = fFrame.Width(), height = fFrame.Height();
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

BPoint BView::ConvertToParent(BPoint point) const
{
	return BPoint(point.x + fFrame.left, point.y + fFrame.top);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return BPoint(point.x - fFrame.left, point.y - fFrame.top);
}

BRect BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.left, fFrame.top);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	// Walks fParent rather than Parent(), because the offset of the window's top view counts too.
	// A point (5, 5) in a view at (10, 20), under a top view at (0, 0) in a window at (100, 100),
	// becomes (115, 125).
	for (const BView* v = this; v != nullptr; v = v->fParent)
		point = v->ConvertToParent(point);
	if (fWindow != nullptr) {
		BRect frame = fWindow->Frame();
		point.x += frame.left;
		point.y += frame.top;
	}
	return point;
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	// Each step outwards only shifts the point, so the screen position of the view's origin is
	// enough to go back.
	BPoint origin = ConvertToScreen(BPoint(0, 0));
	return BPoint(point.x - origin.x, point.y - origin.y);
}

void BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
	_PostToPeer([mode](ViewPeer* peer) { peer->SetResizingMode(mode); });
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
	_PostToPeer([flags](ViewPeer* peer) { peer->SetFlags(flags); });
}

void BView::Show()
{
	// Calls of Hide() and Show() are counted, and a view hidden twice needs two calls of Show().
	// The peer hears only of the steps between 0 and 1.
	fShowLevel--;
	if (fShowLevel == 0)
		_PostToPeer([](ViewPeer* peer) { peer->SetHidden(false); });
}

void BView::Hide()
{
	fShowLevel++;
	if (fShowLevel == 1)
		_PostToPeer([](ViewPeer* peer) { peer->SetHidden(true); });
}

bool BView::IsHidden() const
{
	// A hidden ancestor or window hides the view as well, although its own level stays as it is.
	for (const BView* v = this; v != nullptr; v = v->fParent) {
		if (v->fShowLevel > 0)
			return true;
	}
	return fWindow != nullptr && fWindow->IsHidden();
}

void BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
	_PostToPeer([color](ViewPeer* peer) { peer->SetViewColor(color); });
}

void BView::SetHighColor(rgb_color color)
{
	fHighColor = color;
}

void BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
}

void BView::SetViewBitmap(const BBitmap* bitmap, BRect source,
    BRect destination, uint32 followFlags, uint32 options)
{
	(void)followFlags;
	if (bitmap == nullptr || !bitmap->IsValid()) {
		ClearViewBitmap();
		return;
	}
	QImage picture = ConvertedPixels::Of(*bitmap, false);
	// A failed conversion posts nothing, so the picture shown before stays.
	if (picture.isNull())
		return;
	// A picture shown smaller than it is gets scaled once, here and
	// smoothly, instead of coarsely at every repaint: the peer then keeps
	// only the pixels it shows.
	const QRect part = QRect(int(std::floor(source.left)),
	    int(std::floor(source.top)), source.IntegerWidth() + 1,
	    source.IntegerHeight() + 1)
	                       .intersected(picture.rect());
	// Inclusive edges again: a destination from 0 to 49 is 50 pixels wide.
	const int width = destination.IntegerWidth() + 1;
	const int height = destination.IntegerHeight() + 1;
	// Scaled only when both dimensions shrink. A part of 200 by 100 shown at 50 by 25 is reduced
	// to that size, and the source becomes (0, 0, 49, 24) to match the new picture.
	if (source.IsValid() && destination.IsValid() && !part.isEmpty()
	    && width < part.width() && height < part.height()) {
		const QImage whole
		    = part == picture.rect() ? picture : picture.copy(part);
		QImage scaled = whole.scaled(
		    width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
		// If scaling fails, the full picture goes out with its original source rectangle, and the
		// two still fit together.
		if (!scaled.isNull()) {
			picture = scaled;
			source = BRect(0, 0, float(width - 1), float(height - 1));
		}
	}
	_PostToPeer([picture, source, destination, options](ViewPeer* peer) {
		peer->SetViewBitmap(picture, source, destination, options);
	});
}

void BView::SetViewBitmap(const BBitmap* bitmap, uint32 followFlags,
    uint32 options)
{
	// Null must be caught here, since Bounds() is read before the other overload could test the
	// pointer.
	if (bitmap == nullptr) {
		ClearViewBitmap();
		return;
	}
	SetViewBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds(), followFlags,
	    options);
}

void BView::ClearViewBitmap()
{
	_PostToPeer([](ViewPeer* peer) { peer->ClearViewBitmap(); });
}

void BView::Invalidate(BRect rect)
{
	(void)rect;
	Invalidate();
}

void BView::Invalidate()
{
	if (fWindow == nullptr)
		return;
	// Two separate things happen: the peer repaints its widget, and a view with B_WILL_DRAW gets a
	// message. Draw() therefore runs later, from _HandleEvent(), and not within this call.
	_PostToPeer([](ViewPeer* peer) { peer->Repaint(); });
	if ((fFlags & B_WILL_DRAW) != 0)
		fWindow->PostMessage(kDrawRequest, this);
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	(void)options;
	// Without a window there are no events to ask for. The mask is cleared by the next mouse
	// release, or when the view leaves its window.
	if (fWindow == nullptr)
		return B_ERROR;
	// Qt keeps sending mouse events to the widget under a pressed button,
	// wherever the pointer goes, so the peer needs no change.
	fEventMask = mask;
	return B_OK;
}

bool BView::LockLooper()
{
	if (fWindow != nullptr)
		return fWindow->Lock();
	return fBitmap != nullptr && fBitmap->Lock();
}

void BView::UnlockLooper()
{
	// The owner is looked up afresh, so the view must still be in the window or bitmap that
	// LockLooper() locked.
	if (fWindow != nullptr)
		fWindow->Unlock();
	else if (fBitmap != nullptr)
		fBitmap->Unlock();
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (fWindow != nullptr) {
		_DrawToCanvas(bitmap, source, destination);
		return;
	}
	BRect visible;
	BPoint origin;
	// _TargetArea() must come before CanStore(), because it is what establishes that fBitmap is
	// set and valid.
	if (bitmap == nullptr || !bitmap->IsValid()
	    || !_TargetArea(&visible, &origin) || !BPrivate::CanStore(fBitmap->ColorSpace()))
		return;

	// 1. Pixel edges of both rectangles, the destination in the target's
	//    pixels, with the part of the source outside the bitmap cut away.
	Edges from{
	    source.left, source.top, source.right + 1.0, source.bottom + 1.0};
	// Inclusive edges become exclusive ones: a destination from 0 to 9 at an origin of 5 runs from
	// 5 to 15.
	Edges to{destination.left + origin.x, destination.top + origin.y,
	    destination.right + 1.0 + origin.x,
	    destination.bottom + 1.0 + origin.y};
	// Tested before ClipSource(), which divides by the source's size, and again after it, because
	// a source wholly outside the bitmap ends up empty.
	if (from.IsEmpty() || to.IsEmpty())
		return;
	BRect sourceBounds = bitmap->Bounds();
	ClipSource(&from, &to, sourceBounds.right + 1.0, sourceBounds.bottom + 1.0);
	if (from.IsEmpty() || to.IsEmpty())
		return;

	// 2. Whole target pixels, and the part of them that shows.
	QRect target(QPoint(WholeEdge(to.left), WholeEdge(to.top)),
	    QPoint(WholeEdge(to.right) - 1, WholeEdge(to.bottom) - 1));
	// A QRect made from two points includes both corners. That is why the target above takes one
	// off its exclusive edges, while the visible area, already inclusive, goes in as it is.
	QRect shown
	    = target.intersected(QRect(QPoint(int(visible.left), int(visible.top)),
	        QPoint(int(visible.right), int(visible.bottom))));
	if (target.isEmpty() || shown.isEmpty())
		return;

	color_space space = fBitmap->ColorSpace();
	QImage picture = ConvertedPixels::Of(*bitmap, BPrivate::HasAlpha(space));
	if (picture.isNull())
		return;
	QRectF part(
	    from.left, from.top, from.right - from.left, from.bottom - from.top);

	// 3. Draw where the target's layout allows it, otherwise in 32 bits
	//    first and convert the pixels that showed.
	QImage canvas;
	QPoint canvasOrigin(0, 0);
	QImage::Format format = BPrivate::SameLayout(space);
	if (format != QImage::Format_Invalid) {
		BRect bounds = fBitmap->Bounds();
		// This image wraps the bitmap's own memory without a copy, so painting into it changes the
		// bitmap directly.
		canvas = QImage(static_cast<uchar*>(fBitmap->Bits()),
		    bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1,
		    fBitmap->BytesPerRow(), format);
	} else {
		// The temporary image is only as large as the part that shows. If that part starts at (30,
		// 40), the painter is shifted by (-30, -40), and that pixel lands at the image's corner.
		canvas = QImage(shown.size(),
		    BPrivate::HasAlpha(space) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
		canvasOrigin = shown.topLeft();
	}
	if (canvas.isNull())
		return;
	{
		// The inner block ends the painter before Store() reads the finished pixels.
		QPainter painter(&canvas);
		// Source pixels replace the old ones, alpha included, and are not blended with them.
		painter.setCompositionMode(QPainter::CompositionMode_Source);
		painter.setRenderHint(QPainter::SmoothPixmapTransform);
		painter.translate(-canvasOrigin);
		// The clip holds back the hidden pixels while the picture is still scaled to the whole
		// target, so a partly covered view shows the right section at the right size.
		painter.setClipRect(shown);
		painter.drawImage(QRectF(target), picture, part);
	}
	if (format == QImage::Format_Invalid)
		BPrivate::Store(canvas, shown, fBitmap);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(),
		    bitmap->Bounds().OffsetToCopy(where.x, where.y));
}

void BView::Sync() const
{
	if (fWindow != nullptr)
		fWindow->Sync();
}

void BView::Flush() const {}

bool BView::_IsAncestorOf(const BView* view) const
{
	// Starts at the view itself, so a view counts as its own ancestor.
	for (const BView* v = view; v != nullptr; v = v->fParent) {
		if (v == this)
			return true;
	}
	return false;
}

void BView::_SetBitmap(BBitmap* bitmap)
{
	if (bitmap == fBitmap)
		return;
	// The old bitmap is still set while this hook runs. On the way in the children are attached
	// before their parent, the reverse of _CallAttached(), and AllAttached() is not called.
	if (fBitmap != nullptr)
		DetachedFromWindow();
	fBitmap = bitmap;
	for (BView* child : fChildren)
		child->_SetBitmap(bitmap);
	if (fBitmap != nullptr)
		AttachedToWindow();
}

void BView::_PostToPeer(std::function<void(ViewPeer*)> change) const
{
	// Nothing is lost for the state that _CreatePeer() copies: a peer made later starts with the
	// stored values.
	if (fPeer == nullptr)
		return;
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return;
	// The closure gets the peer's address and never the view, which may be gone when it runs.
	// Changes passed in must likewise capture what they need by value.
	ViewPeer* peer = fPeer;
	server->Post([peer, change = std::move(change)] { change(peer); });
}

ViewPeer* BView::_CreatePeer()
{
	// A snapshot of the view for a new peer. The messenger needs the view to be a handler of its
	// window already, so _JoinWindow() has to come first. The canvas is shared, and stays alive
	// for whichever side lasts longer.
	BPrivate::ViewPeerState state;
	state.frame = fFrame;
	state.resizingMode = fResizingMode;
	state.flags = fFlags;
	state.hidden = fShowLevel > 0;
	state.viewColor = fViewColor;
	state.target = BMessenger(this);
	state.canvas = fCanvas;
	return new ViewPeer(state);
}

void BView::_SetWindow(BWindow* window)
{
	if (window == fWindow)
		return;
	// A view already in a window only leaves it here, whatever window was passed. The hooks run
	// first, while the window and the peers are still there to be used.
	if (fWindow != nullptr) {
		_CallDetached();
		_DeletePeers();
	} else {
		// The whole tree is joined and given its peers before the first hook runs, so a hook may
		// already use any view below it.
		_JoinWindow(window);
		_CreatePeers();
		_CallAttached();
	}
}

void BView::_JoinWindow(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	// The canvas outlasts a stay in a window, so a view that joins again still has its last
	// picture.
	if (fCanvas == nullptr)
		fCanvas = std::make_shared<Canvas>();
	for (BView* child : fChildren)
		child->_JoinWindow(window);
}

void BView::_CreatePeers()
{
	DisplayServer* server = DisplayServer::Get();
	WindowPeer* windowPeer = fWindow->fPeer;
	if (server != nullptr && windowPeer != nullptr && fPeer == nullptr) {
		// The peer object is created here, but its widget only when the posted Build() runs. A
		// parent posts before its children, so its widget is asked for first.
		fPeer = _CreatePeer();
		ViewPeer* peer = fPeer;
		if (fIsTopView) {
			server->Post([peer, windowPeer] {
				peer->Build(nullptr, windowPeer->Widget());
				windowPeer->SetTopView(peer);
			});
		} else {
			ViewPeer* parent = fParent != nullptr ? fParent->fPeer : nullptr;
			server->Post([peer, parent] { peer->Build(parent); });
		}
	}
	for (BView* child : fChildren)
		child->_CreatePeers();
}

void BView::_DeletePeers()
{
	// Children go first, so that no peer outlives its parent's widget.
	for (BView* child : fChildren)
		child->_DeletePeers();
	if (fPeer != nullptr) {
		ViewPeer* peer = fPeer;
		// Cleared before the deletion is posted, so that no later change can be queued for a peer
		// about to go.
		fPeer = nullptr;
		if (DisplayServer* server = DisplayServer::Get())
			server->Post([peer] { delete peer; });
	}
	if (fWindow != nullptr) {
		// The window must not keep pointing to a view that has left it.
		if (fWindow->fFocus == this)
			fWindow->fFocus = nullptr;
		fWindow->RemoveHandler(this);
		fWindow = nullptr;
	}
	fEventMask = 0;
}

void BView::_CallAttached()
{
	// Parents come before children here, and AllAttached() follows once the whole subtree is done.
	// A child can thus take over what its parent set in its own hook, such as a colour.
	AttachedToWindow();
	for (BView* child : fChildren)
		child->_CallAttached();
	AllAttached();
}

void BView::_CallDetached()
{
	DetachedFromWindow();
	for (BView* child : fChildren)
		child->_CallDetached();
	AllDetached();
}

void BView::_SetFrame(BRect frame)
{
	BRect old = fFrame;
	// An unchanged frame ends here, which also stops a resize from going further down the tree.
	if (frame == old)
		return;
	fFrame = frame;
	_PostToPeer([frame](ViewPeer* peer) { peer->SetFrame(frame); });
	float dx = frame.Width() - old.Width();
	float dy = frame.Height() - old.Height();
	// Children's frames are relative to their parent, so a mere move leaves them alone. Going from
	// a width of 100 to 150 passes a dx of 50 to each child.
	if (dx != 0.0f || dy != 0.0f) {
		for (BView* child : fChildren)
			child->_ParentResized(dx, dy);
	}
	// The hooks run last, when the children already have their new frames.
	if (fWindow != nullptr && (fFlags & B_FRAME_EVENTS) != 0) {
		if (frame.LeftTop() != old.LeftTop())
			FrameMoved(frame.LeftTop());
		if (dx != 0.0f || dy != 0.0f)
			FrameResized(frame.Width(), frame.Height());
	}
}

void BView::_ParentResized(float dx, float dy)
{
	_SetFrame(FollowParent(fFrame, fResizingMode, dx, dy));
}

bool BView::_HandleEvent(BMessage* message)
{
	BPoint where;
	switch (message->what) {
	case B_MOUSE_DOWN:
		// An event without a position is still taken as handled, but no hook is called for it.
		if (message->FindPoint("where", &where) == B_OK)
			MouseDown(where);
		return true;
	case B_MOUSE_UP:
		if (message->FindPoint("where", &where) == B_OK)
			MouseUp(where);
		// A mask set for one press ends with its release.
		fEventMask = 0;
		return true;
	case B_MOUSE_MOVED: {
		int32 transit = B_INSIDE_VIEW;
		message->FindInt32("be:transit", &transit);
		if (message->FindPoint("where", &where) == B_OK)
			MouseMoved(where, uint32(transit), nullptr);
		return true;
	}
	case B_KEY_DOWN:
	case B_KEY_UP: {
		const char* bytes = nullptr;
		if (message->FindString("bytes", &bytes) != B_OK)
			bytes = "";
		int32 length = int32(std::strlen(bytes));
		// The length is counted in bytes, not characters, and a missing field counts as an empty
		// string. Only a press is turned into a zero byte; a release without bytes reaches KeyUp()
		// with a length of 0.
		if (length == 0 && message->what == B_KEY_DOWN) {
			// A key that sends a zero byte.
			static const char zero[1] = {0};
			bytes = zero;
			length = 1;
		}
		if (message->what == B_KEY_DOWN)
			KeyDown(bytes, length);
		else
			KeyUp(bytes, length);
		return true;
	}
	case kDrawRequest:
		// The request carries no rectangle, so the whole view is drawn.
		Draw(Bounds());
		return true;
	default:
		return false;
	}
}

void BView::_DrawToCanvas(const BBitmap* bitmap, BRect source,
    BRect destination)
{
	if (fCanvas == nullptr || bitmap == nullptr || !bitmap->IsValid())
		return;
	// The canvas holds the screen's own pixels: on a high-density screen
	// a unit of the view spans several, and a bitmap made that much
	// larger than its destination is copied as it is.
	const double scale = std::max(0.25, double(fWindow->PixelScale()));
	// The size is rounded in view units and then again in pixels: a frame width of 99 at a scale
	// of 1.5 gives (99 + 1) * 1.5 = 150. The lower limit on the scale keeps it from being 0, as it
	// is a divisor further down.
	int width = std::max(0,
	    int(std::lround((std::lround(fFrame.Width()) + 1) * scale)));
	int height = std::max(0,
	    int(std::lround((std::lround(fFrame.Height()) + 1) * scale)));
	if (width == 0 || height == 0)
		return;

	Edges from{
	    source.left, source.top, source.right + 1.0, source.bottom + 1.0};
	// The destination is turned into canvas pixels: 10 to 19 at a scale of 2 covers the edges 20
	// to 40.
	Edges to{destination.left * scale, destination.top * scale,
	    (destination.right + 1.0) * scale, (destination.bottom + 1.0) * scale};
	if (from.IsEmpty() || to.IsEmpty())
		return;
	BRect sourceBounds = bitmap->Bounds();
	ClipSource(&from, &to, sourceBounds.right + 1.0, sourceBounds.bottom + 1.0);
	if (from.IsEmpty() || to.IsEmpty())
		return;
	QRect target(QPoint(WholeEdge(to.left), WholeEdge(to.top)),
	    QPoint(WholeEdge(to.right) - 1, WholeEdge(to.bottom) - 1));
	QRect shown = target.intersected(QRect(0, 0, width, height));
	if (target.isEmpty() || shown.isEmpty())
		return;

	{
		// The peer holds the same canvas, so its image may be touched only under this lock, which
		// is released before the repaint is posted.
		std::lock_guard<std::mutex> guard(fCanvas->lock);
		QImage& canvas = fCanvas->image;
		if (canvas.width() != width || canvas.height() != height
		    || canvas.devicePixelRatio() != scale) {
			QImage resized(width, height, QImage::Format_RGB32);
			if (resized.isNull())
				return;
			resized.fill(Qt::black);
			// The old picture is stretched over the new size, so a resized view keeps showing
			// something until it is drawn again.
			if (!canvas.isNull()) {
				QPainter painter(&resized);
				painter.drawImage(QRect(0, 0, width, height), canvas);
			}
			// Set only after painting, because the painter above has to work in plain pixels.
			resized.setDevicePixelRatio(scale);
			canvas = resized;
		}
		color_space space = bitmap->ColorSpace();
		// True only if no pixel has to be resampled: equal sizes, destination edges that needed no
		// rounding, and a source starting on a whole pixel. A left edge of 10.5 rounds to 11 and
		// fails.
		bool unscaled = from.right - from.left == target.width()
			&& from.bottom - from.top == target.height()
			&& to.left == target.left() && to.top == target.top()
			&& from.left == std::floor(from.left)
			&& from.top == std::floor(from.top);
		if (unscaled && (space == B_RGB32 || space == B_RGBA32)) {
			// The common case of a finished frame: a plain copy of rows.
			int sourceX = int(from.left) + (shown.left() - target.left());
			// Where the target is cut off, the source starts further in by the same amount. With a
			// target top of -20 and a shown top of 0, copying starts 20 rows down.
			int sourceY = int(from.top) + (shown.top() - target.top());
			const uint8* bits = ConvertedPixels::Pixels(*bitmap);
			size_t rowBytes = size_t(shown.width()) * 4;
			for (int y = 0; y < shown.height(); y++) {
				// Rows are stepped by the bitmap's own row length, which may be more than its
				// width times 4.
				const uint8* row = bits
				    + size_t(sourceY + y) * size_t(bitmap->BytesPerRow())
				    + size_t(sourceX) * 4;
				std::memcpy(canvas.scanLine(shown.top() + y)
				        + size_t(shown.left()) * 4,
				    row, rowBytes);
			}
		} else {
			QImage picture = ConvertedPixels::Of(*bitmap, false);
			if (picture.isNull())
				return;
			QRectF part(from.left, from.top, from.right - from.left,
			    from.bottom - from.top);
			// The painter works in the canvas's pixels, whatever its scale.
			canvas.setDevicePixelRatio(1.0);
			{
				QPainter painter(&canvas);
				painter.setCompositionMode(QPainter::CompositionMode_Source);
				painter.setRenderHint(QPainter::SmoothPixmapTransform);
				painter.setClipRect(shown);
				painter.drawImage(QRectF(target), picture, part);
			}
			// The scale is put back because the size test above compares it at the next drawing.
			canvas.setDevicePixelRatio(scale);
		}
	}
	// The widget repaints in its own units.
	const QRect area = QRectF(shown.left() / scale, shown.top() / scale,
	    shown.width() / scale, shown.height() / scale).toAlignedRect();
	// The area was rounded outwards: at a scale of 2, pixels from 3 to 5 are 1.5 to 2.5 in view
	// units and repaint 1 to 3.
	_PostToPeer([area](ViewPeer* peer) {
		if (QWidget* widget = peer->Widget())
			widget->update(area);
	});
}

bool BView::_TargetArea(BRect* visible, BPoint* origin) const
{
	if (fBitmap == nullptr || !fBitmap->IsValid())
		return false;
	// Walk up to the top, cutting the view's bounds down to each parent on
	// the way, in ever outer coordinates.
	BRect area = Bounds();
	// Adds up the frames on the way out: a view at (10, 10) in a parent at (20, 20) gets an origin
	// of (30, 30).
	BPoint offset(0, 0);
	for (const BView* v = this; v != nullptr; v = v->fParent) {
		offset.x += v->fFrame.left;
		offset.y += v->fFrame.top;
		// The area must be moved into the parent's coordinates before it can be cut by the
		// parent's bounds. The outermost view is cut by the bitmap.
		area.OffsetBy(v->fFrame.left, v->fFrame.top);
		BRect outer
		    = v->fParent != nullptr ? v->fParent->Bounds() : fBitmap->Bounds();
		area = area & outer;
		if (!area.IsValid())
			return false;
	}
	// Whole pixels that the area covers.
	visible->Set(std::ceil(area.left), std::ceil(area.top),
	    std::floor(area.right), std::floor(area.bottom));
	*origin = offset;
	return visible->IsValid();
}

BPrivate::ViewPeer* BPrivate::PeerOf(const BView* view)
{
	// Null also for a view that is in no window, since only joining one creates a peer.
	return view != nullptr ? view->fPeer : nullptr;
}
