#include <Button.h>

#include "server/ButtonPeer.h"
#include "server/PaintedWidget.h"

#include <Message.h>
#include <Window.h>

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
	if (fIsDefault)
		_TakeDefaultFromOthers();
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
	if (isDefault)
		_TakeDefaultFromOthers();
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

namespace {

// Calls `action` on each button in the tree under `view`.
template <class Action> void ForEachButton(BView* view, const Action& action)
{
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		if (auto* button = dynamic_cast<BButton*>(child))
			action(button);
		ForEachButton(child, action);
	}
}

} // namespace

void BButton::_TakeDefaultFromOthers()
{
	BWindow* window = Window();
	if (window == nullptr)
		return;
	for (int32 i = 0; i < window->CountChildren(); i++) {
		BView* top = window->ChildAt(i);
		auto clear = [this](BButton* button) {
			if (button != this && button->IsDefault())
				button->MakeDefault(false);
		};
		if (auto* button = dynamic_cast<BButton*>(top))
			clear(button);
		ForEachButton(top, clear);
	}
}

void BButton::_GrowToPreferredHeight()
{
	float height = 0;
	GetPreferredSize(nullptr, &height);
	if (Bounds().Height() < height)
		ResizeTo(Bounds().Width(), height);
}
