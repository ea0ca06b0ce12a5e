// The display server's side of a window: a top-level widget.
//
// Made on the thread that builds the window, used only on the server
// thread afterwards (see ViewPeer.h for the rules). The window's top view
// has its own peer, whose widget fills this one.
#ifndef _WINDOW_PEER_H
#define _WINDOW_PEER_H

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include <QPointer>
#include <QWidget>

class QKeyEvent;

#include <functional>
#include <string>
#include <atomic>
#include <memory>
#include <vector>

namespace BPrivate {

class ViewPeer;

struct WindowPeerState {
	BRect frame;
	std::string title;
	window_type type = B_TITLED_WINDOW;
	uint32 flags = 0;
	BMessenger target;
	// Where the peer keeps the screen's pixels per unit for the model.
	std::shared_ptr<std::atomic<float>> pixelScale;
};

class WindowPeer {
public:
	explicit WindowPeer(const WindowPeerState& state);
	virtual ~WindowPeer();

	// Makes the widget, hidden. Called once, first.
	void Build();
	QWidget* Widget() const { return fWidget; }
	const BMessenger& Target() const { return fState.target; }

	void SetFrame(BRect frame);
	void SetTitle(const std::string& title);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight,
	    float maxHeight);
	void Show();
	void Hide();
	bool IsShown() const { return fShown; }
	void Activate();
	// The model has taken the frame the peer last reported (or set one
	// itself): a direct window may now be told.
	void FrameTaken();
	// The window is going: no more messages to it, no more calls into it.
	void Disconnect();

	// For direct windows: called on the server thread with B_DIRECT_START
	// once the window is shown, B_DIRECT_MODIFY after FrameTaken() while it
	// is shown, B_DIRECT_STOP when it is hidden or disconnected. The frame
	// is the content area on screen.
	typedef std::function<void(uint32 state, BRect frame)> DirectHook;
	void SetDirectHook(DirectHook hook);

	// Posts a message to the window and counts it as server activity.
	void PostToModel(BMessage* message) const;

	// Every window peer built and not yet deleted (server thread only).
	static std::vector<WindowPeer*> All();

	// For the top view's peer, which fills the window.
	void SetTopView(ViewPeer* peer) { fTopView = peer; }
	ViewPeer* TopView() const { return fTopView; }

protected:
	friend class TopLevelWidget;

	// From the widget: the user moved, resized, closed or (de)activated.
	void Moved(QPoint position);
	void Resized(QSize oldSize, QSize size);
	void KeyEvent(QKeyEvent* event);
	// Local files dropped on the window, at a point of its content.
	void FilesDropped(const std::vector<std::string>& paths, QPoint where);
	void CloseRequested();
	void ActivationChanged(bool active);
	// The widget may be on a screen of another density: the model's pixel
	// scale follows, and a direct window hears of it.
	void ScreenChanged();

	WindowPeerState fState;
	bool fShown;
	bool fConnected;
	DirectHook fDirectHook;

private:
	WindowPeer(const WindowPeer&) = delete;
	WindowPeer& operator=(const WindowPeer&) = delete;

	QPointer<QWidget> fWidget;
	ViewPeer* fTopView;
	// The last geometry the model asked for: its echo from the window
	// system is not reported back.
	QRect fRequested;
};

} // namespace BPrivate

#endif
