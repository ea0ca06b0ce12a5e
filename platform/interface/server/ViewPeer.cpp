/*
 * Keeps a view's widget in step with the state the model sends, and sends the user's input back.
 * Build() comes first: it links the peer to its parent, gets the widget from CreateWidget() and
 * applies the stored state to it. The setters write their values before they look for the widget,
 * so a change made without one is kept. Input goes through InputForwarder, an event filter that
 * turns Qt events into messages for PostToModel(). For display, a paint event calls PaintLayers(),
 * which draws from the stored colour, the view bitmap and the canvas.
 */
#include "ViewPeer.h"

#include "Canvas.h"
#include "DisplayServer.h"
#include "InputMessages.h"
#include "ResizeRule.h"

#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <View.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// The size comes from the rounded difference of the edges, not from rounded edges, so moving a
// frame by a fraction does not change it. Edges are inclusive: left 10 and right 20 give a width
// of 11, and right 9 gives 0. Smaller values are held at 0.
QRect GeometryOf(BRect frame)
{
	int left = int(std::lround(frame.left));
	int top = int(std::lround(frame.top));
	int width = std::max(0, int(std::lround(frame.right - frame.left)) + 1);
	int height = std::max(0, int(std::lround(frame.bottom - frame.top)) + 1);
	return QRect(left, top, width, height);
}

} // namespace

// Turns a widget's Qt input into the messages its view expects, and lets
// the peer follow the widget's size.
class InputForwarder : public QObject {
public:
	// Owned by the widget it watches.
	InputForwarder(QWidget* widget, ViewPeer* peer, QPoint offset, bool input)
		: QObject(widget),
		  fPeer(peer), fOffset(offset), fInput(input)
	{
	}

	bool eventFilter(QObject* object, QEvent* event) override
	{
		QWidget* widget = static_cast<QWidget*>(object);
		switch (event->type()) {
		case QEvent::Resize:
			if (widget == fPeer->fWidget) {
				QResizeEvent* resize = static_cast<QResizeEvent*>(event);
				QSize old = resize->oldSize();
				if (old.isValid())
					fPeer->Resized(old.width(), old.height());
			}
			break;
		case QEvent::MouseButtonPress:
		case QEvent::MouseButtonDblClick:
			if (fInput)
				Mouse(B_MOUSE_DOWN, widget, static_cast<QMouseEvent*>(event),
				    event->type() == QEvent::MouseButtonDblClick ? 2 : 1);
			break;
		case QEvent::MouseButtonRelease:
			if (fInput)
				Mouse(B_MOUSE_UP, widget, static_cast<QMouseEvent*>(event), 0);
			break;
		case QEvent::MouseMove:
			if (fInput)
				Mouse(B_MOUSE_MOVED, widget, static_cast<QMouseEvent*>(event), 0);
			break;
		case QEvent::Enter:
			if (fInput) {
				QEnterEvent* enter = static_cast<QEnterEvent*>(event);
				Transit(enter->position().toPoint(), B_ENTERED_VIEW);
			}
			break;
		case QEvent::Leave:
			if (fInput) {
				// A leave event carries no position, so the cursor's present one is used, brought
				// into the widget's coordinates.
				Transit(widget->mapFromGlobal(QCursor::pos()), B_EXITED_VIEW);
			}
			break;
		case QEvent::KeyPress:
		case QEvent::KeyRelease:
			if (fInput)
				Key(static_cast<QKeyEvent*>(event));
			break;
		case QEvent::Wheel:
			if (fInput)
				Wheel(static_cast<QWheelEvent*>(event));
			break;
		case QEvent::NativeGesture:
			if (fInput)
				Gesture(static_cast<QNativeGestureEvent*>(event));
			break;
		default:
			break;
		}
		// The events are observed, not consumed, so the widget still handles them itself.
		return false;
	}

private:
	void Mouse(uint32 what, QWidget* widget, QMouseEvent* event, int32 clicks)
	{
		BMessage message(what);
		// The offset moves a point from the widget's coordinates to the view's: (3, 4) in a widget
		// offset by (10, 5) is reported as (13, 9).
		QPointF position = event->position() + QPointF(fOffset);
		message.AddInt64("when", system_time());
		message.AddPoint("where", BPoint(float(position.x()), float(position.y())));
		// Qt leaves the button that was just released out of this set, so B_MOUSE_UP names the
		// buttons still held.
		message.AddInt32("buttons", int32(ButtonsOf(event->buttons())));
		message.AddInt32("modifiers", int32(ModifiersOf(event->modifiers())));
		if (what == B_MOUSE_DOWN)
			message.AddInt32("clicks", clicks);
		if (what == B_MOUSE_MOVED) {
			// While a button is held, Qt keeps sending moves to the widget even outside its
			// bounds. The test uses the position without the offset, as rect() is in the widget's
			// own coordinates.
			bool inside = widget->rect().contains(event->position().toPoint());
			message.AddInt32("be:transit",
			    inside ? B_INSIDE_VIEW : B_OUTSIDE_VIEW);
		}
		fPeer->PostToModel(&message);
	}

