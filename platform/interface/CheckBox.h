// A check box: a label beside a box that the user switches on and off.
// Each click toggles the value between B_CONTROL_OFF and B_CONTROL_ON and
// sends the message.
#ifndef _CHECK_BOX_H
#define _CHECK_BOX_H

#include <Control.h>

class BCheckBox : public BControl {
public:
	BCheckBox(BRect frame, const char* name, const char* label,
	    BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BCheckBox();

	virtual void MessageReceived(BMessage* message);
	// Any value other than B_CONTROL_OFF switches the box on.
	virtual void SetValue(int32 value);

	// The box and the label's width; the height the font needs.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();
};

#endif
