// A modal alert: a title, a message and up to three buttons.
//
// An alert is created with new and run with Go(), which waits for the user
// to press a button, returns that button's index (the leftmost is 0) and
// deletes the alert. Buttons are taken from the left: the labels after the
// first null one are not used. The rightmost button is the default one:
// Enter presses it. Escape, and closing the alert's window, answer like the
// button set with SetShortcut(index, B_ESCAPE); without one, like the button
// labelled "Cancel" if there is one, else like the leftmost button. Closing
// must never stand for the default answer, which is usually the one that
// acts.
//
// Who answers, in this order:
// - a handler installed with BPrivate::SetAlertHandler(): tests see every
//   alert through it, and Go() returns its answer as the pressed button;
// - the user, where a display server runs: the server shows a dialog and
//   the calling thread waits for the answer. The server itself never
//   waits, so Go() may be called from any thread, a window's thread with
//   its window locked included; the other windows keep being drawn;
// - elsewhere, Go() writes one line "<title>: <text>" to standard error and
//   answers as if the user had pressed Enter (the rightmost button).
// An alert without buttons answers -1 from the last two. When the display
// server stops (the program quits), the alerts it shows, and those run
// from then on, answer as if their window had been closed.
//
// The handler runs on the caller's thread, outside any lock of this class.
#ifndef _ALERT_H
#define _ALERT_H

#include <SupportDefs.h>

#include <functional>
#include <string>

class BInvoker;

namespace BPrivate {
class DisplayServer;
}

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

	// A key that presses the button: B_ESCAPE, B_RETURN or a character
	// typed without modifiers. An index without a button is ignored.
	void SetShortcut(int32 index, char key);
	// The key set for a button, or 0.
	char Shortcut(int32 index) const;
	// The button that Escape and closing the alert answer with, as the
	// comment at the top explains; -1 without buttons.
	int32 EscapeIndex() const;

	// Runs the alert, deletes it and returns the pressed button's index.
	// The alert must have been created with new. On the display server's
	// own thread, where waiting would stop the very loop that shows the
	// alert, it answers -1 at once (nothing in the system does that).
	int32 Go();
	// Runs the alert without waiting and deletes it. When a button is
	// pressed, a copy of the invoker's message goes to the invoker's target
	// with the button's index added as the int32 "which". The message and
	// target are taken now and the invoker is deleted; a null invoker, or
	// one without a message, runs the alert with nobody told.
	status_t Go(BInvoker* invoker);

private:
	BAlert(const BAlert&) = delete;
	BAlert& operator=(const BAlert&) = delete;

	// Where the answer goes: a function called once with the index, on the
	// thread that answers (the caller's, or the display server's).
	typedef std::function<void(int32)> AnswerFunction;

	// Shows the alert on the display server, which calls `answer` on its
	// own thread once the user has pressed a button.
	void _Show(BPrivate::DisplayServer* server, AnswerFunction answer) const;
	// The answer without a user: the line on standard error and Enter.
	int32 _AnswerUnattended() const;

	static const int32 kMaxButtons = 3;

	std::string fTitle;
	std::string fText;
	std::string fButtons[kMaxButtons];
	char fShortcuts[kMaxButtons];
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
