#include <MenuItem.h>

#include "server/MenuPeer.h"

#include <Menu.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

using BPrivate::MenuPeer;

BMenuItem::BMenuItem(
    const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fId(BMenu::_NewId()),
      fLabel(label != nullptr ? label : ""),
      fShortcut(shortcut),
      fModifiers(modifiers),
      fEnabled(true),
      fMarked(false),
      fSeparator(false),
      fSuper(nullptr),
      fSubmenu(nullptr)
{
	SetMessage(message);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : BMenuItem(static_cast<const char*>(nullptr), message)
{
	// A menu that already belongs to an item or a field stays there: one
	// owner only.
	if (submenu == nullptr || submenu->fSuperitem != nullptr
	    || submenu->fField != nullptr)
		return;
	fSubmenu = submenu;
	submenu->fSuperitem = this;
	// A menu that takes its label from the marked item does so from the
	// start, as a menu field showing it would.
	BMenuItem* marked = submenu->FindMarked();
	if (submenu->IsLabelFromMarked() && marked != nullptr)
		fLabel = marked->fLabel;
	else if (submenu->Name() != nullptr)
		fLabel = submenu->Name();
}

BMenuItem::~BMenuItem()
{
	if (fSuper != nullptr)
		fSuper->RemoveItem(this);
	if (fSubmenu != nullptr) {
		fSubmenu->fSuperitem = nullptr;
		delete fSubmenu;
	}
}

void BMenuItem::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	if (text == fLabel)
		return;
	fLabel = text;
	if (fSuper == nullptr)
		return;
	const int32 id = fId;
	fSuper->_PostToMenuPeer(
	    [id, text](MenuPeer* peer) { peer->SetItemLabel(id, text); });
	if (fMarked)
		fSuper->_MarkedChanged();
}

void BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fSuper == nullptr)
		return;
	const int32 id = fId;
	fSuper->_PostToMenuPeer(
	    [id, enabled](MenuPeer* peer) { peer->SetItemEnabled(id, enabled); });
}

bool BMenuItem::IsEnabled() const
{
	if (fSeparator || !fEnabled)
		return false;
	if (fSubmenu != nullptr && !fSubmenu->fEnabled)
		return false;
	return fSuper != nullptr ? fSuper->IsEnabled() : true;
}

void BMenuItem::SetMarked(bool marked)
{
	const bool changed = marked != fMarked;
	fMarked = marked;
	if (fSuper == nullptr)
		return;
	if (changed) {
		const int32 id = fId;
		fSuper->_PostToMenuPeer(
		    [id, marked](MenuPeer* peer) { peer->SetItemMarked(id, marked); });
	}
	if (marked && fSuper->IsRadioMode())
		fSuper->_UnmarkOthers(this);
	if (changed)
		fSuper->_MarkedChanged();
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = modifiers;
	if (fSuper == nullptr)
		return;
	const int32 id = fId;
	fSuper->_PostToMenuPeer([id, shortcut, modifiers](MenuPeer* peer) {
		peer->SetItemShortcut(id, shortcut, modifiers);
	});
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	// A pick that was on its way when the item was disabled sends nothing,
	// and neither does a program invoking a disabled item.
	if (!IsEnabled())
		return B_NOT_ALLOWED;
	const BMessage* source = message != nullptr ? message : Message();
	if (source == nullptr)
		return B_BAD_VALUE;
	BMessage copy(*source);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fSuper != nullptr ? fSuper->IndexOf(this) : -1);
	if (Messenger() != BMessenger())
		return BInvoker::Invoke(&copy);
	// Without a target of its own the item speaks to the window that
	// shows its menu.
	BWindow* window = fSuper != nullptr ? fSuper->_ShownWindow() : nullptr;
	if (window == nullptr)
		return B_BAD_PORT_ID;
	return BMessenger(window).SendMessage(&copy, HandlerForReply(), Timeout());
}

void BMenuItem::_FillPeerState(BPrivate::MenuItemPeerState* state) const
{
	state->id = fId;
	state->label = fLabel;
	state->shortcut = fShortcut;
	state->modifiers = fModifiers;
	state->enabled = fEnabled;
	state->marked = fMarked;
	state->separator = fSeparator;
	if (fSubmenu != nullptr) {
		state->submenu = std::make_shared<BPrivate::MenuPeerState>();
		fSubmenu->_FillPeerState(state->submenu.get());
	}
}
