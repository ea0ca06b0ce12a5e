/*
 * Builds a push button from the stored label and default flag and reports each click to the model
 * through PostToModel().
 */
#include "ButtonPeer.h"

#include "PaintedWidget.h"

#include <Button.h>
#include <Message.h>

#include <QPushButton>

namespace BPrivate {

ButtonPeer::ButtonPeer(const ViewPeerState& view,
    const ControlPeerState& control, bool isDefault)
    : ButtonBasePeer(view, control), fIsDefault(isDefault)
{
}

QWidget* ButtonPeer::CreateWidget(QWidget* parent)
{
	auto* button = new PaintedWidget<QPushButton>(this, parent);
	button->setText(ButtonText(fControl.label));
	button->setDefault(fIsDefault);
	// Passing the button as context ends the connection with it. A click changes no value, so it
	// is posted without a serial.
	QObject::connect(button, &QPushButton::clicked, button, [this] {
		BMessage clicked('_BTN');
		PostToModel(&clicked);
	});
	return button;
}

void ButtonPeer::SetDefault(bool isDefault)
{
	// Remembered even without a widget, since CreateWidget() applies it later.
	fIsDefault = isDefault;
	if (auto* button = qobject_cast<QPushButton*>(Widget()))
		button->setDefault(isDefault);
}

QSize ButtonPeer::Measure(const std::string& label)
{
	QPushButton button(ButtonText(label));
	return button.sizeHint();
}

} // namespace BPrivate