	// One notch of a wheel turns Qt's angle by 120 eighths of a degree;
	// turned away from the user it scrolls up, a negative delta.
	void Wheel(QWheelEvent* event)
	{
		const QPoint angle = event->angleDelta();
		if (angle.isNull())
			return;
		BMessage message(B_MOUSE_WHEEL_CHANGED);
		QPointF position = event->position() + QPointF(fOffset);
		message.AddInt64("when", system_time());
		message.AddPoint("where", BPoint(float(position.x()), float(position.y())));
		// Parts of a notch are kept: an angle of 60 gives -0.5, and one of -240 gives 2.
		message.AddFloat("be:wheel_delta_x", -float(angle.x()) / 120.0f);
		message.AddFloat("be:wheel_delta_y", -float(angle.y()) / 120.0f);
		fPeer->PostToModel(&message);
	}

	// A pinch on a touchpad: the relative change of its spread.
	void Gesture(QNativeGestureEvent* event)
	{
		if (event->gestureType() != Qt::ZoomNativeGesture)
			return;
		BMessage message(B_MOUSE_WHEEL_CHANGED);
		message.AddInt64("when", system_time());
		// The message shares its code with the wheel but carries neither deltas nor a position, so
		// this field is what tells a pinch apart.
		message.AddFloat("be:pinch", float(event->value()));
		fPeer->PostToModel(&message);
	}

	void Transit(QPoint position, int32 transit)
	{
		BMessage message(B_MOUSE_MOVED);
		QPoint where = position + fOffset;
		message.AddInt64("when", system_time());
		message.AddPoint("where", BPoint(float(where.x()), float(where.y())));
		message.AddInt32("buttons",
		    int32(ButtonsOf(QApplication::mouseButtons())));
		message.AddInt32("modifiers",
		    int32(ModifiersOf(QApplication::keyboardModifiers())));
		message.AddInt32("be:transit", transit);
		fPeer->PostToModel(&message);
	}

	void Key(QKeyEvent* event)
	{
		// Keys travel up through the parents that ignore them; only the
		// view with the focus reports them.
		if (!fPeer->fWidget || !fPeer->fWidget->hasFocus())
			return;
		BMessage message;
		BuildKeyMessage(event, &message);
		fPeer->PostToModel(&message);
	}

	ViewPeer* fPeer;
	QPoint fOffset;
	bool fInput;
};

// The widget of a plain view: paints the view's layers.
class PeerWidget : public QWidget {
public:
	PeerWidget(ViewPeer* peer, QWidget* parent) : QWidget(parent), fPeer(peer)
	{
		setMouseTracking(true);
	}

protected:
	void paintEvent(QPaintEvent* event) override
	{
		fPeer->PaintLayers(this, event->rect());
	}

private:
	ViewPeer* fPeer;
};

ViewPeer::ViewPeer(const ViewPeerState& state)
	: fState(state),
	  fParent(nullptr),
	  fBitmapOptions(0)
{
}

