/*
 * Holds the control's state for its widget: setters record it, Built() applies the enabled state
 * and focus policy once the widget exists, and PostChange() stamps user changes with the current
 * serial.
 */
#include "ControlPeer.h"

#include <Message.h>
#include <View.h>

namespace BPrivate {

ControlPeer::ControlPeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ViewPeer(view), fControl(control)
{
}

void ControlPeer::SetLabel(const std::string& label, bool hasLabel)
{
	fControl.label = label;
	fControl.hasLabel = hasLabel;
}

void ControlPeer::SetValue(int32 value)
{
	fControl.value = value;
}

void ControlPeer::SetEnabled(bool enabled)
{
	// Stored first, so that Built() can apply it if there is no widget yet.
	fControl.enabled = enabled;
	if (Widget() != nullptr)
		Widget()->setEnabled(enabled);
}

void ControlPeer::PostChange(BMessage* message) const
{
	message->AddInt32(kPeerSerialField, int32(fControl.serial));
	PostToModel(message);
}

void ControlPeer::Built()
{
	Widget()->setEnabled(fControl.enabled);
	// Only navigable controls join the Tab chain; the others still work
	// with the mouse.
	if (QWidget* input = InputWidget()) {
		input->setFocusPolicy(
		    (State().flags & B_NAVIGABLE) != 0 ? Qt::StrongFocus : Qt::NoFocus);
	}
}

} // namespace BPrivate
