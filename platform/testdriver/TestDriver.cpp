/*
 * Simulates user input on widgets and reads back what they show, by handing closures to the
 * display server. Input calls convert their arguments to Qt values on the caller's side, post a
 * closure and return, so B_OK means the event was handed over, not that a model has seen it.
 * Queries run through a blocking call and bring their result back. The waiting functions close the
 * gap between the two: they push work through server and windows until the server's activity
 * counter stands still. Peers travel as raw pointers, so a view's window is locked while its peer
 * is fetched and handed over, and a BWindow must be kept alive by the caller.
 */
#include <TestDriver.h>

#include "server/DisplayServer.h"
#include "server/InputMessages.h"
#include "server/ViewPeer.h"
#include "server/WindowPeer.h"

#include <Autolock.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <QCursor>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace BPrivate {
namespace TestDriver {

namespace {

// A message no window understands: its answer proves that everything
// queued before it has been handled.
const uint32 kPing = '_PNG';

// Qt's press functions take a single button, so a mask with several bits is reduced to one:
// secondary wins over tertiary, and anything else, 0 included, counts as the left button.
Qt::MouseButton FirstButton(uint32 buttons)
{
	if (buttons & B_SECONDARY_MOUSE_BUTTON)
		return Qt::RightButton;
	if (buttons & B_TERTIARY_MOUSE_BUTTON)
		return Qt::MiddleButton;
	return Qt::LeftButton;
}

// Rounds to the nearest pixel, with halves going away from zero: 2.5 becomes 3 and -2.5 becomes
// -3.
QPoint PointOf(BPoint where)
{
	return QPoint(int(std::lround(where.x)), int(std::lround(where.y)));
}

// A BRect includes its right and bottom edges, hence the - 1. A widget at (10, 20) of 100 by 50
// pixels becomes (10, 20, 109, 69). The sum is written out from left and width, which are exact
// pixel values.
BRect FrameOf(const QRect& geometry)
{
	return BRect(float(geometry.left()), float(geometry.top()),
	    float(geometry.left() + geometry.width() - 1),
	    float(geometry.top() + geometry.height() - 1));
}

// True when an answer of whatever kind came back; its content is not looked at. The limit is
// passed twice, once for delivery and once for the reply.
bool Ping(const BMessenger& target, bigtime_t timeout)
{
	BMessage ping(kPing);
	BMessage reply;
	return target.SendMessage(&ping, &reply, timeout, timeout) == B_OK;
}

// Runs `action` on the server with the view's peer widget. The window's
// lock is held while the action is posted, so the peer is alive when it
// runs.
status_t WithViewWidget(BView* view, std::function<void(QWidget*)> action)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr || view == nullptr)
		return B_NO_INIT;
	BWindow* window = view->Window();
	// From here on each way out must unlock the window, so there is a single return after the
	// Unlock() below.
	if (window == nullptr || !window->Lock())
		return B_BAD_VALUE;
	ViewPeer* peer = PeerOf(view);
	if (peer != nullptr) {
		// The closure owns `action`, because it may run after this function has returned. The
		// widget is looked up when the closure runs, not now; if the peer has none by then, the
		// action is dropped and the caller still gets B_OK.
		server->Post([peer, action = std::move(action)] {
			if (QWidget* widget = peer->Widget())
				action(widget);
		});
	}
	window->Unlock();
	return peer != nullptr ? B_OK : B_BAD_VALUE;
}

status_t WithWindowWidget(BWindow* window, std::function<void(QWidget*)> action)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr || window == nullptr)
		return B_NO_INIT;
	// The window's peer lives as long as the window; the caller keeps the
	// window alive while it drives it.
	WindowPeer* peer = PeerOf(window);
	// No lock is taken here, unlike for views, so these actions can be posted while the window is
	// busy with a message.
	if (peer == nullptr)
		return B_BAD_VALUE;
	server->Post([peer, action = std::move(action)] {
		if (QWidget* widget = peer->Widget())
			action(widget);
	});
	return B_OK;
}

// Gives the result of `query`, or `otherwise` when there is no server. Callers name Result
// explicitly, since it cannot be deduced from a lambda.
template<typename Result>
Result OnServer(std::function<Result()> query, Result otherwise)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return otherwise;
	Result result = otherwise;
	// The closure refers to locals of this function, so this must be the blocking Call(); with
	// Post() it could write to a stack frame that is gone.
	server->Call([&] { result = query(); });
	return result;
}

} // namespace

