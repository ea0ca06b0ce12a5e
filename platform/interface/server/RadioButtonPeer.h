// The display server's side of a BRadioButton: a QRadioButton whose clicks
// go to the model as '_RAD' messages. The widget does not group itself:
// the model switches the other buttons of its group off, so that the
// program can switch any of them off too.
#ifndef _RADIO_BUTTON_PEER_H
#define _RADIO_BUTTON_PEER_H

#include "ButtonBasePeer.h"

#include <QSize>

namespace BPrivate {

class RadioButtonPeer : public ButtonBasePeer {
public:
	RadioButtonPeer(const ViewPeerState& view, const ControlPeerState& control);

	static QSize Measure(const std::string& label);

protected:
	QWidget* CreateWidget(QWidget* parent) override;
};

} // namespace BPrivate

#endif
