#include <Button.h>

#include "server/ButtonPeer.h"
#include "server/PaintedWidget.h"

#include <Message.h>

#include <cmath>

// The button's peer posts '_BTN' to the button when the user clicks it;
// the button then invokes, on its window's thread.

using BPrivate::ButtonPeer;
using BPrivate::ViewPeer;

BButton::BButton(BRect frame, const char* name, const char* label,
    BMessage* message, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fIsDefault(false)
{
	_GrowToPreferredHeight();
}

BButton::~BButton() = default;

void BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	_GrowToPreferredHeight();
}

void BButton::MessageReceived(BMessage* message)
{
	if (message->what == '_BTN') {
		// A click that was on its way when the button was disabled does
		// not count.
		if (IsEnabled())
			Invoke();
		return;
	}
	BControl::MessageReceived(message);
}

void BButton::MakeDefault(bool isDefault)
{
	if (isDefault == fIsDefault)
		return;
	fIsDefault = isDefault;
	_PostToPeer([isDefault](ViewPeer* peer) {
		if (auto* button = dynamic_cast<ButtonPeer*>(peer))
			button->SetDefault(isDefault);
	});
}

void BButton::GetPreferredSize(float* width, float* height)
{
	std::string label = Label() != nullptr ? Label() : "";
	bool measured = BPrivate::MeasureOnServer(
	    [label] { return ButtonPeer::Measure(label); }, width, height);
	if (!measured) {
		// Without a display: the classic look, 20 units of frame around
		// a 12-point label.
		if (width != nullptr)
			*width = std::ceil(7.0f * float(label.size())) + 20.0f;
		if (height != nullptr)
			*height = 24.0f;
	}
}

ViewPeer* BButton::_CreatePeer()
{
	BPrivate::ControlPeerState control;
	_FillPeerState(&control);
	return new ButtonPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), control, fIsDefault);
}

void BButton::_GrowToPreferredHeight()
{
	float height = 0;
	GetPreferredSize(nullptr, &height);
	if (Bounds().Height() < height)
		ResizeTo(Bounds().Width(), height);
}
