/*
 * Keeps the model of a window and mirrors it to a peer on the display server. Calls from the
 * program change the fields under fStateLock, release it, then post a closure holding copied
 * values through _PostToPeer(). News from the peer travels the other way: DispatchMessage() routes
 * input to the views and hands frame reports to _FrameChanged(), which updates the model, the
 * views and then the hooks. Without a display server fPeer stays null, so the posts fall away
 * while the model works on.
 */
#include <Window.h>

#include "server/DisplayServer.h"
#include "server/WindowPeer.h"

#include <Application.h>
#include <Autolock.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <TextControl.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

using BPrivate::DisplayServer;
using BPrivate::WindowPeer;

namespace {

// A static inside a function is built at its first use, so the lock is ready even when called
// during another file's static initialisation.
std::mutex& StartHandlerLock()
{
	static std::mutex lock;
	return lock;
}

// Returns a reference to the one shared handler, so callers hold StartHandlerLock() while they
// read or replace it.
BPrivate::WindowStartHandler& StartHandler()
{
	static BPrivate::WindowStartHandler handler;
	return handler;
}

// A width or height below zero has no window to show: keep it at zero.
float ValidExtent(float value)
{
	// NaN and the infinities also become 0, so one bad size can't spread into the frame and the
	// views' layout.
	return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// No finite float is greater than this, so the comparisons and the clamp treat it as having no
// maximum.
const float kNoLimit = std::numeric_limits<float>::max();

} // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type,
	uint32 flags, uint32 workspace)
	: BLooper(title),
	  fStateLock("window state"),
	  fFrame(frame.left, frame.top,
		  frame.left + ValidExtent(frame.Width()),
		  frame.top + ValidExtent(frame.Height())),
	  fTitle(title != nullptr ? title : ""),
	  fType(type),
	  fFlags(flags),
	  fWorkspaces(workspace),
	  fShowLevel(1),
	  fStarted(false),
	  fActive(false),
	  fMinWidth(0.0f),
	  fMaxWidth(kNoLimit),
	  fMinHeight(0.0f),
	  fMaxHeight(kNoLimit),
	  fTopView(nullptr),
	  fFocus(nullptr),
	  fPeer(nullptr),
	  fPixelScale(std::make_shared<std::atomic<float>>(1.0f))
{
	if (DisplayServer* server = DisplayServer::Get()) {
		BPrivate::WindowPeerState state;
		// The pointer is handed over rather than a value, so a scale the peer stores later is what
		// PixelScale() reads.
		state.pixelScale = fPixelScale;
		state.frame = fFrame;
		state.title = fTitle;
		state.type = type;
		state.flags = flags;
		state.target = BMessenger(this);
		fPeer = new WindowPeer(state);
		// The closure captures this local copy. Naming fPeer inside it would capture the window
		// instead and read the member on the server's side.
		WindowPeer* peer = fPeer;
		server->Post([peer] { peer->Build(); });
	}
	fTopView = new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, 0);
	fTopView->fIsTopView = true;
	fTopView->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	fTopView->_SetWindow(this);
	BApplication::_AddWindow(this);
}

BWindow::~BWindow()
{
	BApplication::_RemoveWindow(this);
	// The views leave first (their hooks run, their peers go), then the
	// window's own peer.
	BView* top = fTopView;
	// ResizeTo() tests this pointer, so a detach hook that resizes the window leaves the departing
	// tree alone.
	fTopView = nullptr;
	top->_SetWindow(nullptr);
	delete top;
	if (fPeer != nullptr) {
		// The peer is deleted on the server, not here, because changes posted earlier hold the raw
		// pointer and may still be waiting to run.
		WindowPeer* peer = fPeer;
		fPeer = nullptr;
		if (DisplayServer* server = DisplayServer::Get())
			server->Post([peer] { delete peer; });
	}
}

