// A slider: a thumb that the user moves along a bar to pick a value
// between a minimum and a maximum.
//
// While the thumb is dragged, each move changes the value and sends the
// modification message, if the slider has one; the release sends the
// slider's own message. A change made with the keyboard or by a click on
// the bar sends both at once. Position() is the value as a fraction of
// the range, from 0 at the minimum to 1 at the maximum.
#ifndef _SLIDER_H
#define _SLIDER_H

#include <Control.h>

#include <string>

namespace BPrivate {
struct SliderLayout;
}

enum thumb_style {
	B_BLOCK_THUMB,
	B_TRIANGLE_THUMB,
};

enum hash_mark_location {
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_LEFT = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_RIGHT = 2,
	B_HASH_MARKS_BOTH = 3,
};

class BSlider : public BControl {
public:
	// The value starts at the minimum. A maximum below the minimum is
	// taken as the minimum.
	BSlider(BRect frame, const char* name, const char* label,
	    BMessage* message, int32 minValue, int32 maxValue,
	    thumb_style thumbType = B_BLOCK_THUMB,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	BSlider(BRect frame, const char* name, const char* label,
	    BMessage* message, int32 minValue, int32 maxValue,
	    orientation posture, thumb_style thumbType = B_BLOCK_THUMB,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	virtual ~BSlider();

	virtual void MessageReceived(BMessage* message);

	// Values outside the range are brought to its nearest end.
	virtual void SetValue(int32 value);
	// (value - minimum) / (maximum - minimum); 0 for an empty range.
	float Position() const;
	// Sets the value nearest to the fraction of the range, clamped to 0..1.
	void SetPosition(float position);

	// Takes ownership of the message (null for none).
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	// The value is brought into the new range.
	void SetLimits(int32 minimum, int32 maximum);
	void GetLimits(int32* minimum, int32* maximum) const;

	// Texts shown at the two ends of the bar; null for none.
	void SetLimitLabels(const char* minLabel, const char* maxLabel);
	const char* MinLimitLabel() const;
	const char* MaxLimitLabel() const;

	void SetHashMarks(hash_mark_location where);
	hash_mark_location HashMarks() const { return fHashMarks; }
	// How many marks, both ends included.
	void SetHashMarkCount(int32 count);
	int32 HashMarkCount() const { return fHashMarkCount; }
	// How far one arrow key moves the thumb.
	void SetKeyIncrementValue(int32 increment);
	int32 KeyIncrementValue() const { return fKeyIncrement; }
	// Kept for the program; the thumb's look is the platform's.
	void SetStyle(thumb_style style) { fStyle = style; }
	thumb_style Style() const { return fStyle; }
	void SetOrientation(orientation posture);
	orientation Orientation() const { return fOrientation; }

	// Along the bar the slider keeps its length; across it, it asks for
	// what the label, the bar and the limit labels need.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	int32 _Clamp(int32 value) const;
	void _GetLayout(BPrivate::SliderLayout* layout) const;
	// Passes everything but the value to the peer again; with a new range
	// also the value, which the positions on the old one no longer match.
	void _PostLayout(bool newRange = false);

	BMessage* fModificationMessage;
	int32 fMinValue;
	int32 fMaxValue;
	std::string fMinLabel;
	std::string fMaxLabel;
	bool fHasMinLabel;
	bool fHasMaxLabel;
	hash_mark_location fHashMarks;
	int32 fHashMarkCount;
	int32 fKeyIncrement;
	thumb_style fStyle;
	orientation fOrientation;
};

#endif
