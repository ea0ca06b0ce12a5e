#include <TextControl.h>

#include "server/PaintedWidget.h"
#include "server/TextControlPeer.h"

#include <Message.h>

#include <algorithm>
#include <cmath>

// The text control's peer posts '_TXM' with the string "text" after each
// edit of the user, and '_TXC' with the same field when the user commits
// the text. The field already shows that text, so the control takes it
// without passing it back.

using BPrivate::TextControlLayout;
using BPrivate::TextControlPeer;
using BPrivate::ViewPeer;

BTextControl::BTextControl(BRect frame, const char* name, const char* label,
    const char* initialText, BMessage* message, uint32 resizingMode,
    uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fText(initialText != nullptr ? initialText : ""),
      fDivider(label != nullptr ? std::floor(frame.Width() / 2.0f) : 0.0f),
      fLabelAlignment(B_ALIGN_LEFT),
      fTextAlignment(B_ALIGN_LEFT),
      fModificationMessage(nullptr)
{
}

BTextControl::~BTextControl()
{
	delete fModificationMessage;
}

void BTextControl::MessageReceived(BMessage* message)
{
	if (message->what != '_TXM' && message->what != '_TXC') {
		BControl::MessageReceived(message);
		return;
	}
	const char* text = nullptr;
	if (!IsEnabled() || message->FindString("text", &text) != B_OK) {
		// The field may show what the model refused: show the model.
		_PostText();
		return;
	}
	// Typing into a field that did not show the program's latest text yet
	// is overtaken by that text.
	if (!_IsCurrentChange(message))
		return;
	fText = text;
	if (message->what == '_TXM') {
		if (fModificationMessage != nullptr)
			Invoke(fModificationMessage);
	} else {
		Invoke();
	}
}

void BTextControl::SetText(const char* text)
{
	std::string value = text != nullptr ? text : "";
	if (value == fText)
		return;
	fText = value;
	_PostText();
}

void BTextControl::SetDivider(float position)
{
	float divider = std::max(0.0f, position);
	if (divider == fDivider)
		return;
	fDivider = divider;
	_PostToPeer([divider](ViewPeer* peer) {
		if (auto* control = dynamic_cast<TextControlPeer*>(peer))
			control->SetDivider(divider);
	});
}

void BTextControl::SetAlignment(alignment forLabel, alignment forText)
{
	fLabelAlignment = forLabel;
	fTextAlignment = forText;
	_PostToPeer([forLabel, forText](ViewPeer* peer) {
		if (auto* control = dynamic_cast<TextControlPeer*>(peer))
			control->SetAlignment(forLabel, forText);
	});
}

void BTextControl::GetAlignment(alignment* forLabel, alignment* forText) const
{
	if (forLabel != nullptr)
		*forLabel = fLabelAlignment;
	if (forText != nullptr)
		*forText = fTextAlignment;
}

void BTextControl::SetModificationMessage(BMessage* message)
{
	if (message == fModificationMessage)
		return;
	delete fModificationMessage;
	fModificationMessage = message;
}

void BTextControl::GetPreferredSize(float* width, float* height)
{
	std::string label = Label() != nullptr ? Label() : "";
	bool hasLabel = Label() != nullptr;
	float needWidth = 0, needHeight = 0;
	bool measured = BPrivate::MeasureOnServer(
	    [label, hasLabel] { return TextControlPeer::Measure(label, hasLabel); },
	    &needWidth, &needHeight);
	if (!measured) {
		// Without a display: a 12-point line in a field with a frame.
		needWidth = std::ceil(7.0f * float(label.size())) + 20.0f;
		needHeight = 18.0f;
	}
	// A label past the divider pushes the field right.
	needWidth = std::max(needWidth, fDivider + 20.0f);
	if (width != nullptr)
		*width = std::max(Bounds().Width(), needWidth);
	if (height != nullptr)
		*height = needHeight;
}

ViewPeer* BTextControl::_CreatePeer()
{
	BPrivate::ControlPeerState control;
	_FillPeerState(&control);
	TextControlLayout layout;
	layout.text = fText;
	layout.divider = fDivider;
	layout.labelAlignment = fLabelAlignment;
	layout.textAlignment = fTextAlignment;
	return new TextControlPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), control, layout);
}

void BTextControl::_PostText()
{
	std::string text = fText;
	uint32 serial = _NextPeerSerial();
	_PostToPeer([text, serial](ViewPeer* peer) {
		if (auto* control = dynamic_cast<TextControlPeer*>(peer)) {
			control->SetText(text);
			control->SetSerial(serial);
		}
	});
}