// Each round flushes the server, then the window, then the server again, and counts as quiet when
// the activity counter did not move. For this to succeed, Sync() itself must not count as
// activity.
bool WaitIdle(BWindow* window, bigtime_t timeout)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr || window == nullptr)
		return false;
	BMessenger target(window);
	bigtime_t deadline = system_time() + timeout;
	int quietRounds = 0;
	while (system_time() < deadline) {
		// Read before the first Sync(), so that work done anywhere in this round shows as a
		// difference.
		uint64 before = server->Activity();
		// Server work that is already queued may send messages to the window. Finishing it first
		// puts those messages ahead of the ping.
		server->Sync();
		if (!Ping(target, deadline - system_time()))
			return false;
		// Handling its messages may have made the window post work to the server; this second pass
		// lets that work finish and be counted before the comparison.
		server->Sync();
		// Two quiet rounds: a message the window posted to itself while
		// handling the first ping is handled before the second.
		if (server->Activity() == before) {
			if (++quietRounds == 2)
				return true;
		} else {
			// The quiet rounds must follow one another: quiet, busy, quiet is not enough, and a
			// fourth quiet round is needed.
			quietRounds = 0;
		}
	}
	return false;
}

// Works in two steps: the peers are walked on the server, which gives out messengers, and these
// are resolved to windows on the calling thread.
std::vector<BWindow*> ShownWindows()
{
	std::vector<BWindow*> windows;
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return windows;
	std::vector<BMessenger> targets;
	server->Call([&targets] {
		for (WindowPeer* peer : WindowPeer::All()) {
			if (peer->IsShown())
				targets.push_back(peer->Target());
		}
	});
	for (const BMessenger& target : targets) {
		BLooper* looper = nullptr;
		// A window that has quit since the walk leaves `looper` null; the cast then gives null too
		// and the window is skipped.
		target.Target(&looper);
		if (BWindow* window = dynamic_cast<BWindow*>(looper))
			windows.push_back(window);
	}
	return windows;
}

// Follows the same rounds as the variant for one window, but a ping that fails does not end the
// wait, since one of several windows may quit meanwhile. With no window shown it watches the
// server alone.
bool WaitIdle(bigtime_t timeout)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return false;
	bigtime_t deadline = system_time() + timeout;
	int quietRounds = 0;
	while (system_time() < deadline) {
		uint64 before = server->Activity();
		// Collected anew in each round, so that windows opened or closed by the work of the last
		// round are taken into account.
		std::vector<BMessenger> targets;
		server->Call([&targets] {
			// Only shown windows run for sure; one that was never shown has
			// no thread to answer.
			for (WindowPeer* peer : WindowPeer::All()) {
				if (peer->IsShown())
					targets.push_back(peer->Target());
			}
		});
		for (const BMessenger& target : targets) {
			if (target.IsValid())
				Ping(target, deadline - system_time());
		}
		server->Sync();
		if (server->Activity() == before) {
			if (++quietRounds == 2)
				return true;
		} else {
			quietRounds = 0;
		}
	}
	return false;
}

// `where` is relative to the view's own widget, and the press goes straight to that widget,
// whatever lies over it on screen.
status_t MouseDown(BView* view, BPoint where, uint32 buttons,
    uint32 modifiers)
{
	QPoint point = PointOf(where);
	Qt::MouseButton button = FirstButton(buttons);
	Qt::KeyboardModifiers keys = QtModifiers(modifiers);
	return WithViewWidget(view, [point, button, keys](QWidget* widget) {
		QTest::mousePress(widget, button, keys, point);
	});
}

status_t DoubleClick(BView* view, BPoint where)
{
	QPoint point = PointOf(where);
	return WithViewWidget(view, [point](QWidget* widget) {
		QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
		QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, point);
	});
}

status_t Wheel(BView* view, BPoint where, float notches)
{
	QPoint point = PointOf(where);
	return WithViewWidget(view, [point, notches](QWidget* widget) {
		// Qt counts 120 units of wheel angle for one notch: 1.5 notches give 180, and -0.5 gives
		// -60. The pixel distance stays empty, so a receiver has to go by the angle.
		const QPoint angle(0, int(std::lround(notches * 120.0f)));
		QWheelEvent event(QPointF(point), QPointF(widget->mapToGlobal(point)),
		    QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
		    false);
		// sendEvent() delivers before it returns and does not take ownership, so the event can
		// live on the stack.
		QApplication::sendEvent(widget, &event);
	});
}

status_t MouseMove(BView* view, BPoint where, uint32)
{
	QPoint point = PointOf(where);
	return WithViewWidget(view,
	    [point](QWidget* widget) { QTest::mouseMove(widget, point); });
}

