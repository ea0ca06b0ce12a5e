/*
 * Keeps a tree of menus as a model and mirrors its changes to the menus on the display server. A
 * menu owns its items, an item may open a submenu, and the whole tree hangs from one view or menu
 * field, whose peer shows it. Changes go into the model first and are then posted to the matching
 * peer menu, found by its id. Picks come back the other way: MessageReceived() gets an item's id,
 * looks the item up in the tree, marks it if its menu is in radio mode, and invokes it.
 */
#include <Menu.h>

#include "server/MenuHostPeer.h"
#include "server/MenuPeer.h"
#include "server/ViewPeer.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <SeparatorItem.h>
#include <Window.h>

#include <atomic>
#include <cstring>

using BPrivate::MenuHostPeer;
using BPrivate::MenuItemPeerState;
using BPrivate::MenuPeer;
using BPrivate::MenuPeerState;
using BPrivate::ViewPeer;

// The peer of the view at the top of a menu tree posts
// BPrivate::kMenuItemPicked ('_MIT', "be:item" = the item's identifier) to
// that view when the user picks an item; the view's MessageReceived then
// picks the item on the window's thread.

BMenu::BMenu(const char* name, menu_layout layout)
    : BMenu(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, B_WILL_DRAW, layout,
          false)
{
}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags,
    menu_layout layout, bool resizeToFit)
    : BView(frame, name, resizingMode, flags),
      fId(_NewId()),
      fSuperitem(nullptr),
      fField(nullptr),
      fLayout(layout),
      fEnabled(true),
      fRadioMode(false),
      fLabelFromMarked(false),
      fResizeToFit(resizeToFit)
{
}

BMenu::~BMenu()
{
	for (BMenuItem* item : fItems) {
		// Cleared first, so that the item's destructor finds no menu to take itself out of while
		// this loop walks fItems.
		item->fSuper = nullptr;
		delete item;
	}
	fItems.clear();
	// Deleted by someone other than its owner: the owner forgets it, and
	// the display drops what it showed of this menu.
	if (fSuperitem != nullptr)
		_LeaveSuperitem();
	if (fField != nullptr) {
		BMenuField* field = fField;
		fField = nullptr;
		field->_MenuDeleted();
	}
}

bool BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	if (!_AcceptsItem(item, index))
		return false;
	// _AcceptsItem() has limited the index to 0 up to CountItems(), so the position is valid; an
	// index equal to the count appends.
	fItems.insert(fItems.begin() + index, item);
	item->fSuper = this;
	// The peer gets a snapshot by value, since the item may change or be deleted before the server
	// thread runs the lambda.
	MenuItemPeerState state;
	item->_FillPeerState(&state);
	_PostToMenuPeer(
	    [index, state](MenuPeer* peer) { peer->AddItem(index, state); });
	if (item->fMarked) {
		// In radio mode the newcomer's mark wins and earlier ones are cleared, before
		// _MarkedChanged() looks for the marked item.
		if (fRadioMode)
			_UnmarkOthers(item);
		_MarkedChanged();
	}
	return true;
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	// A menu has one opener at most: one that already hangs from an item or a field is refused.
	if (submenu == nullptr || submenu->fSuperitem != nullptr
	    || submenu->fField != nullptr)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (AddItem(item, index))
		return true;
	// Refused: the caller keeps the menu.
	item->fSubmenu = nullptr;
	// Both links go before the item is deleted, so that its destructor cannot reach the menu and
	// the menu can be added again later.
	submenu->fSuperitem = nullptr;
	delete item;
	return false;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

// The item is taken out but not deleted; it belongs to the caller from here on.
bool BMenu::RemoveItem(BMenuItem* item)
{
	const int32 index = IndexOf(item);
	if (index < 0)
		return false;
	_DetachItem(index);
	return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	BMenuItem* item = ItemAt(index);
	if (item != nullptr)
		_DetachItem(index);
	return item;
}

// Unlike the overloads that take an item or an index, this one deletes the item that opened the
// submenu, as the caller may hold no pointer to it.
bool BMenu::RemoveItem(BMenu* submenu)
{
	const int32 index = IndexOf(submenu);
	if (index < 0)
		return false;
	BMenuItem* item = ItemAt(index);
	_DetachItem(index);
	delete item;
	return true;
}

