// A radio button: one choice of a group. The radio buttons that share a
// parent view (or that sit directly in the same window) form the group:
// switching one on switches the others off, in the models and on screen.
// A click on a radio button switches it on, even if it already was, and
// sends its message.
#ifndef _RADIO_BUTTON_H
#define _RADIO_BUTTON_H

#include <Control.h>

class BRadioButton : public BControl {
public:
	BRadioButton(BRect frame, const char* name, const char* label,
	    BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BRadioButton();

	virtual void MessageReceived(BMessage* message);
	// Any value other than B_CONTROL_OFF switches the button on, and its
	// siblings off.
	virtual void SetValue(int32 value);

	// The mark and the label's width; the height the font needs.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	void _SwitchSiblingsOff();
};

#endif
