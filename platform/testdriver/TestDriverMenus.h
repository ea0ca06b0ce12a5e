// Drives menus the way a user would, for tests; an addition to the core
// test driver (TestDriver.h), under the same rules: call from a test's
// own thread with no window locked, then WaitIdle() before reading the
// models.
//
// Menus are named by paths of labels as the display shows them: "File"
// is the File menu of the window's menu bar, "File/Load Object" an item
// in it. For a menu field, the path starts inside its pop-up menu: "XY"
// is an item of the menu, "" the menu itself.
#ifndef _TEST_DRIVER_MENUS_H
#define _TEST_DRIVER_MENUS_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BMenuField;
class BWindow;

namespace BPrivate {
namespace TestDriver {

// One item as the display shows it.
struct ShownMenuItem {
	std::string label;
	// Qt's portable text of the shortcut ("Ctrl+Shift+L"), empty for none.
	std::string shortcut;
	bool enabled = false;
	bool marked = false;
	bool separator = false;
	bool submenu = false;
};

// Picks the item at `path` through its Qt action, as a click would. An
// item the user could not reach (it, or a menu on the way, is disabled)
// is refused with B_NOT_ALLOWED and nothing is sent; B_NAME_NOT_FOUND
// when no item has that path, B_NO_INIT when the window shows no menu
// bar or the field no menu (or there is no display), B_BAD_VALUE for
// null arguments.
status_t PickMenuItem(BWindow* window, const char* path);
status_t PickMenuItem(BMenuField* field, const char* path);

// The items the display shows in the menu at `path` ("" for the menu
// bar's titles, or the field's pop-up menu), with the same errors.
status_t GetShownItems(
    BWindow* window, const char* path, std::vector<ShownMenuItem>* items);
status_t GetShownItems(
    BMenuField* field, const char* path, std::vector<ShownMenuItem>* items);

// The pop-up menu that BPopUpMenu::Go() has opened: its items as shown at
// `path` ("" for the menu itself), picking one, or closing it as Escape
// would. B_NO_INIT when no pop-up menu is open.
status_t GetShownPopUpItems(
    const char* path, std::vector<ShownMenuItem>* items);
status_t PickPopUpItem(const char* path);
status_t ClosePopUp();

// The label the field's button shows and whether it can be pressed.
status_t GetShownField(BMenuField* field, std::string* label, bool* enabled);
// The text the field's own label shows (as read on screen: markup is
// not text), and whether it shows at all.
status_t GetShownFieldLabel(
    BMenuField* field, std::string* text, bool* visible);

} // namespace TestDriver
} // namespace BPrivate

#endif
