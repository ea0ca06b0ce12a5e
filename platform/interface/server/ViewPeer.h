// The display server's side of a view: a widget that shows the view.
//
// A peer is made on the window's thread from a copy of the view's state
// (BView::_CreatePeer) and from then on belongs to the display server:
// every other call, the destructor included, runs on the server thread,
// in the order the model posted them. Since the model posts the deletion
// of a peer after every change it posted before, a peer pointer captured
// by a posted change is always alive when the change runs.
//
// The peer never reads the model. What the user does reaches the model as
// messages posted to the view through Target(), so the server never waits
// for the window.
//
// The peers of a window form the same tree as its views. When a parent
// changes size, the server moves its children by their resizing modes at
// once, so that the window looks right while the model catches up; the
// window applies the same rules to its views when the resize message
// arrives, and its frames are what count.
#ifndef _VIEW_PEER_H
#define _VIEW_PEER_H

#include <GraphicsDefs.h>
#include <Messenger.h>
#include <Rect.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class BMessage;

namespace BPrivate {

class Canvas;

// What a peer starts from: a copy of the view's state.
struct ViewPeerState {
	BRect frame;
	uint32 resizingMode = 0;
	uint32 flags = 0;
	bool hidden = false;
	rgb_color viewColor = {255, 255, 255, 255};
	// The view, where events go.
	BMessenger target;
	// The pixels drawn with DrawBitmap, shared with the model.
	std::shared_ptr<Canvas> canvas;
};

class ViewPeer {
public:
	explicit ViewPeer(const ViewPeerState& state);
	// Deletes the widget (the children's peers are gone by then).
	virtual ~ViewPeer();

	// Makes the widget: as a child of `parent`'s widget, or for the top
	// view of a window, of `parentWidget`. Called once, first.
	void Build(ViewPeer* parent, QWidget* parentWidget = nullptr);

	QWidget* Widget() const { return fWidget; }
	ViewPeer* Parent() const { return fParent; }
	const ViewPeerState& State() const { return fState; }
	const BMessenger& Target() const { return fState.target; }

	// The frame in the parent's coordinates, with inclusive edges: a frame
	// of (0, 0, 99, 19) is 100 by 20 pixels.
	void SetFrame(BRect frame);
	void SetResizingMode(uint32 mode) { fState.resizingMode = mode; }
	void SetFlags(uint32 flags);
	void SetHidden(bool hidden);
	virtual void SetViewColor(rgb_color color);
	// The picture painted behind the view's canvas.
	void SetViewBitmap(const QImage& image, BRect source, BRect destination,
	    uint32 options);
	void ClearViewBitmap();
	// Repaints the view.
	void Repaint();
	// Moves the peer in its parent's list of children (before `before`, or
	// last for null), as the model's AddChild put it.
	void Reorder(ViewPeer* before);

	// Posts a message to the model view and counts it as the server's
	// activity. Takes ownership of nothing; the message is copied.
	void PostToModel(BMessage* message) const;

	// Paints the view's own layers: the view colour (unless transparent),
	// the view bitmap and the canvas. Custom widgets may call it from
	// their paint event.
	void PaintLayers(QWidget* widget, const QRect& area) const;

	// Forwards mouse and key events of `widget` (in this view's
	// coordinates, offset by `offset`) to the model. The default widget
	// does it; controls that want their model's mouse hooks call it on
	// their own widgets.
	void ForwardInput(QWidget* widget, QPoint offset = QPoint());

protected:
	// Makes the widget that shows the view. The default widget paints the
	// layers and forwards input. A subclass (a control) returns a Qt
	// widget of its own kind, configured from its copy of the state.
	virtual QWidget* CreateWidget(QWidget* parent);
	// Called once the widget exists and has its frame.
	virtual void Built() {}
	// The widget's size changed: children follow their resizing modes.
	virtual void Resized(int oldWidth, int oldHeight);

	ViewPeerState fState;

private:
	friend class PeerWidget;
	friend class InputForwarder;

	ViewPeer(const ViewPeer&) = delete;
	ViewPeer& operator=(const ViewPeer&) = delete;

	void _ApplyGeometry();

	ViewPeer* fParent;
	std::vector<ViewPeer*> fChildren;
	QPointer<QWidget> fWidget;
	QImage fViewBitmap;
	BRect fBitmapSource;
	BRect fBitmapDestination;
	uint32 fBitmapOptions;
};

} // namespace BPrivate

#endif
