/*
 * Holds the label, value and enabled state of a control and keeps a peer in step with them.
 * Setters change the model and then post the change; value changes also carry a serial number. A
 * user's change comes back with the number its widget had, and _IsCurrentChange() compares that
 * with the latest one. Invoke() reports the value to the target in a copy of the message.
 */
#include <Control.h>

#include "server/ControlPeer.h"
#include "server/PaintedWidget.h"

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <QLabel>

#include <algorithm>
#include <cmath>

using BPrivate::ControlPeer;
using BPrivate::ViewPeer;

BControl::BControl(BRect frame, const char* name, const char* label,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      BInvoker(message, nullptr),
      fLabel(label != nullptr ? label : ""),
      fHasLabel(label != nullptr),
      fValue(B_CONTROL_OFF),
      fEnabled(true),
      fPeerSerial(0)
{
}

BControl::~BControl() = default;

void BControl::AttachedToWindow()
{
	// A control sits on its parent's colour, as the panels expect, unless
	// the program gave it a colour of its own.
	BView* parent = Parent();
	if (parent != nullptr && ViewColor() == make_color(255, 255, 255, 255)) {
		SetViewColor(parent->ViewColor());
		SetLowColor(parent->ViewColor());
	}
	// A target set before the control joins a window stays, as long as its messenger is valid.
	if (!Messenger().IsValid() && Window() != nullptr)
		SetTarget(Window());
	BView::AttachedToWindow();
}

void BControl::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	bool hasLabel = label != nullptr;
	if (text == fLabel && hasLabel == fHasLabel)
		return;
	fLabel = text;
	fHasLabel = hasLabel;
	_PostToPeer([text, hasLabel](ViewPeer* peer) {
		if (auto* control = dynamic_cast<ControlPeer*>(peer))
			control->SetLabel(text, hasLabel);
	});
}

const char* BControl::Label() const
{
	return fHasLabel ? fLabel.c_str() : nullptr;
}

void BControl::SetValue(int32 value)
{
	// An equal value takes no new serial, so a user's change already on its way still counts as
	// current.
	if (value == fValue)
		return;
	fValue = value;
	_ResyncPeerValue();
}

void BControl::SetValueNoUpdate(int32 value)
{
	// No serial is taken and nothing is posted, so the peer's number stays current for the user's
	// next change.
	fValue = value;
}

void BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	_PostToPeer([enabled](ViewPeer* peer) {
		if (auto* control = dynamic_cast<ControlPeer*>(peer))
			control->SetEnabled(enabled);
	});
}

status_t BControl::Invoke(BMessage* message)
{
	BMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	// The kept message stays as it is: each sending gets its own copy.
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	// The call names BInvoker because a plain Invoke(&copy) would come back to this override and
	// recurse without end.
	return BInvoker::Invoke(&copy);
}

void BControl::GetPreferredSize(float* width, float* height)
{
	QString text = QString::fromStdString(fLabel);
	bool measured = BPrivate::MeasureOnServer(
	    [text] {
		    QLabel label(text);
		    // Left to detect the format itself, QLabel could take a label with tags for rich text
		    // and measure it without them.
		    label.setTextFormat(Qt::PlainText);
		    return label.sizeHint();
	    },
	    width, height);
	if (!measured) {
		// Without a display: a rough width of the classic 12-point font.
		if (width != nullptr)
			*width = std::ceil(7.0f * float(fLabel.size()));
		if (height != nullptr)
			*height = 15.0f;
	}
}

void BControl::ResizeToPreferred()
{
	float width = 0, height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BControl::_FillPeerState(BPrivate::ControlPeerState* state) const
{
	state->label = fLabel;
	state->hasLabel = fHasLabel;
	state->value = fValue;
	state->enabled = fEnabled;
	// A new peer starts at the current number; with an older one, its first user change would be
	// dropped as stale.
	state->serial = fPeerSerial;
}

void BControl::_ResyncPeerValue()
{
	int32 value = fValue;
	uint32 serial = _NextPeerSerial();
	// Value and number travel in one task, so the number is not passed on apart from the value it
	// belongs to.
	_PostToPeer([value, serial](ViewPeer* peer) {
		if (auto* control = dynamic_cast<ControlPeer*>(peer)) {
			control->SetValue(value);
			control->SetSerial(serial);
		}
	});
}

bool BControl::_IsCurrentChange(const BMessage* message) const
{
	// A message without the number counts as stale. With fPeerSerial at 4, a change that carries 3
	// is refused. The cast back to uint32 lets numbers above INT32_MAX match as well.
	int32 serial = 0;
	return message->FindInt32(BPrivate::kPeerSerialField, &serial) == B_OK
	    && uint32(serial) == fPeerSerial;
}
