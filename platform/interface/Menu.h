// A menu: an ordered list of items, some of which open menus of their own.
//
// A menu is a model. It owns its items (and through them its submenus) and
// deletes them when it goes; its getters read only its own state. A menu
// is shown by the view that holds the top of its tree: a menu bar (which
// is itself a menu, and a view in a window) or a menu field. While that
// view is in a window, every change to any menu of the tree needs the
// window locked, and is passed on to the peer that shows the tree, where
// each menu is a Qt menu and each item a Qt action.
//
// When the user picks an item, the peer posts a private message to the
// view at the top of the tree; on the window's thread the view marks the
// item if its menu is in radio mode, then invokes it. An item without a
// target of its own sends its message to the window the menu is shown in.
//
// Menus not yet in a window work the same as models: adding, removing,
// marking and invoking do what they do in a window, only nothing is shown.
#ifndef _MENU_H
#define _MENU_H

#include <View.h>

#include <functional>
#include <memory>
#include <vector>

class BMenuField;
class BMenuItem;
class BMessenger;

namespace BPrivate {
class MenuPeer;
struct MenuPeerState;
} // namespace BPrivate

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView {
public:
	// A null name leaves the menu untitled; a submenu's item takes the
	// menu's name as its label.
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	// Adds an item at the end or at `index` (0 to CountItems()). Refused
	// (false) for a null item, an item that is already in a menu, a
	// submenu item whose submenu is this menu or one of its supermenus,
	// or an index out of range. The menu owns what it accepts.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds an item that opens `submenu`, labelled with its name.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();

	// Takes an item out of the menu and hands it back to the caller (who
	// then owns it), or false / null when it is not there.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	// Removes the item that opens `submenu`, and deletes both.
	bool RemoveItem(BMenu* submenu);
	// Removes `count` items from `index` on; with deleteItems they are
	// deleted, else the caller owns them. False when the range does not
	// lie inside the menu; nothing is removed then.
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	// -1 when the item (or the item opening the submenu) is not here.
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// The first item with the label or command, searched in this menu,
	// then in its submenus, depth first.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	// The first marked item of this menu (submenus are not searched).
	BMenuItem* FindMarked() const;

	// Sets the target of every item now in the menu; items added later
	// and the items of submenus keep their own.
	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);

	// In radio mode, marking an item unmarks the others, and picking an
	// item marks it.
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const { return fRadioMode; }
	// The item that opens this menu, and the menu field that shows it,
	// take the marked item's label. Turning it on turns radio mode on.
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const { return fLabelFromMarked; }

	// A disabled menu disables all of its items and submenus.
	virtual void SetEnabled(bool enabled);
	// False when this menu, the item that opens it, or a menu or field
	// above it is disabled.
	bool IsEnabled() const;

	// Handles the peer's message for an item the user picked.
	void MessageReceived(BMessage* message) override;

	menu_layout Layout() const { return fLayout; }
	// The item that opens this menu and the menu that item is in, or null.
	BMenuItem* Superitem() const { return fSuperitem; }
	BMenu* Supermenu() const;

protected:
	// For menu bars: a menu that is also a view with a frame of its own.
	BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
	    menu_layout layout, bool resizeToFit);

	// The copy of this menu's tree that a peer is built from.
	std::shared_ptr<BPrivate::MenuPeerState> _PeerState() const;
	bool _ResizeToFit() const { return fResizeToFit; }
	// The item of this tree with the peer's identifier, or null.
	BMenuItem* _FindById(int32 id) const;
	// The identifier by which peers name the item.
	static int32 _IdOf(const BMenuItem* item);

private:
	friend class BMenuItem;
	friend class BMenuField;

	BMenu(const BMenu&) = delete;
	BMenu& operator=(const BMenu&) = delete;

	// A new identifier for a menu or an item, by which peers name them.
	static int32 _NewId();
	// The menu at the top of this one's tree.
	const BMenu* _Top() const;
	// Runs `change` on this menu's peer, when the tree is shown.
	void _PostToMenuPeer(std::function<void(BPrivate::MenuPeer*)> change) const;
	// The window of the view that shows the tree, or null.
	BWindow* _ShownWindow() const;
	// Marks the item in radio mode and invokes it, as for the user.
	void _Pick(int32 itemId);
	// The marked item changed or was relabelled: items and fields that
	// show it follow.
	void _MarkedChanged();
	// Unmarks every item but `keep`.
	void _UnmarkOthers(BMenuItem* keep);
	// Deleted while an item still opens this menu: that item becomes a
	// plain one.
	void _LeaveSuperitem();
	bool _AcceptsItem(BMenuItem* item, int32 index) const;
	void _DetachItem(int32 index);
	void _FillPeerState(BPrivate::MenuPeerState* state) const;

	int32 fId;
	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem;
	BMenuField* fField;
	menu_layout fLayout;
	bool fEnabled;
	bool fRadioMode;
	bool fLabelFromMarked;
	bool fResizeToFit;
};

#endif
