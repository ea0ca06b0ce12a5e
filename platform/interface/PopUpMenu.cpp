/*
 * Opens a menu at a point without a view to hold it, working from a copy of the menu's tree that
 * is posted to the display server. An asynchronous Go() also copies the messages and targets
 * beforehand and returns null at once, so a later pick needs nothing from the menu. A synchronous
 * Go() blocks on a semaphore, then looks the picked identifier up in the live tree and returns
 * that item.
 */
#include <PopUpMenu.h>

#include "server/DisplayServer.h"
#include "server/MenuPeer.h"
#include "server/PopUpMenuPeer.h"

#include <Application.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <QPoint>

#include <cmath>
#include <map>
#include <memory>

using BPrivate::DisplayServer;

namespace {

// What a pick of one item sends, as the item was when the menu opened.
struct Delivery {
	BMessage message;
	BMessenger target;
	int32 index = -1;
};

using Deliveries = std::map<int32, Delivery>;

BMessenger TargetOf(const BMenuItem* item)
{
	// An item without a target speaks to the application here, not to a window as in
	// BMenuItem::Invoke().
	if (item->Messenger() != BMessenger())
		return item->Messenger();
	return be_app != nullptr ? BMessenger(be_app) : BMessenger();
}

// The message of `item` as a pick sends it.
BMessage PickedMessage(const BMessage& source, int32 index)
{
	// Unlike BMenuItem::Invoke(), this adds no "source" pointer.
	BMessage copy(source);
	copy.AddInt64("when", system_time());
	copy.AddInt32("index", index);
	return copy;
}

// Waits on a semaphore, giving up once the display server has gone (it
// would never answer).
void AwaitAnswer(sem_id answered)
{
	// Waits in steps of 100,000 microseconds, a tenth of a second, to check on the server between
	// them. The caller is not told which way the wait ended.
	while (acquire_sem_etc(answered, 1, B_RELATIVE_TIMEOUT, 100000)
	    == B_TIMED_OUT) {
		if (!DisplayServer::Available())
			return;
	}
}

} // namespace

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked,
    menu_layout layout)
    : BMenu(name, layout)
{
	// Radio mode is set first because SetLabelFromMarked(true) turns it on; in the other order a
	// false radioMode could turn it off again.
	SetRadioMode(radioMode);
	if (labelFromMarked)
		SetLabelFromMarked(true);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(
    BPoint where, bool deliversMessage, bool, bool async)
{
	DisplayServer* server = DisplayServer::Get();
	// On the server's own thread a synchronous call would wait for work that this very thread has
	// to run. A submenu is refused as well.
	if (server == nullptr || server->IsServerThread() || Superitem() != nullptr)
		return nullptr;
	std::shared_ptr<BPrivate::MenuPeerState> state = _PeerState();
	const QPoint point(int(std::lround(where.x)), int(std::lround(where.y)));

	if (async) {
		auto deliveries = std::make_shared<Deliveries>();
		// Without deliversMessage the map stays empty, so a pick finds no entry and sends nothing.
		if (deliversMessage) {
			// Every item of the tree, submenus included.
			std::vector<const BMenu*> menus{this};
			while (!menus.empty()) {
				const BMenu* menu = menus.back();
				menus.pop_back();
				for (int32 i = 0; i < menu->CountItems(); i++) {
					BMenuItem* item = menu->ItemAt(i);
					if (item->Submenu() != nullptr)
						menus.push_back(item->Submenu());
					else if (item->Message() != nullptr && item->IsEnabled())
						(*deliveries)[_IdOf(item)]
						    = Delivery{*item->Message(), TargetOf(item), i};
				}
			}
		}
		server->Post([state, point, deliveries] {
			BPrivate::OpenPopUpMenu(*state, point, [deliveries](int32 picked) {
				auto found = deliveries->find(picked);
				if (found == deliveries->end())
					return;
				BMessage message
				    = PickedMessage(found->second.message, found->second.index);
				found->second.target.SendMessage(&message);
			});
		});
		return nullptr;
	}

	// The answer outlives a caller that stopped waiting.
	struct Answer {
		sem_id answered = -1;
		int32 picked = -1;
		// Caller and callback share the answer, so the semaphore lasts until the last of them lets
		// go.
		~Answer() { delete_sem(answered); }
	};
	auto answer = std::make_shared<Answer>();
	answer->answered = create_sem(0, "pop-up answer");
	if (answer->answered < 0)
		return nullptr;
	server->Post([state, point, answer] {
		BPrivate::OpenPopUpMenu(*state, point, [answer](int32 picked) {
			// Stored before the release, so the woken caller reads the pick and not the initial
			// -1.
			answer->picked = picked;
			release_sem(answer->answered);
		});
	});
	AwaitAnswer(answer->answered);
	BMenuItem* item = _FindById(answer->picked);
	// Checked again because the item may have been disabled, or given up its place in the tree,
	// while the menu was open.
	if (item == nullptr || !item->IsEnabled() || item->Submenu() != nullptr)
		return nullptr;
	if (deliversMessage) {
		// Invoke() looks for a window when an item has no target, so such items are sent to the
		// application here instead.
		if (item->Messenger() != BMessenger()) {
			item->Invoke();
		} else if (item->Message() != nullptr) {
			BMessage message = PickedMessage(
			    *item->Message(), item->Menu()->IndexOf(item));
			TargetOf(item).SendMessage(&message);
		}
	}
	return item;
}
