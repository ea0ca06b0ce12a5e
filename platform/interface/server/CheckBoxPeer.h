// The display server's side of a BCheckBox: a QCheckBox whose clicks go
// to the model as '_CHK' messages carrying the new "be:value".
#ifndef _CHECK_BOX_PEER_H
#define _CHECK_BOX_PEER_H

#include "ButtonBasePeer.h"

#include <QSize>

namespace BPrivate {

class CheckBoxPeer : public ButtonBasePeer {
public:
	CheckBoxPeer(const ViewPeerState& view, const ControlPeerState& control);

	static QSize Measure(const std::string& label);

protected:
	QWidget* CreateWidget(QWidget* parent) override;
};

} // namespace BPrivate

#endif
