// A modal alert: a title, a message and up to three buttons.
//
// An alert is created with new and run with Go(), which waits for the user
// to press a button, returns that button's index (the leftmost is 0) and
// deletes the alert. Buttons are taken from the left: the labels after the
// first null one are not used.
//
// Until the interface kit draws windows, and wherever no display server
// runs, Go() writes one line "<title>: <text>" to standard error and answers
// as if the user had pressed Enter, which picks the rightmost button, the
// default one on this platform. An alert without buttons answers -1.
//
// Tests see every alert through a handler installed with
// BPrivate::SetAlertHandler(): while one is installed, Go() hands the alert
// to it instead of the user and returns its answer as the pressed button.
// Go() may be called from any thread; the handler runs on the caller's
// thread, outside any lock of this class.
#ifndef _ALERT_H
#define _ALERT_H

#include <SupportDefs.h>

#include <functional>
#include <string>

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

class BAlert {
public:
	// Null title or text counts as empty.
	BAlert(const char* title, const char* text, const char* button0,
	    const char* button1 = nullptr, const char* button2 = nullptr,
	    button_width width = B_WIDTH_AS_USUAL, alert_type type = B_INFO_ALERT);
	virtual ~BAlert();

	const char* Title() const { return fTitle.c_str(); }
	const char* Text() const { return fText.c_str(); }
	int32 CountButtons() const { return fButtonCount; }
	// The label of a button, or null for an index without a button.
	const char* ButtonLabel(int32 index) const;
	alert_type Type() const { return fType; }
	button_width ButtonWidth() const { return fWidth; }

	// Runs the alert, deletes it and returns the pressed button's index.
	// The alert must have been created with new.
	int32 Go();

private:
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	int32 _Answer() const;

	static const int32 kMaxButtons = 3;

	std::string fTitle;
	std::string fText;
	std::string fButtons[kMaxButtons];
	int32 fButtonCount;
	button_width fWidth;
	alert_type fType;
};

namespace BPrivate {

// Sees an alert in place of the user and returns the index of the button
// to press. It must not delete the alert; Go() does that.
typedef std::function<int32(const BAlert&)> AlertHandler;

// Installs the handler that answers every alert from now on, or removes it
// when given an empty one, and returns the one installed before.
AlertHandler SetAlertHandler(AlertHandler handler);

} // namespace BPrivate

#endif