status_t MouseUp(BView* view, BPoint where, uint32 modifiers)
{
	QPoint point = PointOf(where);
	Qt::KeyboardModifiers keys = QtModifiers(modifiers);
	return WithViewWidget(view, [point, keys](QWidget* widget) {
		// Which button to release is asked when the closure runs, not when MouseUp() is called, so
		// that a press posted earlier can already be in effect. If several are held, right goes
		// before middle; left is the fallback, also when Qt reports none.
		Qt::MouseButtons held = QApplication::mouseButtons();
		Qt::MouseButton button = held & Qt::RightButton ? Qt::RightButton
			: held & Qt::MiddleButton                    ? Qt::MiddleButton
			                                             : Qt::LeftButton;
		QTest::mouseRelease(widget, button, keys, point);
	});
}

status_t Click(BView* view, BPoint where, uint32 modifiers)
{
	QPoint point = PointOf(where);
	Qt::KeyboardModifiers keys = QtModifiers(modifiers);
	return WithViewWidget(view, [point, keys](QWidget* widget) {
		QTest::mouseClick(widget, Qt::LeftButton, keys, point);
	});
}

status_t Click(BView* view)
{
	if (view == nullptr)
		return B_BAD_VALUE;
	BRect bounds;
	{
		// Bounds() needs the looper's lock. It is given back before the click is sent, as the call
		// below takes the lock itself.
		if (!view->LockLooper())
			return B_BAD_VALUE;
		bounds = view->Bounds();
		view->UnlockLooper();
	}
	// Rounded down to whole coordinates: a view 100 pixels wide has a Width() of 99, and 99 / 2 =
	// 49.5 becomes 49.
	return Click(view,
	    BPoint(std::floor(bounds.Width() / 2), std::floor(bounds.Height() / 2)));
}

status_t TypeText(BWindow* window, const char* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	// Copied into a QString now, so the caller may free its buffer as soon as the call returns.
	QString typed = QString::fromUtf8(text);
	return WithWindowWidget(window, [typed](QWidget* widget) {
		widget->activateWindow();
		// The widget that would take the keyboard in this window. Without one the keys go to the
		// window's own widget.
		QWidget* focus = widget->focusWidget();
		QTest::keyClicks(focus != nullptr ? focus : widget, typed);
	});
}

status_t PressKey(BWindow* window, uint32 key, uint32 modifiers)
{
	// The key code and modifiers are translated here, so the closure carries nothing but Qt
	// values.
	Qt::Key qtKey = Qt::Key(QtKeyOf(key));
	Qt::KeyboardModifiers keys = QtModifiers(modifiers);
	return WithWindowWidget(window, [qtKey, keys](QWidget* widget) {
		// Shortcuts are meant for the active window.
		widget->activateWindow();
		QApplication::setActiveWindow(widget);
		QWidget* focus = widget->focusWidget();
		QTest::keyClick(focus != nullptr ? focus : widget, qtKey, keys);
	});
}

status_t DropFiles(
    BWindow* window, BPoint where, const std::vector<std::string>& paths)
{
	QPoint point = PointOf(where);
	QList<QUrl> urls;
	for (const std::string& path : paths)
		urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
	return WithWindowWidget(window, [point, urls](QWidget* widget) {
		// The events just point to the data. It can be a local because both are delivered before
		// the closure ends.
		QMimeData data;
		data.setUrls(urls);
		QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton,
		    Qt::NoModifier);
		// The entry is sent before the drop, as in a real drag, where a widget first learns what
		// is coming. The drop follows whatever the answer to the entry was.
		QApplication::sendEvent(widget, &enter);
		QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton,
		    Qt::NoModifier);
		QApplication::sendEvent(widget, &drop);
	});
}

status_t UserResize(BWindow* window, float width, float height)
{
	// Finite values are checked for explicitly: NaN is not < 0, so it would pass the other tests
	// and reach lround(), whose result for it is unspecified.
	if (!std::isfinite(width) || !std::isfinite(height) || width < 0
	    || height < 0)
		return B_BAD_VALUE;
	// A BRect's width is one less than its pixel count, so a width of 199 asks for 200 pixels, and
	// 0 for a single one.
	QSize size(int(std::lround(width)) + 1, int(std::lround(height)) + 1);
	return WithWindowWidget(
	    window, [size](QWidget* widget) { widget->resize(size); });
}

status_t UserMove(BWindow* window, BPoint where)
{
	QPoint point = PointOf(where);
	return WithWindowWidget(window, [point](QWidget* widget) {
		// For a top-level widget setGeometry() places the content, while move() would place the
		// window manager's frame. The size is read when the closure runs, so a resize applied
		// before it is kept.
		widget->setGeometry(QRect(point, widget->size()));
	});
}

status_t UserClose(BWindow* window)
{
	return WithWindowWidget(
	    window, [](QWidget* widget) { widget->close(); });
}