// Unlinks both ways first, so that neither the parent's list nor a child's fParent points at a
// dead peer. Deleting the widget also deletes its child widgets. Peers of those see their QPointer
// turn null, as this one does if its widget went with the parent's, and deleting null does
// nothing.
ViewPeer::~ViewPeer()
{
	if (fParent != nullptr)
		std::erase(fParent->fChildren, this);
	for (ViewPeer* child : fChildren)
		child->fParent = nullptr;
	delete fWidget.data();
}

// A parent must be built before its children, because its widget becomes theirs, whatever
// `parentWidget` says. fWidget is still null while CreateWidget() runs, so a subclass has to work
// on the widget it is making. If it returns null, the peer stays in the tree without a widget and
// Built() is not called.
void ViewPeer::Build(ViewPeer* parent, QWidget* parentWidget)
{
	fParent = parent;
	if (parent != nullptr) {
		parent->fChildren.push_back(this);
		parentWidget = parent->Widget();
	}
	QWidget* widget = CreateWidget(parentWidget);
	fWidget = widget;
	if (widget == nullptr)
		return;
	widget->installEventFilter(
	    new InputForwarder(widget, this, QPoint(), false));
	_ApplyGeometry();
	uint32 flags = fState.flags;
	// SetFlags() returns early when nothing changes. The complement differs from `flags` in every
	// bit, so the first call always goes through and sets the focus policy and the opaque
	// attribute.
	fState.flags = ~flags;
	SetFlags(flags);
	widget->setVisible(!fState.hidden);
	Built();
}

QWidget* ViewPeer::CreateWidget(QWidget* parent)
{
	PeerWidget* widget = new PeerWidget(this, parent);
	ForwardInput(widget);
	return widget;
}

void ViewPeer::ForwardInput(QWidget* widget, QPoint offset)
{
	widget->setMouseTracking(true);
	widget->installEventFilter(new InputForwarder(widget, this, offset, true));
}

void ViewPeer::SetFrame(BRect frame)
{
	fState.frame = frame;
	_ApplyGeometry();
}

void ViewPeer::_ApplyGeometry()
{
	if (fWidget == nullptr)
		return;
	QRect geometry = GeometryOf(fState.frame);
	if (fWidget->geometry() != geometry)
		fWidget->setGeometry(geometry);
}

// Each child's new frame is computed from its stored frame and the change in size. Setting it
// resizes the child's widget, whose own event leads back here for the next level down.
void ViewPeer::Resized(int oldWidth, int oldHeight)
{
	if (fWidget == nullptr)
		return;
	float dx = float(fWidget->width() - oldWidth);
	float dy = float(fWidget->height() - oldHeight);
	if (dx == 0.0f && dy == 0.0f)
		return;
	// A copy: a child's resize may not change this list, but be safe.
	std::vector<ViewPeer*> children = fChildren;
	for (ViewPeer* child : children) {
		child->SetFrame(FollowParent(
		    child->fState.frame, child->fState.resizingMode, dx, dy));
	}
}

// Losing B_NAVIGABLE lowers StrongFocus to ClickFocus: the view leaves the tab order but can still
// be clicked into. Any other policy that CreateWidget() chose is left as it is.
void ViewPeer::SetFlags(uint32 flags)
{
	if (flags == fState.flags)
		return;
	fState.flags = flags;
	if (fWidget == nullptr)
		return;
	// Views that neither draw nor take the keyboard let Qt skip them.
	if ((flags & B_NAVIGABLE) != 0)
		fWidget->setFocusPolicy(Qt::StrongFocus);
	else if (fWidget->focusPolicy() == Qt::StrongFocus)
		fWidget->setFocusPolicy(Qt::ClickFocus);
	// A transparent view colour means its owner paints every pixel.
	fWidget->setAttribute(Qt::WA_OpaquePaintEvent,
	    fState.viewColor == B_TRANSPARENT_COLOR && fState.canvas != nullptr);
}

void ViewPeer::SetHidden(bool hidden)
{
	fState.hidden = hidden;
	if (fWidget != nullptr)
		fWidget->setVisible(!hidden);
}

