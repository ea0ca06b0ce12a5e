// A pop-up menu: a menu for choosing one of several options, as a menu
// field shows it, or a menu opened on its own at a point of the screen
// (a context menu), with Go(). By default it is in radio mode and a field
// shows the label of the marked item.
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true,
	    bool labelFromMarked = true, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BPopUpMenu();

	// Opens the menu with its top left corner at `where`, in screen
	// coordinates, until the user picks an item or dismisses it. The menu
	// must not be shown by a field or be a submenu.
	//
	// Waiting (`async` false), Go() returns the picked item, or null when
	// none was picked, and with `deliversMessage` it invokes the item
	// first. Do not wait on a window's thread whose window must go on
	// drawing meanwhile: the window handles no message until Go() returns.
	//
	// With `async`, Go() returns null at once; the menu shows what the
	// items were when it opened, and a pick sends a copy of the item's
	// message as it was then (with "when" and "index" added), if
	// `deliversMessage`. The menu may then change or go meanwhile.
	//
	// An item without a target sends to the application. Without a display
	// nothing opens and Go() returns null. `openAnyway` is accepted for
	// the sake of callers; the menu always opens where it is asked to.
	BMenuItem* Go(BPoint where, bool deliversMessage = false,
	    bool openAnyway = false, bool async = false);
};

#endif
