#include <RadioButton.h>

#include "server/PaintedWidget.h"
#include "server/RadioButtonPeer.h"

#include <Message.h>
#include <Window.h>

#include <cmath>

// The radio button's peer posts '_RAD' when the user clicks it; the button
// switches itself on (and its group's others off) and invokes.

using BPrivate::RadioButtonPeer;
using BPrivate::ViewPeer;

BRadioButton::BRadioButton(BRect frame, const char* name, const char* label,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags)
{
}

BRadioButton::~BRadioButton() = default;

void BRadioButton::MessageReceived(BMessage* message)
{
	if (message->what != '_RAD') {
		BControl::MessageReceived(message);
		return;
	}
	if (!IsEnabled()) {
		_ResyncPeerValue();
		return;
	}
	SetValue(B_CONTROL_ON);
	Invoke();
}

void BRadioButton::SetValue(int32 value)
{
	value = value != B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF;
	if (value == B_CONTROL_ON)
		_SwitchSiblingsOff();
	BControl::SetValue(value);
}

void BRadioButton::_SwitchSiblingsOff()
{
	// Views at the top of a window have no parent view: their group is
	// the window's top level.
	BView* parent = Parent();
	BWindow* window = Window();
	if (parent == nullptr && window == nullptr)
		return;
	int32 count = parent != nullptr ? parent->CountChildren()
	                                : window->CountChildren();
	for (int32 i = 0; i < count; i++) {
		BView* sibling
		    = parent != nullptr ? parent->ChildAt(i) : window->ChildAt(i);
		auto* radio = dynamic_cast<BRadioButton*>(sibling);
		if (radio != nullptr && radio != this
		    && radio->Value() != B_CONTROL_OFF)
			radio->SetValue(B_CONTROL_OFF);
	}
}

void BRadioButton::GetPreferredSize(float* width, float* height)
{
	std::string label = Label() != nullptr ? Label() : "";
	bool measured = BPrivate::MeasureOnServer(
	    [label] { return RadioButtonPeer::Measure(label); }, width, height);
	if (!measured) {
		if (width != nullptr)
			*width = std::ceil(7.0f * float(label.size())) + 20.0f;
		if (height != nullptr)
			*height = 15.0f;
	}
}

ViewPeer* BRadioButton::_CreatePeer()
{
	BPrivate::ControlPeerState control;
	_FillPeerState(&control);
	return new RadioButtonPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), control);
}
