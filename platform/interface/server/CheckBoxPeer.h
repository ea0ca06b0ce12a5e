// The display server's side of a BCheckBox: a QCheckBox whose clicks go
// to the model as '_CHK' messages carrying the new "be:value".
#ifndef _CHECK_BOX_PEER_H
#define _CHECK_BOX_PEER_H

#include "ControlPeer.h"

#include <QSize>

namespace BPrivate {

class CheckBoxPeer : public ControlPeer {
public:
	CheckBoxPeer(const ViewPeerState& view, const ControlPeerState& control);

	void SetLabel(const std::string& label, bool hasLabel) override;
	void SetValue(int32 value) override;
	std::string ShownLabel() const override;
	int32 ShownValue() const override;

	static QSize Measure(const std::string& label);

protected:
	QWidget* CreateWidget(QWidget* parent) override;
};

} // namespace BPrivate

#endif
