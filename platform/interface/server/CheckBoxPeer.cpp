/*
 * Builds a check box from the stored label and value and posts each click to the model with the
 * state it led to.
 */
#include "CheckBoxPeer.h"

#include "PaintedWidget.h"

#include <Control.h>
#include <Message.h>

#include <QCheckBox>

namespace BPrivate {

CheckBoxPeer::CheckBoxPeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ButtonBasePeer(view, control)
{
}

QWidget* CheckBoxPeer::CreateWidget(QWidget* parent)
{
	auto* box = new PaintedWidget<QCheckBox>(this, parent);
	box->setText(ButtonText(fControl.label));
	box->setChecked(fControl.value != B_CONTROL_OFF);
	// clicked() comes from the user only, never from setChecked().
	QObject::connect(box, &QCheckBox::clicked, box, [this](bool checked) {
		BMessage toggled('_CHK');
		toggled.AddInt32("be:value", checked ? B_CONTROL_ON : B_CONTROL_OFF);
		// PostChange() adds the serial of the model's change that the user acted on, which a plain
		// PostToModel() would leave out.
		PostChange(&toggled);
	});
	return box;
}

QSize CheckBoxPeer::Measure(const std::string& label)
{
	QCheckBox box(ButtonText(label));
	return box.sizeHint();
}

} // namespace BPrivate
