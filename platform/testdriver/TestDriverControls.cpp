/*
 * Works controls the way a user's hands would and reads back what their peer widgets show, for
 * tests. A call names a kit view; WithPeer finds that view's peer under the window's lock and runs
 * a small action on the display server. Actions that imitate input are posted and return at once,
 * so a test has to wait before it looks at the outcome, while readers wait for the action and fill
 * the caller's variables before they return. SliderHand differs in keeping the peer between calls,
 * from its constructor to its destructor. The paint recorder is an event filter that lives on the
 * display thread.
 */
#include <TestDriverControls.h>

#include <Box.h>
#include <Control.h>
#include <Slider.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TextControl.h>

#include "server/BoxPeer.h"
#include "server/ControlPeer.h"
#include "server/DisplayServer.h"
#include "server/SliderPeer.h"
#include "server/StatusBarPeer.h"
#include "server/StringViewPeer.h"
#include "server/TextControlPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>

namespace BPrivate {

// Reaches the peers of the kit's views, for the driver alone.
class ControlsDriverAccess {
public:
	// Tries the kit classes one after another and gives null for any other view, which WithPeer
	// turns into B_BAD_VALUE.
	static ViewPeer* PeerOf(BView* view)
	{
		if (auto* control = dynamic_cast<BControl*>(view))
			return control->_Peer();
		if (auto* label = dynamic_cast<BStringView*>(view))
			return label->_Peer();
		if (auto* box = dynamic_cast<BBox*>(view))
			return box->_Peer();
		if (auto* bar = dynamic_cast<BStatusBar*>(view))
			return bar->_Peer();
		return nullptr;
	}
};

namespace TestDriver {

namespace {

// Runs `action` with the view's peer on the display server. The window's
// lock is held while the action is handed over, so the peer is alive when
// it runs: its deletion would be posted after the action. `wait` waits for
// the action to end (for readers), still under the lock, which is safe
// because the server never waits for a window.
status_t WithPeer(
    BView* view, bool wait, const std::function<void(ViewPeer*)>& action)
{
	if (view == nullptr)
		return B_BAD_VALUE;
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return B_NO_INIT;
	// A view that is in no window has no looper to lock, so it ends here and no action is run.
	if (!view->LockLooper())
		return B_BAD_VALUE;
	ViewPeer* peer = ControlsDriverAccess::PeerOf(view);
	status_t status = B_OK;
	// Call can capture by reference because this frame stays alive until the action ends. Post
	// returns first, so its lambda carries copies of the peer pointer and the action. For a posted
	// action B_OK therefore means only that it was handed over.
	if (peer == nullptr)
		status = B_BAD_VALUE;
	else if (wait)
		server->Call([&] { action(peer); });
	else
		server->Post([peer, action] { action(peer); });
	view->UnlockLooper();
	return status;
}

// Where a click on the widget counts.
QPoint ClickPoint(QWidget* widget)
{
	// A check box or radio button may be far wider than the part that reacts. In one 200 pixels
	// wide the middle is x = 99, which can lie beyond a short label, so the centre of the
	// indicator is used instead.
	QStyle::SubElement element;
	if (qobject_cast<QCheckBox*>(widget) != nullptr)
		element = QStyle::SE_CheckBoxIndicator;
	else if (qobject_cast<QRadioButton*>(widget) != nullptr)
		element = QStyle::SE_RadioButtonIndicator;
	else
		return widget->rect().center();
	QStyleOptionButton option;
	option.initFrom(widget);
	return widget->style()->subElementRect(element, &option, widget).center();
}

void SendClick(QWidget* widget)
{
	// sendEvent delivers before it returns, so both events can live on the stack. The press must
	// come first, since a button clicks on a release only if it was down. The buttons argument is
	// the state after the event: left held for the press, none for the release.
	QPointF local(ClickPoint(widget));
	QPointF global(widget->mapToGlobal(local.toPoint()));
	QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton,
	    Qt::LeftButton, Qt::NoModifier);
	QApplication::sendEvent(widget, &press);
	QMouseEvent release(QEvent::MouseButtonRelease, local, global,
	    Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
	QApplication::sendEvent(widget, &release);
}

} // namespace

status_t ClickControl(BControl* control)
{
	// B_OK does not prove a click: a peer that is no ControlPeer, or has no input widget, is
	// passed over silently.
	return WithPeer(control, false, [](ViewPeer* peer) {
		auto* controlPeer = dynamic_cast<ControlPeer*>(peer);
		QWidget* input
		    = controlPeer != nullptr ? controlPeer->InputWidget() : nullptr;
		if (input != nullptr)
			SendClick(input);
	});
}

status_t DragSlider(BSlider* slider, const std::vector<int32>& values)
{
	// The vector is captured by value because the caller's may be gone when the posted action
	// runs.
	return WithPeer(slider, false, [values](ViewPeer* peer) {
		if (auto* sliderPeer = dynamic_cast<SliderPeer*>(peer))
			sliderPeer->Drag(values.data(), int32(values.size()));
	});
}

status_t HoldSlider(BSlider* slider, bool hold)
{
	// The result of Hold() is dropped here; SliderHand is the way to learn whether the slider was
	// taken.
	return WithPeer(slider, false, [hold](ViewPeer* peer) {
		if (auto* sliderPeer = dynamic_cast<SliderPeer*>(peer))
			sliderPeer->Hold(hold);
	});
}

// Takes hold of the slider and waits for the answer, so `held` is set before it is read. fPeer
// stays null if the slider is null, cannot be locked, has no slider peer or refuses the hold, and
// InitCheck() then reports B_BAD_VALUE. The peer is used later without the window's lock, so the
// slider must outlive the hand.
SliderHand::SliderHand(BSlider* slider) : fPeer(nullptr)
{
	DisplayServer* server = DisplayServer::Get();
	if (slider == nullptr || server == nullptr || !slider->LockLooper())
		return;
	auto* peer
	    = dynamic_cast<SliderPeer*>(ControlsDriverAccess::PeerOf(slider));
	bool held = false;
	if (peer != nullptr)
		server->Call([peer, &held] { held = peer->Hold(true); });
	if (held)
		fPeer = peer;
	slider->UnlockLooper();
}

SliderHand::~SliderHand()
{
	if (fPeer == nullptr)
		return;
	// Waited for, so that nothing of the hand reaches the slider later.
	auto* peer = static_cast<SliderPeer*>(fPeer);
	DisplayServer::Get()->Call([peer] { peer->Hold(false); });
}

status_t SliderHand::InitCheck() const
{
	return fPeer != nullptr ? B_OK : B_BAD_VALUE;
}

void SliderHand::Move(int32 value)
{
	if (fPeer == nullptr)
		return;
	auto* peer = static_cast<SliderPeer*>(fPeer);
	DisplayServer::Get()->Post([peer, value] { peer->Move(value); });
}

status_t TypeInto(BTextControl* control, const char* text, bool commit)
{
	// Copied before posting, so the caller may free its text at once. Null becomes an empty
	// string, and `commit` is still passed on.
	std::string typed = text != nullptr ? text : "";
	return WithPeer(control, false, [typed, commit](ViewPeer* peer) {
		if (auto* textPeer = dynamic_cast<TextControlPeer*>(peer))
			textPeer->Type(typed, commit);
	});
}

status_t ClearField(BTextControl* control)
{
	return WithPeer(control, false, [](ViewPeer* peer) {
		if (auto* textPeer = dynamic_cast<TextControlPeer*>(peer))
			textPeer->Clear();
	});
}

status_t LeaveField(BTextControl* control)
{
	return WithPeer(control, false, [](ViewPeer* peer) {
		if (auto* textPeer = dynamic_cast<TextControlPeer*>(peer))
			textPeer->LoseFocus();
	});
}

status_t PeerLabel(BView* view, std::string* label)
{
	if (label == nullptr)
		return B_BAD_VALUE;
	// A peer of none of these three kinds leaves *label as it was, and the status is still B_OK.
	return WithPeer(view, true, [label](ViewPeer* peer) {
		if (auto* control = dynamic_cast<ControlPeer*>(peer))
			*label = control->ShownLabel();
		else if (auto* text = dynamic_cast<StringViewPeer*>(peer))
			*label = text->ShownText();
		else if (auto* box = dynamic_cast<BoxPeer*>(peer))
			*label = box->ShownLabel();
	});
}

status_t PeerProgress(BStatusBar* bar, std::string* leading,
    std::string* trailing, float* fraction)
{
	if (leading == nullptr || trailing == nullptr || fraction == nullptr)
		return B_BAD_VALUE;
	return WithPeer(bar, true, [=](ViewPeer* peer) {
		if (auto* statusPeer = dynamic_cast<StatusBarPeer*>(peer)) {
			// One snapshot supplies all three values, so they belong to the same moment.
			StatusBarPeerState shown = statusPeer->Shown();
			*leading = shown.leading;
			*trailing = shown.trailing;
			*fraction = shown.fraction;
		}
	});
}

namespace {

// Watches the paints of a status bar's bar, on the display thread; read
// on the display thread too.
class PaintRecorder : public QObject {
public:
	// The bar is the recorder's parent, so Qt deletes the recorder along with it.
	explicit PaintRecorder(QProgressBar* bar) : QObject(bar), fBar(bar) {}

