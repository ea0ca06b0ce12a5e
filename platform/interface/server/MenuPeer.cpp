/*
 * Mirrors a model's menu tree as Qt actions in a container widget. The constructors fill it
 * through _Fill and _MakeEntry, which recurse: an item with a submenu gets a child peer with its
 * own QMenu. Later changes look an item up among this menu's own entries only, so an item further
 * down must be changed through its own menu's peer, which FindMenu finds. A triggered action ends
 * in _Picked, which tells the shared handler if there is one and otherwise the host view.
 */
#include "MenuPeer.h"

#include "MenuHostPeer.h"
#include "ViewPeer.h"

#include <InterfaceDefs.h>
#include <Message.h>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include <cctype>

namespace BPrivate {

MenuPeer* MenuHostPeer::FindMenu(int32 id) const
{
	MenuPeer* root = RootMenu();
	return root != nullptr ? root->FindMenu(id) : nullptr;
}

MenuPeer::MenuPeer(
    const MenuPeerState& state, QWidget* container, ViewPeer* host)
    : fId(state.id),
      fContainer(container),
      fHost(host),
      fEnabled(state.enabled),
      fItemEnabled(true)
{
	_Fill(state);
	_ApplyMenuEnabled();
}

// The handler goes into a shared pointer so that the peers of submenus, at any depth, can call the
// same one.
MenuPeer::MenuPeer(
    const MenuPeerState& state, QWidget* container, PickHandler onPick)
    : fId(state.id),
      fContainer(container),
      fHost(nullptr),
      fOnPick(std::make_shared<PickHandler>(std::move(onPick))),
      fEnabled(state.enabled),
      fItemEnabled(true)
{
	_Fill(state);
	_ApplyMenuEnabled();
}

MenuPeer::MenuPeer(const MenuPeerState& state, QMenu* menu, ViewPeer* host,
    std::shared_ptr<PickHandler> onPick, bool itemEnabled)
    : fId(state.id),
      fContainer(menu),
      fOwnMenu(menu),
      fHost(host),
      fOnPick(std::move(onPick)),
      fEnabled(state.enabled),
      fItemEnabled(itemEnabled)
{
	_Fill(state);
	_ApplyMenuEnabled();
}

MenuPeer::~MenuPeer()
{
	// The actions go before the container: a top container outlives this
	// peer, and its actions must not call back into a peer that is gone.
	for (Entry& entry : fEntries) {
		// A submenu's action is the menuAction() of its QMenu, so it goes when the child peer
		// deletes that menu, not here.
		if (entry.submenu == nullptr)
			delete entry.action.data();
		entry.submenu.reset();
	}
	fEntries.clear();
	// Null for a top menu, whose container is not owned, and also when Qt has already deleted the
	// submenu's QMenu along with its parent.
	delete fOwnMenu.data();
}

// Searches depth first, this menu before its submenus, and returns the first match.
MenuPeer* MenuPeer::FindMenu(int32 id)
{
	if (id == fId)
		return this;
	for (Entry& entry : fEntries) {
		if (entry.submenu == nullptr)
			continue;
		if (MenuPeer* found = entry.submenu->FindMenu(id))
			return found;
	}
	return nullptr;
}

void MenuPeer::AddItem(int32 index, const MenuItemPeerState& item)
{
	if (fContainer == nullptr || index < 0 || index > int32(fEntries.size()))
		return;
	Entry entry = _MakeEntry(item);
	// An index equal to the count appends: with 3 entries, index 3 leaves `before` null and
	// insertAction() adds at the end, while index 4 was refused above.
	QAction* before = index < int32(fEntries.size())
	    ? fEntries[size_t(index)].action.data()
	    : nullptr;
	fContainer->insertAction(before, entry.action);
	fEntries.insert(fEntries.begin() + index, std::move(entry));
}

void MenuPeer::RemoveItem(int32 id)
{
	for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
		if (it->id != id)
			continue;
		if (fContainer != nullptr && it->action != nullptr)
			fContainer->removeAction(it->action);
		// For a submenu item, erasing the entry destroys the child peer, and with it the QMenu and
		// its action.
		if (it->submenu == nullptr)
			delete it->action.data();
		// Erasing invalidates the iterator, so the loop must end here.
		fEntries.erase(it);
		return;
	}
}

void MenuPeer::SetItemLabel(int32 id, const std::string& label)
{
	Entry* entry = _Find(id);
	if (entry == nullptr || entry->action == nullptr)
		return;
	entry->action->setText(ActionText(label));
	if (entry->submenu != nullptr && entry->submenu->fOwnMenu != nullptr)
		entry->submenu->fOwnMenu->setTitle(ActionText(label));
}

void MenuPeer::SetItemEnabled(int32 id, bool enabled)
{
	Entry* entry = _Find(id);
	if (entry == nullptr || entry->action == nullptr)
		return;
	entry->enabled = enabled;
	// The opening action also depends on the submenu's own enabled state, so the child peer
	// combines the two instead of the action being set directly.
	if (entry->submenu != nullptr) {
		entry->submenu->fItemEnabled = enabled;
		entry->submenu->_ApplyMenuEnabled();
	} else
		entry->action->setEnabled(enabled);
}

