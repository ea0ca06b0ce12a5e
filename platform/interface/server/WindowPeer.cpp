/*
 * Runs a window's top-level widget with traffic in two directions. Calls from the model set title,
 * frame, limits and visibility, while TopLevelWidget hands what the user and the window manager do
 * to the peer, which posts it as messages. fRequested holds the geometry last asked for or last
 * reported and keeps the two directions from echoing each other. A direct hook, if set, is told of
 * start, change and stop along with the frame, and fConnected records whether a start is still
 * open. Build() must run before a setter can reach a widget, and Disconnect() ends both hook and
 * posting.
 */
#include "WindowPeer.h"

#include "DisplayServer.h"
#include "InputMessages.h"
#include "ViewPeer.h"

#include <DirectWindow.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// Edges are inclusive, so a right edge equal to the left gives a width of 1. An inverted frame is
// held at 1 by 1, so the window is never given an empty size.
QRect GeometryOf(BRect frame)
{
	int left = int(std::lround(frame.left));
	int top = int(std::lround(frame.top));
	int width = std::max(1, int(std::lround(frame.right - frame.left)) + 1);
	int height = std::max(1, int(std::lround(frame.bottom - frame.top)) + 1);
	return QRect(left, top, width, height);
}

// The inverse for whole numbers: 100 by 20 pixels at (10, 5) become (10, 5, 109, 24).
BRect FrameOf(const QRect& geometry)
{
	return BRect(float(geometry.left()), float(geometry.top()),
	    float(geometry.left() + geometry.width() - 1),
	    float(geometry.top() + geometry.height() - 1));
}

// CustomizeWindowHint switches off Qt's default decorations, so each button has to be asked for by
// its own hint. The maximize button needs both zooming and resizing to be allowed. A bordered
// window returns early: it has no frame, so the hints and the B_AVOID_FOCUS test are not reached.
Qt::WindowFlags QtFlags(window_type type, uint32 flags)
{
	Qt::WindowFlags result = Qt::Window;
	switch (type) {
	case B_FLOATING_WINDOW:
		result = Qt::Tool;
		break;
	case B_BORDERED_WINDOW:
		return Qt::Window | Qt::FramelessWindowHint;
	case B_MODAL_WINDOW:
		result = Qt::Dialog;
		break;
	default:
		break;
	}
	result |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
	if ((flags & B_NOT_CLOSABLE) == 0)
		result |= Qt::WindowCloseButtonHint;
	if ((flags & B_NOT_MINIMIZABLE) == 0)
		result |= Qt::WindowMinimizeButtonHint;
	if ((flags & (B_NOT_ZOOMABLE | B_NOT_RESIZABLE)) == 0)
		result |= Qt::WindowMaximizeButtonHint;
	if ((flags & B_AVOID_FOCUS) != 0)
		result |= Qt::WindowDoesNotAcceptFocus;
	return result;
}

// The live peers; touched on the server thread only. Never freed: the
// server still deletes peers at exit, after static objects are gone.
std::vector<WindowPeer*>& LivePeers()
{
	static std::vector<WindowPeer*>* peers = new std::vector<WindowPeer*>;
	return *peers;
}

} // namespace

// The paths of the local files that dragged data names, in order.
std::vector<std::string> LocalFiles(const QMimeData* data)
{
	std::vector<std::string> paths;
	if (data == nullptr)
		return paths;
	for (const QUrl& url : data->urls()) {
		// Links to anything but local files are passed over, so a mixed drag yields just its
		// files, and an empty result refuses the drag.
		if (url.isLocalFile())
			paths.push_back(url.toLocalFile().toStdString());
	}
	return paths;
}

// The top-level widget: reports what the user and the window manager do.
class TopLevelWidget : public QWidget {
public:
	TopLevelWidget(WindowPeer* peer, Qt::WindowFlags flags)
		: QWidget(nullptr, flags), fPeer(peer)
	{
		setAcceptDrops(true);
	}

protected:
	void closeEvent(QCloseEvent* event) override
	{
		// The window decides whether it goes: QuitRequested() on its thread.
		event->ignore();
		fPeer->CloseRequested();
	}

	void moveEvent(QMoveEvent* event) override
	{
		QWidget::moveEvent(event);
		// geometry() leaves out the window manager's frame, as setGeometry() does, so the position
		// can be compared with fRequested.
		fPeer->Moved(geometry().topLeft());
	}

	void resizeEvent(QResizeEvent* event) override
	{
		QWidget::resizeEvent(event);
		fPeer->Resized(event->oldSize(), event->size());
	}

	void changeEvent(QEvent* event) override
	{
		QWidget::changeEvent(event);
		if (event->type() == QEvent::ActivationChange)
			fPeer->ActivationChanged(isActiveWindow());
	}

	bool event(QEvent* event) override
	{
		// The base class goes first, and its result is returned unchanged: the screen change is
		// merely observed.
		const bool handled = QWidget::event(event);
		if (event->type() == QEvent::ScreenChangeInternal)
			fPeer->ScreenChanged();
		return handled;
	}

