// What the peers of buttons, check boxes and radio buttons share: a Qt
// button (QAbstractButton) that shows the control's label and, when it can
// be checked, its value.
#ifndef _BUTTON_BASE_PEER_H
#define _BUTTON_BASE_PEER_H

#include "ControlPeer.h"

class QAbstractButton;

namespace BPrivate {

class ButtonBasePeer : public ControlPeer {
public:
	ButtonBasePeer(const ViewPeerState& view, const ControlPeerState& control);

	void SetLabel(const std::string& label, bool hasLabel) override;
	void SetValue(int32 value) override;
	std::string ShownLabel() const override;
	int32 ShownValue() const override;

protected:
	QAbstractButton* Button() const;
};

} // namespace BPrivate

#endif