// A case that breaks out of the switch goes to BLooper for ordinary dispatch; one that returns has
// consumed the message.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
	case B_MOUSE_DOWN:
	case B_MOUSE_UP:
	case B_MOUSE_MOVED:
	case B_KEY_DOWN:
	case B_KEY_UP:
	case '_UPD': {
		BView* view = dynamic_cast<BView*>(handler);
		if (view == nullptr && handler == this
		    && (message->what == B_KEY_DOWN || message->what == B_KEY_UP))
			view = fFocus;
		// Enter is tried on the default button before the focus view sees it; when this returns
		// false the key goes on as usual.
		if (message->what == B_KEY_DOWN && _ClickDefaultButton(message, view))
			return;
		// The view may have left this window since the message was queued, so its current window
		// is checked first.
		if (view != nullptr && view->Window() == this) {
			view->_HandleEvent(message);
			return;
		}
		// Input addressed to the window itself with no view to take it, such as a key without a
		// focus, ends here.
		if (handler == this)
			return;
		break;
	}
	case B_WINDOW_RESIZED:
		if (handler == this) {
			float width = 0, height = 0;
			if (message->FindFloat("width", &width) == B_OK
			    && message->FindFloat("height", &height) == B_OK) {
				_FrameChanged(nullptr, &width, &height);
			}
			return;
		}
		break;
	case B_WINDOW_MOVED:
		if (handler == this) {
			BPoint where;
			if (message->FindPoint("where", &where) == B_OK)
				_FrameChanged(&where, nullptr, nullptr);
			return;
		}
		break;
	case B_WINDOW_ACTIVATED:
		if (handler == this) {
			bool active = false;
			if (message->FindBool("active", &active) == B_OK) {
				{
					// The lock covers just the assignment, so the hook runs without it and already
					// finds IsActive() up to date.
					BAutolock guard(fStateLock);
					fActive = active;
				}
				WindowActivated(active);
			}
			return;
		}
		break;
	default:
		break;
	}
	BLooper::DispatchMessage(message, handler);
}

