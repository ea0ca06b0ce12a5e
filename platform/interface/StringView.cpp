/*
 * Keeps one line of text and its alignment on the program's side and mirrors both to a peer on the
 * display server. A setter stores the new value and then posts it, which does nothing while there
 * is no peer. The stored values reach a peer created later through _CreatePeer().
 */
#include <StringView.h>

#include "server/PaintedWidget.h"
#include "server/StringViewPeer.h"

#include <cmath>

using BPrivate::StringViewPeer;
using BPrivate::ViewPeer;

BStringView::BStringView(BRect frame, const char* name, const char* text,
    uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fText(text != nullptr ? text : ""),
      fAlignment(B_ALIGN_LEFT)
{
}

BStringView::~BStringView() = default;

void BStringView::AttachedToWindow()
{
	// A view colour still at the default is taken from the parent, so the
	// text sits on its panel; one the program chose (a status line's) is
	// kept.
	if (Parent() != nullptr && ViewColor() == make_color(255, 255, 255, 255)) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	BView::AttachedToWindow();
}

void BStringView::SetText(const char* text)
{
	std::string value = text != nullptr ? text : "";
	if (value == fText)
		return;
	fText = value;
	_PostToPeer([value](ViewPeer* peer) {
		if (auto* label = dynamic_cast<StringViewPeer*>(peer))
			label->SetText(value);
	});
}

void BStringView::SetAlignment(alignment flag)
{
	if (flag == fAlignment)
		return;
	fAlignment = flag;
	_PostToPeer([flag](ViewPeer* peer) {
		if (auto* label = dynamic_cast<StringViewPeer*>(peer))
			label->SetAlignment(flag);
	});
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	std::string text = fText;
	bool measured = BPrivate::MeasureOnServer(
	    [text] { return StringViewPeer::Measure(text); }, width, height);
	// Without a measurement each byte of the text counts as 7 units, so "Hello" gets a width of
	// 35. A character of several bytes counts several times.
	if (!measured) {
		if (width != nullptr)
			*width = std::ceil(7.0f * float(text.size()));
		if (height != nullptr)
			*height = 15.0f;
	}
}

// The base class creates a plain peer first, and TakeViewState() turns it into the state the
// label's peer starts from.
ViewPeer* BStringView::_CreatePeer()
{
	return new StringViewPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), fText, fAlignment);
}
