// A box: a border with an optional label in its top edge, around views
// that are added to it as children. Panels of settings are boxes.
#ifndef _BOX_H
#define _BOX_H

#include <View.h>

#include <string>

namespace BPrivate {
class ControlsDriverAccess;
}

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
	    border_style border = B_FANCY_BORDER);
	virtual ~BBox();

	// Adopts the parent's colour, unless a colour of its own was set.
	virtual void AttachedToWindow();

	virtual void SetBorder(border_style border);
	border_style Border() const { return fBorder; }
	// A null label leaves the border unbroken.
	void SetLabel(const char* label);
	const char* Label() const;

	// Wide enough for the label and high enough for the label and the
	// border; never smaller than the box is.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	friend class BPrivate::ControlsDriverAccess;

	std::string fLabel;
	bool fHasLabel;
	border_style fBorder;
};

#endif
