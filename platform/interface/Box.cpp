/*
 * Keeps a border style and an optional label as the model and passes each change to the peer that
 * draws them. The setters store the value first, then post a task that holds its own copies and so
 * reads nothing from the box when it runs. _CreatePeer() starts a peer from the same stored
 * fields.
 */
#include <Box.h>

#include "server/BoxPeer.h"
#include "server/PaintedWidget.h"

#include <algorithm>
#include <cmath>

using BPrivate::BoxPeer;
using BPrivate::ViewPeer;

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
    border_style border)
    : BView(frame, name, resizingMode, flags),
      fHasLabel(false),
      fBorder(border)
{
}

BBox::~BBox() = default;

void BBox::AttachedToWindow()
{
	// Opaque white counts as no colour set; a box with any other view colour keeps it.
	if (Parent() != nullptr && ViewColor() == make_color(255, 255, 255, 255)) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(Parent()->ViewColor());
	}
	BView::AttachedToWindow();
}

void BBox::SetBorder(border_style border)
{
	if (border == fBorder)
		return;
	fBorder = border;
	_PostToPeer([border](ViewPeer* peer) {
		if (auto* box = dynamic_cast<BoxPeer*>(peer))
			box->SetBorder(border);
	});
}

void BBox::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	bool hasLabel = label != nullptr;
	// The flag is compared too, since a null label and an empty one both store empty text, yet
	// Label() returns null only for the first.
	if (text == fLabel && hasLabel == fHasLabel)
		return;
	fLabel = text;
	fHasLabel = hasLabel;
	_PostToPeer([text, hasLabel](ViewPeer* peer) {
		if (auto* box = dynamic_cast<BoxPeer*>(peer))
			box->SetLabel(text, hasLabel);
	});
}

const char* BBox::Label() const
{
	return fHasLabel ? fLabel.c_str() : nullptr;
}

void BBox::GetPreferredSize(float* width, float* height)
{
	std::string label = fLabel;
	bool hasLabel = fHasLabel;
	float needWidth = 0, needHeight = 0;
	bool measured = BPrivate::MeasureOnServer(
	    [label, hasLabel] { return BoxPeer::Measure(label, hasLabel); },
	    &needWidth, &needHeight);
	if (!measured) {
		// A label of 5 bytes gives ceil(35) + 26 = 61 by 18.
		needWidth = hasLabel ? std::ceil(7.0f * float(label.size())) + 26.0f
		                     : 3.0f;
		needHeight = hasLabel ? 18.0f : 3.0f;
	}
	// The children are placed by the program: the box keeps the size it
	// was given when that is enough for its own drawing.
	if (width != nullptr)
		*width = std::max(Bounds().Width(), needWidth);
	if (height != nullptr)
		*height = std::max(Bounds().Height(), needHeight);
}

ViewPeer* BBox::_CreatePeer()
{
	return new BoxPeer(BPrivate::TakeViewState(BView::_CreatePeer()), fLabel,
	    fHasLabel, fBorder);
}
