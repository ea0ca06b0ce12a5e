#include "RadioButtonPeer.h"

#include "PaintedWidget.h"

#include <Control.h>
#include <Message.h>

#include <QRadioButton>

namespace BPrivate {

RadioButtonPeer::RadioButtonPeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ControlPeer(view, control)
{
}

QWidget* RadioButtonPeer::CreateWidget(QWidget* parent)
{
	auto* button = new PaintedWidget<QRadioButton>(this, parent);
	button->setAutoExclusive(false);
	button->setText(ButtonText(fControl.label));
	button->setChecked(fControl.value != B_CONTROL_OFF);
	QObject::connect(
	    button, &QRadioButton::clicked, button, [this, button](bool checked) {
		    // A click never switches a radio button off; the model is told
		    // of every click, since each one invokes.
		    if (!checked)
			    button->setChecked(true);
		    BMessage clicked('_RAD');
		    PostToModel(&clicked);
	    });
	return button;
}

void RadioButtonPeer::SetLabel(const std::string& label, bool hasLabel)
{
	ControlPeer::SetLabel(label, hasLabel);
	if (auto* button = qobject_cast<QRadioButton*>(Widget()))
		button->setText(ButtonText(label));
}

void RadioButtonPeer::SetValue(int32 value)
{
	ControlPeer::SetValue(value);
	if (auto* button = qobject_cast<QRadioButton*>(Widget()))
		button->setChecked(value != B_CONTROL_OFF);
}

std::string RadioButtonPeer::ShownLabel() const
{
	auto* button = qobject_cast<QRadioButton*>(Widget());
	return button != nullptr
	    ? button->text().replace(QLatin1String("&&"), QLatin1String("&"))
	          .toStdString()
	    : std::string();
}

int32 RadioButtonPeer::ShownValue() const
{
	auto* button = qobject_cast<QRadioButton*>(Widget());
	return button != nullptr && button->isChecked() ? B_CONTROL_ON
	                                                : B_CONTROL_OFF;
}

QSize RadioButtonPeer::Measure(const std::string& label)
{
	QRadioButton button(ButtonText(label));
	return button.sizeHint();
}

} // namespace BPrivate
