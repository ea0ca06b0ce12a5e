/*
 * Keeps a Qt button in step with the control's stored state. Setters update the base class first
 * and then the widget if there is one, so a change made before the widget exists is not lost; the
 * Shown methods read the widget itself.
 */
#include "ButtonBasePeer.h"

#include "PaintedWidget.h"

#include <Control.h>

#include <QAbstractButton>

namespace BPrivate {

ButtonBasePeer::ButtonBasePeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ControlPeer(view, control)
{
}

QAbstractButton* ButtonBasePeer::Button() const
{
	return qobject_cast<QAbstractButton*>(Widget());
}

void ButtonBasePeer::SetLabel(const std::string& label, bool hasLabel)
{
	ControlPeer::SetLabel(label, hasLabel);
	if (QAbstractButton* button = Button())
		button->setText(ButtonText(label));
}

void ButtonBasePeer::SetValue(int32 value)
{
	ControlPeer::SetValue(value);
	QAbstractButton* button = Button();
	// A plain push button has no checked state, so its value lives in the base class only, where
	// ShownValue() finds it.
	if (button != nullptr && button->isCheckable())
		button->setChecked(value != B_CONTROL_OFF);
}

std::string ButtonBasePeer::ShownLabel() const
{
	QAbstractButton* button = Button();
	if (button == nullptr)
		return std::string();
	// The widget doubles '&' so that it shows as itself.
	return button->text()
	    .replace(QLatin1String("&&"), QLatin1String("&"))
	    .toStdString();
}

int32 ButtonBasePeer::ShownValue() const
{
	QAbstractButton* button = Button();
	if (button == nullptr || !button->isCheckable())
		return ControlPeer::ShownValue();
	return button->isChecked() ? B_CONTROL_ON : B_CONTROL_OFF;
}

} // namespace BPrivate
