#include "RadioButtonPeer.h"

#include "PaintedWidget.h"

#include <Control.h>
#include <Message.h>

#include <QRadioButton>

namespace BPrivate {

RadioButtonPeer::RadioButtonPeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ButtonBasePeer(view, control)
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

QSize RadioButtonPeer::Measure(const std::string& label)
{
	QRadioButton button(ButtonText(label));
	return button.sizeHint();
}

} // namespace BPrivate