void ViewPeer::SetViewColor(rgb_color color)
{
	fState.viewColor = color;
	if (fWidget != nullptr) {
		// The same condition as in SetFlags(); the two must agree, or the attribute would depend
		// on which setter ran last.
		fWidget->setAttribute(Qt::WA_OpaquePaintEvent,
		    color == B_TRANSPARENT_COLOR && fState.canvas != nullptr);
		fWidget->update();
	}
}

void ViewPeer::SetViewBitmap(const QImage& image, BRect source,
    BRect destination, uint32 options)
{
	fViewBitmap = image;
	fBitmapSource = source;
	fBitmapDestination = destination;
	fBitmapOptions = options;
	Repaint();
}

void ViewPeer::ClearViewBitmap()
{
	// A null image is what PaintLayers() reads as no bitmap. The rectangles and options may stay,
	// as they are not looked at then.
	fViewBitmap = QImage();
	Repaint();
}

void ViewPeer::Repaint()
{
	if (fWidget != nullptr)
		fWidget->update();
}

void ViewPeer::Reorder(ViewPeer* before)
{
	if (fParent == nullptr || fWidget == nullptr)
		return;
	std::vector<ViewPeer*>& siblings = fParent->fChildren;
	std::erase(siblings, this);
	auto at = std::find(siblings.begin(), siblings.end(), before);
	siblings.insert(at, this);
	// Later siblings are drawn above earlier ones, as in the model.
	if (at != siblings.end() && before->fWidget != nullptr)
		fWidget->stackUnder(before->fWidget);
	else
		fWidget->raise();
}

// The message is sent even when there is no server to count it. The cast picks the overload that
// takes a reply handler, since a bare null would also fit the one that takes a reply message.
void ViewPeer::PostToModel(BMessage* message) const
{
	if (DisplayServer* server = DisplayServer::Get())
		server->NoteMessagePosted();
	fState.target.SendMessage(message, static_cast<BHandler*>(nullptr));
}

// The order is the stacking: colour at the bottom, then the bitmap, then the canvas. The colour's
// alpha is not used, so any colour but B_TRANSPARENT_COLOR covers the area completely.
void ViewPeer::PaintLayers(QWidget* widget, const QRect& area) const
{
	QPainter painter(widget);
	painter.setClipRect(area);
	rgb_color color = fState.viewColor;
	if (color != B_TRANSPARENT_COLOR)
		painter.fillRect(area, QColor(color.red, color.green, color.blue));
	if (!fViewBitmap.isNull()) {
		QRect source = GeometryOf(fBitmapSource);
		QRect destination = GeometryOf(fBitmapDestination);
		// A rectangle with a width or height of 0 is not valid in Qt, so an empty source or
		// destination draws nothing.
		if (destination.isValid() && source.isValid()) {
			// The picture is scaled onto the destination; tiling repeats
			// that scaled picture over the rest of the view.
			int stepX = (fBitmapOptions & B_TILE_BITMAP_X) != 0
				? destination.width() : 0;
			int stepY = (fBitmapOptions & B_TILE_BITMAP_Y) != 0
				? destination.height() : 0;
			int firstX = destination.left(), firstY = destination.top();
			if (stepX > 0)
				firstX -= ((firstX + stepX - 1) / stepX) * stepX;
			if (stepY > 0)
				firstY -= ((firstY + stepY - 1) / stepY) * stepY;
			for (int y = stepY > 0 ? firstY : destination.top();
			     y < widget->height(); y += std::max(stepY, widget->height() + 1)) {
				for (int x = stepX > 0 ? firstX : destination.left();
				     x < widget->width(); x += std::max(stepX, widget->width() + 1)) {
					painter.drawImage(
					    QRect(QPoint(x, y), destination.size()), fViewBitmap, source);
				}
			}
		}
	}
	if (fState.canvas != nullptr) {
		// The model shares the canvas and may draw on another thread, so the lock has to cover
		// both the null test and the drawing. It is held until the picture is painted.
		std::lock_guard<std::mutex> guard(fState.canvas->lock);
		if (!fState.canvas->image.isNull())
			painter.drawImage(QPoint(0, 0), fState.canvas->image);
	}
}

} // namespace BPrivate