	// Local files may be dropped on any window; the window's thread hears
	// of them as B_SIMPLE_DATA, and what it does with them is its own.
	void dragEnterEvent(QDragEnterEvent* event) override
	{
		if (!LocalFiles(event->mimeData()).empty())
			event->acceptProposedAction();
	}
	void dragMoveEvent(QDragMoveEvent* event) override
	{
		if (!LocalFiles(event->mimeData()).empty())
			event->acceptProposedAction();
	}
	void dropEvent(QDropEvent* event) override
	{
		const std::vector<std::string> paths = LocalFiles(event->mimeData());
		if (paths.empty())
			return;
		event->acceptProposedAction();
		fPeer->FilesDropped(paths, event->position().toPoint());
	}

	// Keys reach the window itself only when no view has the focus; a
	// focused view reports its own.
	void keyPressEvent(QKeyEvent* event) override
	{
		if (focusWidget() == nullptr || focusWidget() == this)
			fPeer->KeyEvent(event);
	}
	void keyReleaseEvent(QKeyEvent* event) override
	{
		if (focusWidget() == nullptr || focusWidget() == this)
			fPeer->KeyEvent(event);
	}

private:
	WindowPeer* fPeer;
};

WindowPeer::WindowPeer(const WindowPeerState& state)
	: fState(state), fShown(false), fConnected(false), fTopView(nullptr)
{
}

// Disconnect() has to precede the delete, because the stop call reports the widget's geometry. It
// also clears the target, so PostToModel() sends nothing from then on.
WindowPeer::~WindowPeer()
{
	std::erase(LivePeers(), this);
	Disconnect();
	delete fWidget.data();
}

void WindowPeer::Build()
{
	TopLevelWidget* widget
	    = new TopLevelWidget(this, QtFlags(fState.type, fState.flags));
	fWidget = widget;
	LivePeers().push_back(this);
	widget->setWindowTitle(QString::fromStdString(fState.title));
	if (fState.type == B_MODAL_WINDOW)
		widget->setWindowModality(Qt::ApplicationModal);
	if ((fState.flags & B_WILL_ACCEPT_FIRST_CLICK) != 0)
		widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
	// Comes last, as SetFrame() needs fWidget to be set in order to reach the widget and fill in
	// fRequested.
	SetFrame(fState.frame);
}

std::vector<WindowPeer*> WindowPeer::All()
{
	return LivePeers();
}

// fRequested is set before the widget changes, so that Moved() and Resized() recognise the
// resulting events as the model's own wish. After a request for 200 by 100, an event with that
// size posts nothing; a user's drag to 250 by 100 posts a width of 249.
void WindowPeer::SetFrame(BRect frame)
{
	fState.frame = frame;
	if (fWidget == nullptr)
		return;
	QRect geometry = GeometryOf(frame);
	fRequested = geometry;
	// Fixes the new size before setGeometry(), which would otherwise be held to the size fixed
	// earlier.
	if ((fState.flags & B_NOT_RESIZABLE) != 0)
		fWidget->setFixedSize(geometry.size());
	if (fWidget->geometry() != geometry)
		fWidget->setGeometry(geometry);
	if (fTopView != nullptr)
		fTopView->SetFrame(BRect(0, 0, float(geometry.width() - 1),
		    float(geometry.height() - 1)));
}

void WindowPeer::SetTitle(const std::string& title)
{
	fState.title = title;
	if (fWidget != nullptr)
		fWidget->setWindowTitle(QString::fromStdString(title));
}

// A fixed window is skipped, as its minimum and maximum are what setFixedSize() uses to hold the
// size. For the others an extent of 99 means 100 pixels and one of -5 becomes 0. Infinite or very
// large values turn into QWIDGETSIZE_MAX, Qt's value for no maximum.
void WindowPeer::SetSizeLimits(float minWidth, float maxWidth,
    float minHeight, float maxHeight)
{
	if (fWidget == nullptr || (fState.flags & B_NOT_RESIZABLE) != 0)
		return;
	auto pixels = [](float extent) {
		if (!std::isfinite(extent) || extent >= float(QWIDGETSIZE_MAX))
			return QWIDGETSIZE_MAX;
		return std::max(0, int(std::lround(extent)) + 1);
	};
	fWidget->setMinimumSize(pixels(minWidth), pixels(minHeight));
	fWidget->setMaximumSize(pixels(maxWidth), pixels(maxHeight));
}

// The scale is stored before the hook runs, so a hook that reads it finds this window's value.
// Showing twice does nothing, and fConnected prevents a second start.
void WindowPeer::Show()
{
	if (fWidget == nullptr || fShown)
		return;
	fShown = true;
	fWidget->show();
	if (fState.pixelScale != nullptr)
		fState.pixelScale->store(float(fWidget->devicePixelRatioF()));
	if (fDirectHook && !fConnected) {
		fConnected = true;
		fDirectHook(B_DIRECT_START, FrameOf(fWidget->geometry()));
	}
}