bool BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	// Written as a subtraction so that a huge count cannot overflow. With 5 items and index 3,
	// count 2 passes (3 > 3 is false) and count 3 is refused (3 > 2).
	if (index < 0 || count < 0 || index > CountItems() - count)
		return false;
	for (int32 i = 0; i < count; i++) {
		// The index stays the same, because each removal moves the next item down into its place.
		BMenuItem* item = ItemAt(index);
		_DetachItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::CountItems() const
{
	return int32(fItems.size());
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	if (item == nullptr)
		return -1;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i] == item)
			return int32(i);
	}
	return -1;
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	if (submenu == nullptr)
		return -1;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (fItems[i]->Submenu() == submenu)
			return int32(i);
	}
	return -1;
}

// Searches depth first: an item is compared before its submenu is entered, and a match inside that
// submenu comes before later items of this menu. Separators never match.
BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (!item->fSeparator && item->fLabel == label)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// An item without a message has no command to compare, but its submenu is still searched.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked() const
{
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
	// Checked once, so that a refused target changes no item.
	if (target != nullptr) {
		status_t status;
		BMessenger check(target, nullptr, &status);
		if (status != B_OK)
			return B_BAD_VALUE;
	}
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(target, nullptr);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

void BMenu::SetRadioMode(bool on)
{
	fRadioMode = on;
	// Taking the label from the marked item only makes sense with one; a
	// field then shows the menu's name again.
	if (!on && fLabelFromMarked) {
		// Cleared before _MarkedChanged(), so that the field already sees the new setting when it
		// updates its label.
		fLabelFromMarked = false;
		_MarkedChanged();
	}
}

void BMenu::SetLabelFromMarked(bool on)
{
	fLabelFromMarked = on;
	// The label can follow just one marked item, so this turns radio mode on as well. Turning the
	// label off leaves radio mode alone.
	if (on)
		fRadioMode = true;
	_MarkedChanged();
}

void BMenu::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	_PostToMenuPeer([enabled](MenuPeer* peer) { peer->SetEnabled(enabled); });
	if (fField != nullptr)
		fField->_PostEnabled();
}

// The menu's own flag is not enough: an enabled menu still answers false when the item or field
// that opens it is disabled.
bool BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	if (fSuperitem != nullptr)
		return fSuperitem->IsEnabled();
	if (fField != nullptr)
		return fField->IsEnabled();
	return true;
}

void BMenu::MessageReceived(BMessage* message)
{
	if (message->what == BPrivate::kMenuItemPicked) {
		int32 id = 0;
		if (message->FindInt32("be:item", &id) == B_OK)
			_Pick(id);
		return;
	}
	BView::MessageReceived(message);
}

BMenu* BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->Menu() : nullptr;
}

// Builds a complete copy of the menu's state, so that its receiver need not read items which the
// window's thread may be changing.
std::shared_ptr<MenuPeerState> BMenu::_PeerState() const
{
	auto state = std::make_shared<MenuPeerState>();
	_FillPeerState(state.get());
	return state;
}

int32 BMenu::_IdOf(const BMenuItem* item)
{
	return item->fId;
}

int32 BMenu::_NewId()
{
	// Shared by all menus, and atomic so that menus made on different threads still get different
	// ids. Relaxed order is enough, since no other data is published through the counter.
	static std::atomic<int32> next(1);
	return next.fetch_add(1, std::memory_order_relaxed);
}

const BMenu* BMenu::_Top() const
{
	const BMenu* top = this;
	while (top->Supermenu() != nullptr)
		top = top->Supermenu();
	return top;
}

void BMenu::_PostToMenuPeer(std::function<void(MenuPeer*)> change) const
{
	// The lambda carries the id and not the menu, which may be deleted before the server thread
	// gets to it. If the peer is no menu host, or FindMenu() finds nothing, the change is dropped.
	const int32 id = fId;
	auto find = [id, change = std::move(change)](ViewPeer* peer) {
		auto* host = dynamic_cast<MenuHostPeer*>(peer);
		if (host == nullptr)
			return;
		if (MenuPeer* menu = host->FindMenu(id))
			change(menu);
	};
	// The view that shows the tree has the peer, if anything does.
	const BMenu* top = _Top();
	if (top->fField != nullptr)
		top->fField->_PostToPeer(std::move(find));
	else
		top->_PostToPeer(std::move(find));
}

