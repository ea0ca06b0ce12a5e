// A menu item: a label, a message, an optional keyboard shortcut, and the
// enabled and marked states that the menu shows.
//
// An item is an invoker: Invoke() sends a copy of its message, with the
// fields "when" (int64, system_time()), "source" (pointer, the item) and
// "index" (int32, the item's place in its menu) added, to its target, or
// to the window that shows its menu when it has none. A disabled item
// sends nothing.
//
// An item made with a menu opens that menu as a submenu and owns it. The
// shortcut is a character typed with the command key (Ctrl here), plus
// B_SHIFT_KEY or B_OPTION_KEY (Alt) when given as modifiers; letters
// match either case.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Invoker.h>
#include <SupportDefs.h>

#include <string>

class BMenu;
class BMessage;

namespace BPrivate {
struct MenuItemPeerState;
}

class BMenuItem : public BInvoker {
public:
	// A null label counts as empty. The item owns the message.
	BMenuItem(const char* label, BMessage* message, char shortcut = 0,
	    uint32 modifiers = 0);
	// An item that opens `submenu`, labelled with the menu's name (or its
	// marked item's label, when it takes its label from that); null makes
	// a plain item without a message.
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	// Leaves its menu first, and deletes its submenu.
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	const char* Label() const { return fLabel.c_str(); }
	virtual void SetEnabled(bool enabled);
	// False when the item, its submenu, or a menu above it is disabled.
	bool IsEnabled() const;
	virtual void SetMarked(bool marked);
	bool IsMarked() const { return fMarked; }
	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	// The menu the item is in, and the menu it opens; null when none.
	BMenu* Menu() const { return fSuper; }
	BMenu* Submenu() const { return fSubmenu; }

	status_t Invoke(BMessage* message = nullptr) override;

protected:
	// For separators: an item that is never enabled.
	bool _IsSeparator() const { return fSeparator; }
	void _SetSeparator() { fSeparator = true; }

private:
	friend class BMenu;

	BMenuItem(const BMenuItem&) = delete;
	BMenuItem& operator=(const BMenuItem&) = delete;

	void _FillPeerState(BPrivate::MenuItemPeerState* state) const;

	int32 fId;
	std::string fLabel;
	char fShortcut;
	uint32 fModifiers;
	bool fEnabled;
	bool fMarked;
	bool fSeparator;
	BMenu* fSuper;
	BMenu* fSubmenu;
};

#endif
