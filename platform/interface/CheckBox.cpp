#include <CheckBox.h>

#include "server/CheckBoxPeer.h"
#include "server/PaintedWidget.h"

#include <Message.h>

#include <cmath>

// The check box's peer posts '_CHK' with the int32 "be:value" it shows
// after a click; the box takes that value and invokes.

using BPrivate::CheckBoxPeer;
using BPrivate::ViewPeer;

BCheckBox::BCheckBox(BRect frame, const char* name, const char* label,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BCheckBox::~BCheckBox() = default;

void BCheckBox::MessageReceived(BMessage* message)
{
	if (message->what != '_CHK') {
		BControl::MessageReceived(message);
		return;
	}
	int32 value = B_CONTROL_OFF;
	if (!IsEnabled() || message->FindInt32("be:value", &value) != B_OK) {
		// The widget changed although the model may not: show the model.
		_ResyncPeerValue();
		return;
	}
	// A click on a box that did not show the program's latest value yet
	// is overtaken by that value.
	if (!_IsCurrentChange(message))
		return;
	// The widget already shows the new value.
	SetValueNoUpdate(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
	Invoke();
}

void BCheckBox::SetValue(int32 value)
{
	BControl::SetValue(value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
}

void BCheckBox::GetPreferredSize(float* width, float* height)
{
	std::string label = Label() != nullptr ? Label() : "";
	bool measured = BPrivate::MeasureOnServer(
	    [label] { return CheckBoxPeer::Measure(label); }, width, height);
	if (!measured) {
		// Without a display: a 12-point label beside a 12-unit box.
		if (width != nullptr)
			*width = std::ceil(7.0f * float(label.size())) + 20.0f;
		if (height != nullptr)
			*height = 15.0f;
	}
}

ViewPeer* BCheckBox::_CreatePeer()
{
	BPrivate::ControlPeerState control;
	_FillPeerState(&control);
	return new CheckBoxPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), control);
}
