// The display server's side of a control: the widget that shows a label,
// a value and whether the control is enabled.
//
// Each kind of control has its own peer, made from a copy of the model's
// state. The peer reports what the user does as private messages to the
// model (see each control's source for their codes); it never waits for
// the model, and takes the model's word when the model sends its state.
#ifndef _CONTROL_PEER_H
#define _CONTROL_PEER_H

#include "ViewPeer.h"

#include <string>

namespace BPrivate {

// The int32 field of a user's change that names the model's change the
// widget showed then (see Control.h).
constexpr const char* kPeerSerialField = "_serial";

// What every control's peer starts from.
struct ControlPeerState {
	std::string label;
	bool hasLabel = false;
	int32 value = 0;
	bool enabled = true;
	// The number of the model's latest change of the value.
	uint32 serial = 0;
};

class ControlPeer : public ViewPeer {
public:
	ControlPeer(const ViewPeerState& view, const ControlPeerState& control);

	virtual void SetLabel(const std::string& label, bool hasLabel);
	virtual void SetValue(int32 value);
	void SetEnabled(bool enabled);
	// The model's change that the widget shows now.
	void SetSerial(uint32 serial) { fControl.serial = serial; }

	const ControlPeerState& ControlState() const { return fControl; }

	// The widget that the user acts on: the widget itself, or the part of
	// a composite widget that takes input.
	virtual QWidget* InputWidget() const { return Widget(); }
	// What the widget shows now, for the test driver.
	virtual std::string ShownLabel() const = 0;
	virtual int32 ShownValue() const { return fControl.value; }

protected:
	// Posts a user's change of the value to the model, with the number of
	// the model's change it was made on.
	void PostChange(BMessage* message) const;

	// Applies the enabled state and the keyboard focus policy.
	void Built() override;

	ControlPeerState fControl;
};

} // namespace BPrivate

#endif
