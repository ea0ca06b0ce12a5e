// A string view: one line of text that the user reads and cannot change.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

#include <string>

namespace BPrivate {
class ControlsDriverAccess;
}

class BStringView : public BView {
public:
	// A null text is kept as an empty one.
	BStringView(BRect frame, const char* name, const char* text,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW);
	virtual ~BStringView();

	// Adopts the parent's colour, unless a colour of its own was set.
	virtual void AttachedToWindow();

	void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }
	void SetAlignment(alignment flag);
	alignment Alignment() const { return fAlignment; }

	// The width of the text and the height of the font.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	friend class BPrivate::ControlsDriverAccess;

	std::string fText;
	alignment fAlignment;
};

#endif
