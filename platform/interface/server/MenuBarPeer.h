// The display server's side of a menu bar: a Qt menu bar whose actions
// are the bar's items, placed at the view's frame.
#ifndef _MENU_BAR_PEER_H
#define _MENU_BAR_PEER_H

#include "MenuHostPeer.h"
#include "MenuPeer.h"
#include "ViewPeer.h"

#include <memory>
#include <string>
#include <vector>

namespace BPrivate {

class MenuBarPeer : public ViewPeer, public MenuHostPeer {
public:
	MenuBarPeer(const ViewPeerState& state,
	    std::shared_ptr<const MenuPeerState> menu);
	~MenuBarPeer() override;

	MenuPeer* RootMenu() const override { return fMenu.get(); }

	// The height in pixels a Qt menu bar with these titles asks for. Runs
	// on the server thread.
	static int PreferredHeight(const std::vector<std::string>& titles);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	std::shared_ptr<const MenuPeerState> fInitial;
	std::unique_ptr<MenuPeer> fMenu;
};

} // namespace BPrivate

#endif
