// A control: a view that the user acts on, and that reports what was done
// by sending a message.
//
// A control is a view and an invoker. It keeps a label, a value (for
// on/off controls B_CONTROL_OFF or B_CONTROL_ON) and whether it is enabled.
// When the user changes it, the control updates its value and calls
// Invoke(), which sends a copy of its message to its target with three
// fields added: "when" (int64, system_time() at the moment of sending),
// "source" (pointer to the control) and "be:value" (int32, the value). A
// control without a target sends to its window, which it takes as target
// when it joins one.
//
// As for every view, the control is the model: its getters read its own
// state, its setters change the state first and then pass the change to
// the widget that shows it, if there is one. The widget reports the user's
// actions as private messages to the control, handled on the window's
// thread; a disabled control ignores them and puts its widget back.
//
// The program and the user may change the value at the same moment: the
// user's change is then on its way to the model while the program's is on
// its way to the widget. Each change the model passes to the widget is
// numbered, and the widget reports which one it showed when the user
// acted. A user's change made on a screen that did not show the model's
// latest change yet is dropped: the program's value stands, and the widget
// shows it once it arrives, so model and widget agree.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <Invoker.h>
#include <View.h>

#include <string>

namespace BPrivate {
class ControlsDriverAccess;
struct ControlPeerState;
} // namespace BPrivate

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};

class BControl : public BView, public BInvoker {
public:
	// Takes ownership of the message, which may be null. A null label
	// leaves the control without one.
	BControl(BRect frame, const char* name, const char* label,
	    BMessage* message, uint32 resizingMode, uint32 flags);
	virtual ~BControl();

	// Adopts the parent's colours, and the window as target when none
	// was set.
	virtual void AttachedToWindow();

	virtual void SetLabel(const char* label);
	// Null when the control has no label.
	const char* Label() const;

	virtual void SetValue(int32 value);
	int32 Value() const { return fValue; }
	// Changes the value without passing it to the widget: for a change
	// that the widget already shows, since the user made it there.
	void SetValueNoUpdate(int32 value);

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }

	// Sends a copy of `message`, or of the control's own message when
	// null, with "when", "source" and "be:value" added. B_BAD_VALUE when
	// there is nothing to send.
	virtual status_t Invoke(BMessage* message = nullptr);

	// Measures the label; see each control for the rules.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

protected:
	// The control's part of its peer's starting state.
	void _FillPeerState(BPrivate::ControlPeerState* state) const;
	// Passes the model's value to the widget, numbered: after a change of
	// the program's, and after a user action that the model refused.
	void _ResyncPeerValue();
	// Numbers a change of the value (or of what the value means) that is
	// about to be posted to the peer; the post passes the number on with
	// ControlPeer::SetSerial().
	uint32 _NextPeerSerial() { return ++fPeerSerial; }
	// Whether a user's change from the peer was made on the model's latest
	// change.
	bool _IsCurrentChange(const BMessage* message) const;

private:
	friend class BPrivate::ControlsDriverAccess;

	std::string fLabel;
	bool fHasLabel;
	int32 fValue;
	bool fEnabled;
	uint32 fPeerSerial;
};

#endif
