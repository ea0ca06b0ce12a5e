#include <Slider.h>

#include "server/PaintedWidget.h"
#include "server/SliderPeer.h"

#include <Message.h>

#include <algorithm>
#include <cmath>

// The slider's peer posts '_SLM' with the int32 "be:value" for each move
// of the thumb, and '_SLR' with the value where the thumb settled. The
// peer already shows those values, so the slider takes them without
// passing them back.

using BPrivate::SliderLayout;
using BPrivate::SliderPeer;
using BPrivate::ViewPeer;

BSlider::BSlider(BRect frame, const char* name, const char* label,
    BMessage* message, int32 minValue, int32 maxValue, thumb_style thumbType,
    uint32 resizingMode, uint32 flags)
    : BSlider(frame, name, label, message, minValue, maxValue, B_HORIZONTAL,
          thumbType, resizingMode, flags)
{
}

BSlider::BSlider(BRect frame, const char* name, const char* label,
    BMessage* message, int32 minValue, int32 maxValue, orientation posture,
    thumb_style thumbType, uint32 resizingMode, uint32 flags)
    : BControl(frame, name, label, message, resizingMode, flags),
      fModificationMessage(nullptr),
      fMinValue(minValue),
      fMaxValue(std::max(minValue, maxValue)),
      fHasMinLabel(false),
      fHasMaxLabel(false),
      fHashMarks(B_HASH_MARKS_NONE),
      fHashMarkCount(0),
      fKeyIncrement(1),
      fStyle(thumbType),
      fOrientation(posture)
{
	SetValueNoUpdate(fMinValue);
}

BSlider::~BSlider()
{
	delete fModificationMessage;
}

void BSlider::MessageReceived(BMessage* message)
{
	if (message->what != '_SLM' && message->what != '_SLR') {
		BControl::MessageReceived(message);
		return;
	}
	int32 value = 0;
	if (!IsEnabled() || message->FindInt32("be:value", &value) != B_OK) {
		_ResyncPeerValue();
		return;
	}
	if (!_IsCurrentChange(message)) {
		// The thumb moved on a bar that did not show the program's latest
		// value or range yet: that value stands. A release still ends the
		// drag, and reports where the thumb now is.
		if (message->what == '_SLR')
			Invoke();
		return;
	}
	SetValueNoUpdate(_Clamp(value));
	if (message->what == '_SLM') {
		if (fModificationMessage != nullptr)
			Invoke(fModificationMessage);
	} else {
		Invoke();
	}
}

void BSlider::SetValue(int32 value)
{
	BControl::SetValue(_Clamp(value));
}

float BSlider::Position() const
{
	if (fMaxValue == fMinValue)
		return 0.0f;
	// In double: the span of a full int32 range overflows int32.
	return float((double(Value()) - double(fMinValue))
	    / (double(fMaxValue) - double(fMinValue)));
}

void BSlider::SetPosition(float position)
{
	// No fraction at all is refused.
	if (std::isnan(position))
		return;
	double fraction = std::clamp(double(position), 0.0, 1.0);
	double range = double(fMaxValue) - double(fMinValue);
	SetValue(int32(std::lround(double(fMinValue) + fraction * range)));
}

void BSlider::SetModificationMessage(BMessage* message)
{
	if (message == fModificationMessage)
		return;
	delete fModificationMessage;
	fModificationMessage = message;
}

void BSlider::SetLimits(int32 minimum, int32 maximum)
{
	fMinValue = minimum;
	fMaxValue = std::max(minimum, maximum);
	_PostLayout(true);
	SetValue(Value());
}

void BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	if (minimum != nullptr)
		*minimum = fMinValue;
	if (maximum != nullptr)
		*maximum = fMaxValue;
}

void BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
	fHasMinLabel = minLabel != nullptr;
	fHasMaxLabel = maxLabel != nullptr;
	fMinLabel = minLabel != nullptr ? minLabel : "";
	fMaxLabel = maxLabel != nullptr ? maxLabel : "";
	_PostLayout();
}

const char* BSlider::MinLimitLabel() const
{
	return fHasMinLabel ? fMinLabel.c_str() : nullptr;
}

const char* BSlider::MaxLimitLabel() const
{
	return fHasMaxLabel ? fMaxLabel.c_str() : nullptr;
}

void BSlider::SetHashMarks(hash_mark_location where)
{
	fHashMarks = where;
	_PostLayout();
}

void BSlider::SetHashMarkCount(int32 count)
{
	fHashMarkCount = std::max<int32>(0, count);
	_PostLayout();
}

void BSlider::SetKeyIncrementValue(int32 increment)
{
	fKeyIncrement = std::max<int32>(1, increment);
	_PostLayout();
}

void BSlider::SetOrientation(orientation posture)
{
	fOrientation = posture;
	_PostLayout();
}

void BSlider::GetPreferredSize(float* width, float* height)
{
	SliderLayout layout;
	_GetLayout(&layout);
	std::string label = Label() != nullptr ? Label() : "";
	bool hasLabel = Label() != nullptr;
	float needWidth = 0, needHeight = 0;
	bool measured = BPrivate::MeasureOnServer(
	    [&] { return SliderPeer::Measure(label, hasLabel, layout); },
	    &needWidth, &needHeight);
	if (!measured) {
		// Without a display: a 12-point line for the label and for the
		// limit labels, and a 16-unit bar.
		float lines = (hasLabel ? 1.0f : 0.0f)
		    + (fHasMinLabel || fHasMaxLabel ? 1.0f : 0.0f);
		float across = 16.0f + 16.0f * lines;
		float along = std::ceil(7.0f
		    * float(std::max(label.size(), fMinLabel.size() + fMaxLabel.size())));
		needWidth = fOrientation == B_HORIZONTAL ? along : across;
		needHeight = fOrientation == B_HORIZONTAL ? across : along;
	}
	// Along the bar the program's length stands, unless the texts need
	// more.
	if (fOrientation == B_HORIZONTAL) {
		needWidth = std::max(needWidth, Bounds().Width());
	} else {
		needHeight = std::max(needHeight, Bounds().Height());
	}
	if (width != nullptr)
		*width = needWidth;
	if (height != nullptr)
		*height = needHeight;
}

ViewPeer* BSlider::_CreatePeer()
{
	BPrivate::ControlPeerState control;
	_FillPeerState(&control);
	SliderLayout layout;
	_GetLayout(&layout);
	return new SliderPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), control, layout);
}

int32 BSlider::_Clamp(int32 value) const
{
	return std::clamp(value, fMinValue, fMaxValue);
}

void BSlider::_GetLayout(SliderLayout* layout) const
{
	layout->minValue = fMinValue;
	layout->maxValue = fMaxValue;
	layout->minLabel = fMinLabel;
	layout->maxLabel = fMaxLabel;
	layout->hashMarks = fHashMarks;
	layout->hashMarkCount = fHashMarkCount;
	layout->keyIncrement = fKeyIncrement;
	layout->posture = fOrientation;
}

void BSlider::_PostLayout(bool newRange)
{
	SliderLayout layout;
	_GetLayout(&layout);
	// A new range moves the values on the bar: a drag on the old one is
	// overtaken. Any other change leaves the thumb where the user has it.
	int32 value = Value();
	uint32 serial = newRange ? _NextPeerSerial() : 0;
	_PostToPeer([layout, newRange, value, serial](ViewPeer* peer) {
		if (auto* slider = dynamic_cast<SliderPeer*>(peer)) {
			slider->SetLayout(layout);
			if (newRange) {
				slider->SetValue(value);
				slider->SetSerial(serial);
			}
		}
	});
}