void MenuPeer::SetItemMarked(int32 id, bool marked)
{
	Entry* entry = _Find(id);
	if (entry == nullptr || entry->action == nullptr)
		return;
	// Kept in the entry because _Picked restores the mark from it.
	entry->marked = marked;
	_ApplyMark(entry->action, marked);
}

void MenuPeer::SetItemShortcut(int32 id, char shortcut, uint32 modifiers)
{
	Entry* entry = _Find(id);
	if (entry != nullptr && entry->action != nullptr)
		_ApplyShortcut(entry->action, shortcut, modifiers);
}

void MenuPeer::SetEnabled(bool enabled)
{
	fEnabled = enabled;
	_ApplyMenuEnabled();
}

QString MenuPeer::ActionText(const std::string& label)
{
	return QString::fromStdString(label).replace(
	    QLatin1Char('&'), QLatin1String("&&"));
}

std::string MenuPeer::ShownText(const QString& text)
{
	// Undoes ActionText: "Cut && Paste" gives "Cut & Paste" again.
	QString shown = text;
	return shown.replace(QLatin1String("&&"), QLatin1String("&"))
	    .toStdString();
}

void MenuPeer::_Fill(const MenuPeerState& state)
{
	if (fContainer == nullptr)
		return;
	for (const MenuItemPeerState& item : state.items) {
		Entry entry = _MakeEntry(item);
		fContainer->addAction(entry.action);
		fEntries.push_back(std::move(entry));
	}
}

MenuPeer::Entry MenuPeer::_MakeEntry(const MenuItemPeerState& item)
{
	Entry entry;
	entry.id = item.id;
	entry.enabled = item.enabled;
	entry.marked = item.marked;
	if (item.submenu != nullptr) {
		QMenu* menu = new QMenu(fContainer);
		menu->setTitle(ActionText(item.label));
		// The child gets the same host and handler, so a pick at any depth reaches the same
		// receiver.
		entry.submenu.reset(
		    new MenuPeer(*item.submenu, menu, fHost, fOnPick, item.enabled));
		entry.action = menu->menuAction();
	} else {
		QAction* action = new QAction(ActionText(item.label), fContainer);
		if (item.separator)
			action->setSeparator(true);
		// A separator stays disabled even when its state says enabled.
		action->setEnabled(item.enabled && !item.separator);
		_ApplyShortcut(action, item.shortcut, item.modifiers);
		const int32 id = item.id;
		// Captures the identifier rather than the entry, since entries move when the vector grows
		// or shrinks. The captured peer must outlive the action, which the destructor ensures by
		// deleting actions first.
		QObject::connect(action, &QAction::triggered, action,
		    [this, id] { _Picked(id); });
		entry.action = action;
	}
	_ApplyMark(entry.action, item.marked);
	return entry;
}

MenuPeer::Entry* MenuPeer::_Find(int32 id)
{
	for (Entry& entry : fEntries) {
		if (entry.id == id)
			return &entry;
	}
	return nullptr;
}

void MenuPeer::_Picked(int32 id)
{
	Entry* entry = _Find(id);
	if (entry == nullptr)
		return;
	// Qt has toggled a checkable action already; the model decides.
	if (entry->action != nullptr)
		_ApplyMark(entry->action, entry->marked);
	if (fOnPick != nullptr) {
		// An empty handler drops the pick; it is not passed on to the host.
		if (*fOnPick)
			(*fOnPick)(id);
		return;
	}
	if (fHost == nullptr)
		return;
	BMessage message(kMenuItemPicked);
	message.AddInt32("be:item", id);
	fHost->PostToModel(&message);
}

void MenuPeer::_ApplyMenuEnabled()
{
	// Both flags must be set: a submenu disabled by its own menu state stays grey when the item
	// that opens it is enabled, until SetEnabled(true) comes too.
	const bool enabled = fEnabled && fItemEnabled;
	if (fOwnMenu != nullptr)
		fOwnMenu->menuAction()->setEnabled(enabled);
	else if (fContainer != nullptr)
		fContainer->setEnabled(enabled);
}

void MenuPeer::_ApplyMark(QAction* action, bool marked)
{
	// Only marked items are checkable, so unmarked ones show no box.
	action->setCheckable(marked);
	action->setChecked(marked);
}

void MenuPeer::_ApplyShortcut(QAction* action, char shortcut, uint32 modifiers)
{
	const unsigned char c = static_cast<unsigned char>(shortcut);
	// Printable ASCII characters are their own Qt key codes, letters in
	// upper case; other characters have no key sequence here.
	if (c <= 0x20 || c >= 0x7f) {
		// An empty sequence also removes a shortcut set earlier.
		action->setShortcut(QKeySequence());
		return;
	}
	// Control is part of every shortcut, whatever the modifiers say: 's' with B_SHIFT_KEY becomes
	// Ctrl+Shift+S.
	Qt::KeyboardModifiers qtModifiers = Qt::ControlModifier;
	if ((modifiers & B_SHIFT_KEY) != 0)
		qtModifiers |= Qt::ShiftModifier;
	if ((modifiers & B_OPTION_KEY) != 0)
		qtModifiers |= Qt::AltModifier;
	const Qt::Key key = static_cast<Qt::Key>(std::toupper(c));
	action->setShortcut(QKeySequence(QKeyCombination(qtModifiers, key)));
	action->setShortcutContext(Qt::WindowShortcut);
}

} // namespace BPrivate
