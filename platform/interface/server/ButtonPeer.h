// The display server's side of a BButton: a QPushButton whose clicks go
// to the model as '_BTN' messages.
#ifndef _BUTTON_PEER_H
#define _BUTTON_PEER_H

#include "ButtonBasePeer.h"

#include <QSize>

namespace BPrivate {

class ButtonPeer : public ButtonBasePeer {
public:
	ButtonPeer(const ViewPeerState& view, const ControlPeerState& control,
	    bool isDefault);

	void SetDefault(bool isDefault);

	// The size a button with this label asks for, in pixels.
	static QSize Measure(const std::string& label);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	bool fIsDefault;
};

} // namespace BPrivate

#endif
