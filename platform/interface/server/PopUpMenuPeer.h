// The display server's side of a pop-up menu opened with BPopUpMenu::Go():
// a top-level Qt menu built from a copy of the menu's tree, open until the
// user picks an item or dismisses it. Only one is open at a time; opening
// another closes the first.
#ifndef _POP_UP_MENU_PEER_H
#define _POP_UP_MENU_PEER_H

#include <SupportDefs.h>

#include <QPoint>

#include <functional>

class QMenu;

namespace BPrivate {

struct MenuPeerState;

// Opens the menu at `where` (global coordinates); `done` is called once,
// on the server's thread, when the menu has closed: with the identifier
// of the picked item, or -1 when none was picked. Call on the server's
// thread.
void OpenPopUpMenu(const MenuPeerState& state, QPoint where,
    std::function<void(int32 picked)> done);

// The pop-up menu open now, or null. Call on the server's thread.
QMenu* OpenedPopUpMenu();

} // namespace BPrivate

#endif
