// A status bar: a progress bar with a line of text above it. The line
// reads label and text on the left, trailing text and trailing label on
// the right; the bar fills as the value goes from 0 to its maximum.
#ifndef _STATUS_BAR_H
#define _STATUS_BAR_H

#include <View.h>

#include <string>

namespace BPrivate {
class ControlsDriverAccess;
struct StatusBarPeerState;
}

class BStatusBar : public BView {
public:
	// Null labels count as empty. The value starts at 0 of a maximum 100.
	BStatusBar(BRect frame, const char* name, const char* label = nullptr,
	    const char* trailingLabel = nullptr);
	virtual ~BStatusBar();

	// Adds `delta` to the value (kept within 0 and the maximum) and, when
	// given, replaces the texts.
	virtual void Update(
	    float delta, const char* text = nullptr, const char* trailingText = nullptr);
	// Sets the value, and the texts when given.
	void SetTo(float value, const char* text = nullptr,
	    const char* trailingText = nullptr);
	// Back to 0 with new labels and no texts.
	virtual void Reset(
	    const char* label = nullptr, const char* trailingLabel = nullptr);
	// A maximum of 0 or less counts as 1.
	virtual void SetMaxValue(float max);

	float CurrentValue() const { return fValue; }
	float MaxValue() const { return fMax; }
	const char* Label() const { return fLabel.c_str(); }
	const char* Text() const { return fText.c_str(); }
	const char* TrailingText() const { return fTrailingText.c_str(); }
	const char* TrailingLabel() const { return fTrailingLabel.c_str(); }

	// The line of text and a bar under it.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	friend class BPrivate::ControlsDriverAccess;

	// What the display shows of the bar now.
	BPrivate::StatusBarPeerState _State() const;
	void _Post();

	std::string fLabel;
	std::string fTrailingLabel;
	std::string fText;
	std::string fTrailingText;
	float fValue;
	float fMax;
};

#endif