// Null arguments mean "unchanged": a move passes only the place, a resize only the size. With a
// frame of (10, 10, 109, 59), a width of 199 and a height of 59 give (10, 10, 209, 69). The size
// limits are not applied to these reports.
void BWindow::_FrameChanged(const BPoint* where, const float* width,
    const float* height)
{
	BRect old;
	BRect frame;
	{
		BAutolock guard(fStateLock);
		old = fFrame;
		if (where != nullptr)
			fFrame.OffsetTo(*where);
		if (width != nullptr && height != nullptr) {
			fFrame.right = fFrame.left + ValidExtent(*width);
			fFrame.bottom = fFrame.top + ValidExtent(*height);
		}
		frame = fFrame;
	}
	if (frame == old)
		return;
	if (frame.Width() != old.Width() || frame.Height() != old.Height())
		fTopView->_SetFrame(BRect(0, 0, frame.Width(), frame.Height()));
	// Posted after the views have taken their new size, the same order as in ResizeTo(). The hooks
	// come last, so they see the window and its views settled.
	_PostToPeer([](WindowPeer* peer) { peer->FrameTaken(); });
	if (frame.LeftTop() != old.LeftTop())
		FrameMoved(frame.LeftTop());
	if (frame.Width() != old.Width() || frame.Height() != old.Height())
		FrameResized(frame.Width(), frame.Height());
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BWindow::FrameMoved(BPoint) {}

void BWindow::FrameResized(float, float) {}

void BWindow::WindowActivated(bool) {}

void BWindow::AddChild(BView* child, BView* before)
{
	fTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}

BView* BWindow::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// The search starts at the children, so the internal top view is never returned to the caller.
	for (int32 i = 0; i < fTopView->CountChildren(); i++) {
		if (BView* found = fTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

BView* BWindow::CurrentFocus() const
{
	return fFocus;
}

void BWindow::Sync() const
{
	if (fPeer == nullptr)
		return;
	if (DisplayServer* server = DisplayServer::Get())
		server->Sync();
}

// Each change is posted as it is made, so nothing is held back here to hand on.
void BWindow::Flush() const {}

namespace {

// The default button in the tree under `view`, or null.
BButton* FindDefaultButton(BView* view)
{
	// Searches depth first, a view before its children, and the first default button found wins.
	BButton* button = dynamic_cast<BButton*>(view);
	if (button != nullptr && button->IsDefault())
		return button;
	for (int32 i = 0; i < view->CountChildren(); i++) {
		if (BButton* found = FindDefaultButton(view->ChildAt(i)))
			return found;
	}
	return nullptr;
}

} // namespace

void BWindow::SetDefaultButton(BButton* button)
{
	// The buttons keep the part, one per window.
	if (button != nullptr) {
		// A button that belongs to another window, or to none, is ignored.
		if (button->Window() == this)
			button->MakeDefault(true);
		return;
	}
	if (BButton* current = DefaultButton())
		current->MakeDefault(false);
}

BButton* BWindow::DefaultButton() const
{
	// The answer is looked up in the tree each time rather than cached, so removing a button can't
	// leave a stale pointer behind.
	for (int32 i = 0; i < CountChildren(); i++) {
		if (BButton* button = FindDefaultButton(ChildAt(i)))
			return button;
	}
	return nullptr;
}

bool BWindow::_ClickDefaultButton(BMessage* keyDown, BView* focus)
{
	const char* bytes = nullptr;
	if (keyDown->FindString("bytes", &bytes) != B_OK
	    || std::strcmp(bytes, "\n") != 0)
		return false;
	// A message without modifiers counts as none held. Shift is not in the mask below, so Shift
	// with Enter still clicks.
	int32 modifiers = 0;
	keyDown->FindInt32("modifiers", &modifiers);
	if ((modifiers & (B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY)) != 0)
		return false;
	if (dynamic_cast<BTextControl*>(focus) != nullptr)
		return false;
	BButton* button = DefaultButton();
	// A disabled or hidden default button doesn't swallow the key; the focus view gets it.
	if (button == nullptr || !button->IsEnabled() || button->IsHidden())
		return false;
	button->Invoke();
	return true;
}

void BWindow::Activate(bool active)
{
	// fActive is not touched here; it changes when B_WINDOW_ACTIVATED arrives in
	// DispatchMessage().
	if (active)
		_PostToPeer([](WindowPeer* peer) { peer->Activate(); });
}

bool BWindow::IsActive() const
{
	BAutolock guard(fStateLock);
	return fActive;
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight,
    float maxHeight)
{
	{
		BAutolock guard(fStateLock);
		fMinWidth = minWidth;
		fMaxWidth = maxWidth;
		fMinHeight = minHeight;
		fMaxHeight = maxHeight;
	}
	_PostToPeer([=](WindowPeer* peer) {
		peer->SetSizeLimits(minWidth, maxWidth, minHeight, maxHeight);
	});
	// A window outside its new limits is brought within them.
	const BRect frame = Frame();
	// The current size is passed on purpose, since ResizeTo() does the clamping: a width of 399
	// with a new maximum of 299 becomes 299.
	if (frame.Width() < minWidth || frame.Width() > maxWidth
	    || frame.Height() < minHeight || frame.Height() > maxHeight)
		ResizeTo(frame.Width(), frame.Height());
}

void BWindow::GetSizeLimits(float* minWidth, float* maxWidth,
    float* minHeight, float* maxHeight) const
{
	// All four values are read under one lock, so they belong to the same SetSizeLimits() call.
	// Null pointers are skipped.
	BAutolock guard(fStateLock);
	if (minWidth != nullptr)
		*minWidth = fMinWidth;
	if (maxWidth != nullptr)
		*maxWidth = fMaxWidth;
	if (minHeight != nullptr)
		*minHeight = fMinHeight;
	if (maxHeight != nullptr)
		*maxHeight = fMaxHeight;
}

BRect BWindow::Frame() const
{
	BAutolock guard(fStateLock);
	return fFrame;
}

BRect BWindow::Bounds() const
{
	BAutolock guard(fStateLock);
	return BRect(0.0f, 0.0f, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}

void BWindow::MoveTo(float x, float y)
{
	// A bad coordinate leaves the window where it is, unlike a bad size, which becomes 0.
	if (!std::isfinite(x) || !std::isfinite(y))
		return;
	BRect frame;
	{
		BAutolock guard(fStateLock);
		fFrame.OffsetTo(x, y);
		frame = fFrame;
	}
	_PostToPeer([frame](WindowPeer* peer) {
		peer->SetFrame(frame);
		peer->FrameTaken();
	});
}

void BWindow::MoveBy(float dx, float dy)
{
	BRect frame = Frame();
	MoveTo(frame.left + dx, frame.top + dy);
}

void BWindow::ResizeTo(float width, float height)
{
	BRect frame;
	{
		BAutolock guard(fStateLock);
		// Within the size limits, as the user can resize the window.
		width = std::clamp(ValidExtent(width), fMinWidth,
		    std::max(fMinWidth, fMaxWidth));
		// std::clamp needs a lower bound no greater than the upper one, hence the std::max. When
		// the limits contradict each other the minimum wins: a minimum of 200 and a maximum of 100
		// give 200.
		height = std::clamp(ValidExtent(height), fMinHeight,
		    std::max(fMinHeight, fMaxHeight));
		fFrame.right = fFrame.left + width;
		fFrame.bottom = fFrame.top + height;
		frame = fFrame;
	}
	// The views follow in the model at once; the peer gets the new frame
	// after them, so that a direct window is told once everything fits.
	if (fTopView != nullptr)
		fTopView->_SetFrame(BRect(0, 0, frame.Width(), frame.Height()));
	_PostToPeer([frame](WindowPeer* peer) {
		peer->SetFrame(frame);
		peer->FrameTaken();
	});
}

void BWindow::ResizeBy(float dx, float dy)
{
	BRect frame = Frame();
	ResizeTo(frame.Width() + dx, frame.Height() + dy);
}

float BWindow::PixelScale() const
{
	// Relaxed order is enough because the scale stands alone; no other data is read on the
	// strength of it.
	return fPixelScale->load(std::memory_order_relaxed);
}

const char* BWindow::Title() const
{
	BAutolock guard(fStateLock);
	return fTitle.c_str();
}

void BWindow::SetTitle(const char* title)
{
	// A null title becomes an empty one, and the closure gets its own copy, so it never reads
	// fTitle without the lock.
	std::string text = title != nullptr ? title : "";
	{
		BAutolock guard(fStateLock);
		fTitle = text;
	}
	_PostToPeer([text](WindowPeer* peer) { peer->SetTitle(text); });
}

window_type BWindow::Type() const
{
	return fType;
}

uint32 BWindow::Flags() const
{
	return fFlags;
}

uint32 BWindow::Workspaces() const
{
	return fWorkspaces;
}

void BWindow::Show()
{
	bool start = false;
	bool appear = false;
	{
		BAutolock guard(fStateLock);
		// The level starts at 1, so the first Show() brings it to 0 and the window appears. After
		// two Hide() calls it is 2; one Show() gives 1 and changes nothing on screen, the next
		// gives 0.
		fShowLevel--;
		appear = fShowLevel == 0;
		// Starting is separate from appearing: a window hidden before its first Show() goes from 2
		// to 1, stays hidden, yet its thread starts.
		if (!fStarted) {
			fStarted = true;
			start = true;
		}
	}
	if (appear) {
		_PostToPeer([](WindowPeer* peer) {
			peer->Show();
			peer->Activate();
		});
	}
	if (!start)
		return;
	BPrivate::WindowStartHandler handler;
	{
		std::lock_guard<std::mutex> guard(StartHandlerLock());
		// Copied out so that the handler is called without the lock and may itself call
		// SetWindowStartHandler().
		handler = StartHandler();
	}
	// Must be made before Run(), as the running thread may delete the window; past that point only
	// locals are used.
	const BMessenger self = handler ? BMessenger(this) : BMessenger();
	Run();
	if (handler)
		handler(self);
}

BPrivate::WindowStartHandler BPrivate::SetWindowStartHandler(WindowStartHandler handler)
{
	std::lock_guard<std::mutex> guard(StartHandlerLock());
	// Taking the old handler and storing the new one under a single lock keeps another thread from
	// seeing the emptied state between them.
	WindowStartHandler previous = std::move(StartHandler());
	StartHandler() = std::move(handler);
	return previous;
}

void BWindow::Hide()
{
	bool vanish = false;
	{
		BAutolock guard(fStateLock);
		fShowLevel++;
		// Only the step from 0 to 1 hides the peer; deeper hides just count.
		vanish = fShowLevel == 1;
	}
	if (vanish)
		_PostToPeer([](WindowPeer* peer) { peer->Hide(); });
}

bool BWindow::IsHidden() const
{
	BAutolock guard(fStateLock);
	return fShowLevel > 0;
}

void BWindow::_PostToPeer(std::function<void(WindowPeer*)> change) const
{
	if (fPeer == nullptr)
		return;
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return;
	// The closure holds the peer and the change but not the window, so it can run after the window
	// is gone. Changes must likewise capture values, not `this`.
	WindowPeer* peer = fPeer;
	server->Post([peer, change = std::move(change)] { change(peer); });
}

BPrivate::WindowPeer* BPrivate::PeerOf(const BWindow* window)
{
	return window != nullptr ? window->fPeer : nullptr;
}