void WindowPeer::Hide()
{
	if (fWidget == nullptr || !fShown)
		return;
	fShown = false;
	// The hook hears of the stop while the window is still on screen, and a later Show() starts it
	// anew.
	if (fConnected) {
		fConnected = false;
		if (fDirectHook)
			fDirectHook(B_DIRECT_STOP, FrameOf(fWidget->geometry()));
	}
	fWidget->hide();
}

void WindowPeer::Activate()
{
	if (fWidget == nullptr)
		return;
	// The offscreen display has no stacking order and says so on stderr.
	if (QGuiApplication::platformName() != QLatin1String("offscreen"))
		fWidget->raise();
	fWidget->activateWindow();
}

void WindowPeer::FrameTaken()
{
	if (fConnected && fDirectHook && fWidget != nullptr)
		fDirectHook(B_DIRECT_MODIFY, FrameOf(fWidget->geometry()));
}

// An open start is closed with a stop before the hook is dropped. A second call finds nothing left
// to do, so the destructor may follow an earlier Disconnect().
void WindowPeer::Disconnect()
{
	if (fConnected && fDirectHook && fWidget != nullptr)
		fDirectHook(B_DIRECT_STOP, FrameOf(fWidget->geometry()));
	fConnected = false;
	fDirectHook = nullptr;
	fState.target = BMessenger();
}

// Hook and Show() may come in either order: a window already on screen starts the connection here,
// a hidden one when it is shown.
void WindowPeer::SetDirectHook(DirectHook hook)
{
	fDirectHook = std::move(hook);
	if (fShown && !fConnected && fDirectHook && fWidget != nullptr) {
		fConnected = true;
		fDirectHook(B_DIRECT_START, FrameOf(fWidget->geometry()));
	}
}

void WindowPeer::PostToModel(BMessage* message) const
{
	if (!fState.target.IsValid())
		return;
	if (DisplayServer* server = DisplayServer::Get())
		server->NoteMessagePosted();
	fState.target.SendMessage(message, static_cast<BHandler*>(nullptr));
}

void WindowPeer::Moved(QPoint position)
{
	// The model asked for this position or has already been told of it. Recording a new one below
	// keeps a repeated event from being posted twice.
	if (position == fRequested.topLeft())
		return;
	fRequested.moveTopLeft(position);
	BMessage message(B_WINDOW_MOVED);
	message.AddInt64("when", system_time());
	message.AddPoint("where", BPoint(float(position.x()), float(position.y())));
	PostToModel(&message);
}

void WindowPeer::Resized(QSize oldSize, QSize size)
{
	(void)oldSize;
	// The top view follows at once, and its children by their rules, so
	// the window looks right before the model has caught up.
	if (fTopView != nullptr)
		fTopView->SetFrame(BRect(0, 0, float(size.width() - 1),
		    float(size.height() - 1)));
	// The test comes after the top view has followed, because the view must fit whoever caused the
	// change. Just the message is held back.
	if (size == fRequested.size())
		return;
	fRequested.setSize(size);
	BMessage message(B_WINDOW_RESIZED);
	message.AddInt64("when", system_time());
	message.AddFloat("width", float(size.width() - 1));
	message.AddFloat("height", float(size.height() - 1));
	PostToModel(&message);
}

void WindowPeer::KeyEvent(QKeyEvent* event)
{
	BMessage message;
	BuildKeyMessage(event, &message);
	PostToModel(&message);
}

void WindowPeer::FilesDropped(const std::vector<std::string>& paths, QPoint where)
{
	BMessage message(B_SIMPLE_DATA);
	message.AddInt64("when", system_time());
	message.AddPoint("_drop_point_", BPoint(float(where.x()), float(where.y())));
	for (const std::string& path : paths) {
		entry_ref ref;
		// A path that gives no reference is left out without stopping the rest: of three files
		// with one failing, two are sent. If none is left, no message goes out.
		if (BEntry(path.c_str()).GetRef(&ref) == B_OK)
			message.AddRef("refs", &ref);
	}
	if (!message.HasRef("refs"))
		return;
	PostToModel(&message);
}

void WindowPeer::CloseRequested()
{
	// A window without a close box cannot be closed by the user, also not
	// through the window manager's other ways.
	if ((fState.flags & B_NOT_CLOSABLE) != 0)
		return;
	BMessage message(B_QUIT_REQUESTED);
	PostToModel(&message);
}

void WindowPeer::ScreenChanged()
{
	if (fWidget == nullptr || fState.pixelScale == nullptr)
		return;
	const float scale = float(fWidget->devicePixelRatioF());
	// exchange() stores the new scale and returns the old one in a single step. Going from 1 to 2
	// tells a connected hook of a change, though the frame may be the same; moving between screens
	// of equal scale does not.
	if (fState.pixelScale->exchange(scale) == scale)
		return;
	if (fConnected && fDirectHook)
		fDirectHook(B_DIRECT_MODIFY, FrameOf(fWidget->geometry()));
}

void WindowPeer::ActivationChanged(bool active)
{
	BMessage message(B_WINDOW_ACTIVATED);
	message.AddInt64("when", system_time());
	// Gaining and losing activation use the same message, told apart by this field.
	message.AddBool("active", active);
	PostToModel(&message);
}

} // namespace BPrivate