// Asks the field or view at the top of the tree, as _PostToMenuPeer() does, because that is what
// shows the submenus too.
BWindow* BMenu::_ShownWindow() const
{
	const BMenu* top = _Top();
	return top->fField != nullptr ? top->fField->Window() : top->Window();
}

BMenuItem* BMenu::_FindById(int32 id) const
{
	for (BMenuItem* item : fItems) {
		if (item->fId == id)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->_FindById(id))
				return found;
		}
	}
	return nullptr;
}

void BMenu::_Pick(int32 itemId)
{
	// The item may have gone, or been disabled, since the user picked it.
	BMenuItem* item = _FindById(itemId);
	if (item == nullptr || !item->IsEnabled() || item->Submenu() != nullptr)
		return;
	// The item may sit in a submenu, so its own menu's mode decides, not this one's. Marking comes
	// before Invoke(), so that whoever gets the message can already read the new choice.
	if (item->Menu()->IsRadioMode())
		item->SetMarked(true);
	item->Invoke();
}

// A marked item can be shown in two places: as the label of the field, and as the label of the
// item that opens this menu. If nothing is marked, the opening item keeps the label it had.
void BMenu::_MarkedChanged()
{
	if (fField != nullptr)
		fField->_UpdateShownLabel();
	if (!fLabelFromMarked || fSuperitem == nullptr)
		return;
	if (BMenuItem* marked = FindMarked())
		fSuperitem->SetLabel(marked->Label());
}

// Writes the flags directly and reports no change of its own; AddItem() calls _MarkedChanged()
// once afterwards.
void BMenu::_UnmarkOthers(BMenuItem* keep)
{
	for (BMenuItem* item : fItems) {
		if (item != keep && item->fMarked) {
			item->fMarked = false;
			const int32 id = item->fId;
			_PostToMenuPeer(
			    [id](MenuPeer* peer) { peer->SetItemMarked(id, false); });
		}
	}
}

void BMenu::_LeaveSuperitem()
{
	// Both links are cut before the opener's state is filled in below, so that the snapshot
	// describes an item without a submenu.
	BMenuItem* opener = fSuperitem;
	fSuperitem = nullptr;
	opener->fSubmenu = nullptr;
	BMenu* super = opener->fSuper;
	if (super == nullptr)
		return;
	// The item stays in its menu as a plain one: the display swaps its
	// entry, and the submenu's Qt menu goes with the old one.
	const int32 index = super->IndexOf(opener);
	MenuItemPeerState state;
	opener->_FillPeerState(&state);
	// Removal and insertion travel in one post, so the entry comes back at the index it left with
	// no other change in between.
	super->_PostToMenuPeer([index, state](MenuPeer* peer) {
		peer->RemoveItem(state.id);
		peer->AddItem(index, state);
	});
}

bool BMenu::_AcceptsItem(BMenuItem* item, int32 index) const
{
	// An item that already has a menu is refused, so that no two menus own, and later delete, the
	// same item.
	if (item == nullptr || item->fSuper != nullptr)
		return false;
	if (index < 0 || index > CountItems())
		return false;
	// A menu may not open itself or a menu above it.
	for (const BMenu* menu = this; menu != nullptr; menu = menu->Supermenu()) {
		// A plain item has a null fSubmenu and never matches, as the loop ends before menu becomes
		// null.
		if (menu == item->fSubmenu)
			return false;
	}
	return true;
}

// The index must be valid; the callers check it. The item is not deleted here.
void BMenu::_DetachItem(int32 index)
{
	BMenuItem* item = fItems[size_t(index)];
	fItems.erase(fItems.begin() + index);
	item->fSuper = nullptr;
	// Copied out because a caller may delete the item right after this returns, before the posted
	// lambda runs.
	const int32 id = item->fId;
	_PostToMenuPeer([id](MenuPeer* peer) { peer->RemoveItem(id); });
	// Comes after the erase, so that FindMarked() can no longer find the item just removed.
	if (item->fMarked)
		_MarkedChanged();
}

void BMenu::_FillPeerState(MenuPeerState* state) const
{
	state->id = fId;
	state->enabled = fEnabled;
	state->items.resize(fItems.size());
	for (size_t i = 0; i < fItems.size(); i++)
		fItems[i]->_FillPeerState(&state->items[i]);
}
