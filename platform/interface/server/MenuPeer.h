// The display server's side of a menu: the Qt actions of its items.
//
// A menu peer fills a container widget with one action per item: a Qt
// menu bar for the top of a menu bar, a Qt menu for every other menu. A
// submenu item's action is the submenu's own menu action, so its peer
// hangs below this one. Peers are made from a copy of the menu tree
// (MenuPeerState) and then follow the model's changes, which name items
// and menus by the identifiers the models gave them; an identifier the
// peer does not know (the item was removed meanwhile) is ignored.
//
// Marks show as check marks. When the user picks an item, Qt would toggle
// a checkable action by itself: the peer puts the mark back as the model
// last set it and posts '_MIT' to the host view; the model then decides
// what is marked and tells the peer.
#ifndef _MENU_PEER_H
#define _MENU_PEER_H

#include <SupportDefs.h>

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace BPrivate {

class ViewPeer;
struct MenuPeerState;

// The private message a picked item posts to the view at the top of its
// menu tree: "be:item" (int32) is the item's identifier.
enum { kMenuItemPicked = '_MIT' };

struct MenuItemPeerState {
	int32 id = 0;
	std::string label;
	char shortcut = 0;
	uint32 modifiers = 0;
	bool enabled = true;
	bool marked = false;
	bool separator = false;
	// Set for an item that opens a submenu.
	std::shared_ptr<MenuPeerState> submenu;
};

struct MenuPeerState {
	int32 id = 0;
	bool enabled = true;
	std::vector<MenuItemPeerState> items;
};

class MenuPeer {
public:
	// Told the identifier of a picked item, on the display server's thread.
	using PickHandler = std::function<void(int32 id)>;

	// Fills `container` (a QMenuBar or QMenu, not owned) with the items;
	// picks are posted to `host`.
	MenuPeer(const MenuPeerState& state, QWidget* container, ViewPeer* host);
	// The same for a menu that no view shows (a pop-up menu): picks go to
	// `onPick`.
	MenuPeer(const MenuPeerState& state, QWidget* container, PickHandler onPick);
	~MenuPeer();

	int32 Id() const { return fId; }
	QWidget* Container() const { return fContainer; }
	// This peer or the peer of a submenu below it with the identifier.
	MenuPeer* FindMenu(int32 id);

	void AddItem(int32 index, const MenuItemPeerState& item);
	void RemoveItem(int32 id);
	void SetItemLabel(int32 id, const std::string& label);
	void SetItemEnabled(int32 id, bool enabled);
	void SetItemMarked(int32 id, bool marked);
	void SetItemShortcut(int32 id, char shortcut, uint32 modifiers);
	// The menu's own enabled state: the container for the top menu, the
	// opening action for a submenu.
	void SetEnabled(bool enabled);

	// The Qt text of a label: ampersands are doubled so that Qt shows them
	// instead of taking them for mnemonics.
	static QString ActionText(const std::string& label);
	// The label a Qt text shows.
	static std::string ShownText(const QString& text);

private:
	struct Entry {
		int32 id = 0;
		QPointer<QAction> action;
		std::unique_ptr<MenuPeer> submenu;
		bool enabled = true;
		bool marked = false;
	};

	// A submenu's peer, with the Qt menu it owns.
	MenuPeer(const MenuPeerState& state, QMenu* menu, ViewPeer* host,
	    std::shared_ptr<PickHandler> onPick, bool itemEnabled);

	MenuPeer(const MenuPeer&) = delete;
	MenuPeer& operator=(const MenuPeer&) = delete;

	void _Fill(const MenuPeerState& state);
	Entry _MakeEntry(const MenuItemPeerState& item);
	Entry* _Find(int32 id);
	void _Picked(int32 id);
	void _ApplyMenuEnabled();
	static void _ApplyMark(QAction* action, bool marked);
	static void _ApplyShortcut(QAction* action, char shortcut,
	    uint32 modifiers);

	int32 fId;
	QPointer<QWidget> fContainer;
	// The Qt menu of a submenu, which this peer owns; null at the top.
	QPointer<QMenu> fOwnMenu;
	ViewPeer* fHost;
	// Shared by the whole tree; null when picks go to the host.
	std::shared_ptr<PickHandler> fOnPick;
	std::vector<Entry> fEntries;
	bool fEnabled;
	// For a submenu: whether the item that opens it is enabled.
	bool fItemEnabled;
};

} // namespace BPrivate

#endif