	bool eventFilter(QObject* watched, QEvent* event) override
	{
		if (watched == fBar && event->type() == QEvent::Paint) {
			// The fraction is the value's place in the range: 25 in 0 to 100 gives 0.25. Where
			// minimum equals maximum the divisor becomes 1, which avoids dividing by zero. Hidden
			// text is recorded as an empty string.
			fPaints.push_back(ProgressPaint{fBar->isTextVisible()
			                                    ? fBar->text().toStdString()
			                                    : std::string(),
			    float(fBar->value() - fBar->minimum())
			        / float(std::max(1, fBar->maximum() - fBar->minimum()))});
		}
		// False lets the event go on to the bar, which would otherwise not be painted.
		return false;
	}

	std::vector<ProgressPaint> fPaints;

private:
	QProgressBar* fBar;
};

} // namespace

status_t RecordProgressPaints(BStatusBar* bar)
{
	return WithPeer(bar, true, [](ViewPeer* peer) {
		QWidget* box = peer->Widget();
		QProgressBar* progress
		    = box != nullptr ? box->findChild<QProgressBar*>() : nullptr;
		if (progress == nullptr
		    || progress->findChild<PaintRecorder*>() != nullptr)
			return;
		progress->installEventFilter(new PaintRecorder(progress));
	});
}

status_t PaintedProgress(BStatusBar* bar, std::vector<ProgressPaint>* paints)
{
	if (paints == nullptr)
		return B_BAD_VALUE;
	// The list is copied on the display thread, where the filter appends to it, so the two cannot
	// overlap. A status bar without a progress bar gives an empty list.
	return WithPeer(bar, true, [paints](ViewPeer* peer) {
		QWidget* box = peer->Widget();
		QProgressBar* progress
		    = box != nullptr ? box->findChild<QProgressBar*>() : nullptr;
		PaintRecorder* recorder = progress != nullptr
		                              ? progress->findChild<PaintRecorder*>()
		                              : nullptr;
		*paints = recorder != nullptr ? recorder->fPaints
		                              : std::vector<ProgressPaint>();
	});
}

status_t PeerValue(BControl* control, int32* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	return WithPeer(control, true, [value](ViewPeer* peer) {
		if (auto* controlPeer = dynamic_cast<ControlPeer*>(peer))
			*value = controlPeer->ShownValue();
	});
}

status_t PeerEnabled(BControl* control, bool* enabled)
{
	if (enabled == nullptr)
		return B_BAD_VALUE;
	return WithPeer(control, true, [enabled](ViewPeer* peer) {
		// Qt also reports a widget as disabled when a parent is disabled. A peer without a widget
		// counts as disabled.
		QWidget* widget = peer->Widget();
		*enabled = widget != nullptr && widget->isEnabled();
	});
}

status_t PeerText(BTextControl* control, std::string* text)
{
	if (text == nullptr)
		return B_BAD_VALUE;
	return WithPeer(control, true, [text](ViewPeer* peer) {
		if (auto* textPeer = dynamic_cast<TextControlPeer*>(peer))
			*text = textPeer->ShownText();
	});
}

} // namespace TestDriver
} // namespace BPrivate
