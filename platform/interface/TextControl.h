// A text control: a label and a one-line text field beside it.
//
// The divider is where the field starts, in the control's coordinates;
// the label fills the space before it. Text() is the text the field shows,
// what the user typed included. The control sends its message when the
// text is committed: when the user presses Enter in the field, or when the
// field loses the focus with a text other than the last one committed (or
// set by the program). Each edit sends the modification message, if the
// control has one.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

#include <string>

class BTextControl : public BControl {
public:
	// Takes ownership of the message, which may be null. With a label the
	// divider starts in the middle of the frame, without one at 0.
	BTextControl(BRect frame, const char* name, const char* label,
	    const char* initialText, BMessage* message,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl();

	virtual void MessageReceived(BMessage* message);

	// A null text empties the field. Setting the text sends no message.
	virtual void SetText(const char* text);
	const char* Text() const { return fText.c_str(); }

	// Negative dividers are taken as 0.
	virtual void SetDivider(float position);
	float Divider() const { return fDivider; }
	virtual void SetAlignment(alignment forLabel, alignment forText);
	void GetAlignment(alignment* forLabel, alignment* forText) const;

	// Takes ownership of the message (null for none).
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const { return fModificationMessage; }

	// The height the field and the label need; the width stays, unless
	// the label and a minimal field need more.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	virtual BPrivate::ViewPeer* _CreatePeer();

private:
	void _PostText();

	std::string fText;
	float fDivider;
	alignment fLabelAlignment;
	alignment fTextAlignment;
	BMessage* fModificationMessage;
};

#endif
