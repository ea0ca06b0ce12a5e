#include "CheckBoxPeer.h"

#include "PaintedWidget.h"

#include <Control.h>
#include <Message.h>

#include <QCheckBox>

namespace BPrivate {

CheckBoxPeer::CheckBoxPeer(
    const ViewPeerState& view, const ControlPeerState& control)
    : ControlPeer(view, control)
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
		PostToModel(&toggled);
	});
	return box;
}

void CheckBoxPeer::SetLabel(const std::string& label, bool hasLabel)
{
	ControlPeer::SetLabel(label, hasLabel);
	if (auto* box = qobject_cast<QCheckBox*>(Widget()))
		box->setText(ButtonText(label));
}

void CheckBoxPeer::SetValue(int32 value)
{
	ControlPeer::SetValue(value);
	if (auto* box = qobject_cast<QCheckBox*>(Widget()))
		box->setChecked(value != B_CONTROL_OFF);
}

std::string CheckBoxPeer::ShownLabel() const
{
	auto* box = qobject_cast<QCheckBox*>(Widget());
	return box != nullptr
	    ? box->text().replace(QLatin1String("&&"), QLatin1String("&"))
	          .toStdString()
	    : std::string();
}

int32 CheckBoxPeer::ShownValue() const
{
	auto* box = qobject_cast<QCheckBox*>(Widget());
	return box != nullptr && box->isChecked() ? B_CONTROL_ON : B_CONTROL_OFF;
}

QSize CheckBoxPeer::Measure(const std::string& label)
{
	QCheckBox box(ButtonText(label));
	return box.sizeHint();
}

} // namespace BPrivate
