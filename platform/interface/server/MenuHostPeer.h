// What the peer of a view that shows a menu tree (a menu bar or a menu
// field) offers: the peer of the menu at the top of the tree, through
// which the models' changes find the peer of any menu below it.
#ifndef _MENU_HOST_PEER_H
#define _MENU_HOST_PEER_H

#include <SupportDefs.h>

namespace BPrivate {

class MenuPeer;

class MenuHostPeer {
public:
	// Null until the widget is built.
	virtual MenuPeer* RootMenu() const = 0;
	MenuPeer* FindMenu(int32 id) const;

protected:
	~MenuHostPeer() = default;
};

} // namespace BPrivate

#endif