// Keeps the window locked until the server has answered, so the peer cannot go during the query.
// isVisible() needs the ancestors to be shown too, so a view in a hidden window counts as not
// visible.
bool PeerVisible(BView* view)
{
	if (view == nullptr || !view->LockLooper())
		return false;
	ViewPeer* peer = PeerOf(view);
	bool visible = OnServer<bool>(
	    [peer] {
		    return peer != nullptr && peer->Widget() != nullptr
		        && peer->Widget()->isVisible();
	    },
	    false);
	view->UnlockLooper();
	return visible;
}

bool PeerVisible(BWindow* window)
{
	WindowPeer* peer = PeerOf(window);
	return OnServer<bool>(
	    [peer] {
		    return peer != nullptr && peer->Widget() != nullptr
		        && peer->Widget()->isVisible();
	    },
	    false);
}

// Gives a default BRect when the view is null or cannot be locked, or when it has no widget or no
// server. The position is relative to the parent widget.
BRect PeerFrame(BView* view)
{
	if (view == nullptr || !view->LockLooper())
		return BRect();
	ViewPeer* peer = PeerOf(view);
	BRect frame = OnServer<BRect>(
	    [peer] {
		    if (peer == nullptr || peer->Widget() == nullptr)
			    return BRect();
		    return FrameOf(peer->Widget()->geometry());
	    },
	    BRect());
	view->UnlockLooper();
	return frame;
}

// For a top-level widget geometry() leaves out the window manager's frame, so this matches the
// position UserMove() sets.
BRect PeerFrame(BWindow* window)
{
	WindowPeer* peer = PeerOf(window);
	return OnServer<BRect>(
	    [peer] {
		    if (peer == nullptr || peer->Widget() == nullptr)
			    return BRect();
		    return FrameOf(peer->Widget()->geometry());
	    },
	    BRect());
}

status_t GrabWindow(BWindow* window, const char* pngPath)
{
	if (pngPath == nullptr)
		return B_BAD_VALUE;
	WindowPeer* peer = PeerOf(window);
	std::string path(pngPath);
	return OnServer<status_t>(
	    [peer, path] {
		    if (peer == nullptr || peer->Widget() == nullptr)
			    return B_BAD_VALUE;
		    // grab() has the widget paint itself and its children into a pixmap, so other windows
		    // on top do not show in the file. A failed save is reported as B_IO_ERROR, apart from
		    // B_BAD_VALUE for a missing widget.
		    return peer->Widget()->grab().save(QString::fromStdString(path),
		               "PNG")
		        ? B_OK
		        : B_IO_ERROR;
	    },
	    B_NO_INIT);
}

BCursorID ShownCursor()
{
	return OnServer<BCursorID>(
	    [] {
		    // Reads the application-wide override cursor; a cursor set on a single widget is not
		    // seen here.
		    const QCursor* cursor = QGuiApplication::overrideCursor();
		    if (cursor == nullptr)
			    return B_CURSOR_ID_SYSTEM_DEFAULT;
		    switch (cursor->shape()) {
		    case Qt::BusyCursor:
			    return B_CURSOR_ID_PROGRESS;
		    case Qt::ForbiddenCursor:
			    return B_CURSOR_ID_NOT_ALLOWED;
		    case Qt::CrossCursor:
			    return B_CURSOR_ID_CROSS_HAIR;
		    case Qt::OpenHandCursor:
			    return B_CURSOR_ID_GRAB;
		    case Qt::ClosedHandCursor:
			    return B_CURSOR_ID_GRABBING;
		    // Shapes without a counterpart above are reported like the default cursor.
		    default:
			    return B_CURSOR_ID_SYSTEM_DEFAULT;
		    }
	    },
	    B_CURSOR_ID_SYSTEM_DEFAULT);
}

// Writes `*color` just on success. The server stores through the caller's pointer, which works
// because OnServer() waits for it.
status_t PixelAt(BWindow* window, BPoint where, rgb_color* color)
{
	if (color == nullptr)
		return B_BAD_VALUE;
	WindowPeer* peer = PeerOf(window);
	QPoint point = PointOf(where);
	return OnServer<status_t>(
	    [peer, point, color] {
		    if (peer == nullptr || peer->Widget() == nullptr)
			    return B_BAD_VALUE;
		    QImage picture = peer->Widget()->grab().toImage();
		    // Checked against the picture itself: if it is 100 pixels wide, x may be 0 to 99, and
		    // 100 gives B_BAD_VALUE.
		    if (!picture.rect().contains(point))
			    return B_BAD_VALUE;
		    QRgb pixel = picture.pixel(point);
		    *color = make_color(uint8(qRed(pixel)), uint8(qGreen(pixel)),
		        uint8(qBlue(pixel)), 255);
		    return B_OK;
	    },
	    B_NO_INIT);
}

} // namespace TestDriver
} // namespace BPrivate
