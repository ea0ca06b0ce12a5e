// A push button: a label in a raised frame that sends its message when
// clicked (or pressed with the keyboard while it has the focus).
//
// A button is always at least as high as its label needs: one made with a
// lower frame, even one of no height, gives itself its preferred height,
// when it is made and again when it joins a window.
#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label,
	    BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	virtual void AttachedToWindow();
	virtual void MessageReceived(BMessage* message);

	// The default button of its window is drawn marked and is clicked by
	// Enter, unless a text control has the focus (see
	// BWindow::SetDefaultButton). A window has one at most: a button made default, or joining a
	// window as the default, takes the part from the one that had it.
	virtual void MakeDefault(bool isDefault);
	bool IsDefault() const { return fIsDefault; }

	// The label's width plus the frame around it, and the height its font
	// needs.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	// Raises a frame lower than the preferred height to it.
	void _GrowToPreferredHeight();
	// Makes every other default button in the window an ordinary one.
	void _TakeDefaultFromOthers();

	bool fIsDefault;
};

#endif
