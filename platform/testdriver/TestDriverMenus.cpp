/*
 * Picks and lists menu items by a path of labels such as "File/Open", using the Qt actions that
 * the display server holds. A call first gets hold of a menu's container, from a window's menu
 * bar, a menu field or the open pop-up, then splits the path and walks down from there. All of it
 * runs in blocking calls to the server, so results and status are final on return. Menus are not
 * opened on screen for this; a pick triggers the action directly, and its effect on the program
 * still has to be waited for.
 */
#include <TestDriverMenus.h>

#include "server/DisplayServer.h"
#include "server/MenuFieldPeer.h"
#include "server/MenuHostPeer.h"
#include "server/MenuPeer.h"
#include "server/PopUpMenuPeer.h"

#include <MenuBar.h>
#include <MenuField.h>
#include <View.h>
#include <Window.h>

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QWidget>

#include <functional>
#include <sstream>

namespace BPrivate {
namespace TestDriver {

namespace {

// The first menu bar among the views below `view`, depth first.
BMenuBar* FindMenuBar(BView* view)
{
	// The view itself is tested before its children. The caller must hold the window's lock, as
	// the children could change during the walk.
	if (auto* bar = dynamic_cast<BMenuBar*>(view))
		return bar;
	for (int32 i = 0; i < view->CountChildren(); i++) {
		if (BMenuBar* bar = FindMenuBar(view->ChildAt(i)))
			return bar;
	}
	return nullptr;
}

std::vector<std::string> SplitPath(const char* path)
{
	std::vector<std::string> parts;
	std::istringstream stream(path);
	std::string part;
	// "File/Open" gives two parts and "File/" gives just "File", while "/File" starts with an
	// empty part. An empty path gives no parts, which ListItems() takes as the top menu and Pick()
	// refuses.
	while (std::getline(stream, part, '/'))
		parts.push_back(part);
	return parts;
}

// The container of the top menu the host shows, or null (before it is
// built, or once the field's menu is gone).
QWidget* RootContainer(MenuHostPeer* host)
{
	MenuPeer* root = host->RootMenu();
	return root != nullptr ? root->Container() : nullptr;
}

// What a server-side task gets: the peer of the view showing the menus.
using HostTask = std::function<status_t(ViewPeer* peer, MenuHostPeer* host)>;

// Runs `task` on the server with the peer of `view`, holding the view's
// window locked so that the peer cannot go meanwhile.
status_t WithHost(BView* view, const HostTask& task)
{
	// A null view is an expected case: WithMenuBar() passes one on when the window has no menu
	// bar.
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr || view == nullptr || !view->LockLooper())
		return B_NO_INIT;
	// Stays B_NO_INIT unless the task runs, which covers a view without a peer and a peer that
	// shows no menus.
	status_t status = B_NO_INIT;
	ViewPeer* peer = PeerOf(view);
	if (peer != nullptr) {
		// The closure works on this frame's variables and the task on the caller's, so it has to
		// be the blocking call, made before the window is unlocked.
		server->Call([&] {
			auto* host = dynamic_cast<MenuHostPeer*>(peer);
			if (host != nullptr)
				status = task(peer, host);
		});
	}
	view->UnlockLooper();
	return status;
}

status_t WithMenuBar(BWindow* window, const HostTask& task)
{
	if (window == nullptr || !window->Lock())
		return B_NO_INIT;
	BMenuBar* bar = nullptr;
	// Stops at the first bar found, so in a window with several the first in depth-first order is
	// used.
	for (int32 i = 0; i < window->CountChildren() && bar == nullptr; i++)
		bar = FindMenuBar(window->ChildAt(i));
	window->Unlock();
	// Locking again in WithHost: a bar that left the window meanwhile has
	// no peer, which is checked there.
	return WithHost(bar, task);
}

// Follows the labels of `parts` from `container`. `reachable` tells
// whether every action on the way, and every container, is enabled.
QAction* FindAction(QWidget* container, const std::vector<std::string>& parts,
    bool* reachable)
{
	// `container` must not be null on entry, as it is used at once. The walk goes on through
	// disabled items, which lets Pick() tell an item that is out of reach from one that does not
	// exist.
	QAction* found = nullptr;
	*reachable = container->isEnabled();
	for (const std::string& part : parts) {
		// Null here means that the path goes on below an item without a submenu.
		if (container == nullptr)
			return nullptr;
		// Cleared for each part; otherwise a miss at this level would return the item found one
		// level up.
		found = nullptr;
		for (QAction* action : container->actions()) {
			// Compares the text as shown to the user, not the raw action text. Of several items
			// with the same label the first one is taken.
			if (!action->isSeparator()
			    && MenuPeer::ShownText(action->text()) == part) {
				found = action;
				break;
			}
		}
		if (found == nullptr)
			return nullptr;
		*reachable = *reachable && found->isEnabled();
		// For "File/Recent/Notes" the first pass ends with the submenu of "File", the second with
		// that of "Recent", and the third finds "Notes", normally leaving null here as the loop
		// ends.
		container = found->menu();
		if (container != nullptr)
			*reachable = *reachable && container->isEnabled();
	}
	return found;
}

status_t Pick(QWidget* container, const char* path)
{
	std::vector<std::string> parts = SplitPath(path);
	if (parts.empty())
		return B_NAME_NOT_FOUND;
	if (container == nullptr)
		return B_NO_INIT;
	bool reachable = false;
	QAction* action = FindAction(container, parts, &reachable);
	// A path must end at an item that can be picked; one that opens a submenu is treated as not
	// found.
	if (action == nullptr || action->menu() != nullptr)
		return B_NAME_NOT_FOUND;
	// Tested first because trigger() does nothing on a disabled action, and the caller would be
	// told B_OK. A disabled menu further up blocks the pick too, even if the item itself is
	// enabled.
	if (!reachable)
		return B_NOT_ALLOWED;
	action->trigger();
	return B_OK;
}

status_t Pick(MenuHostPeer* host, const char* path)
{
	return Pick(RootContainer(host), path);
}

// Runs `task` on the server with the open pop-up menu.
status_t WithPopUp(const std::function<status_t(QMenu* menu)>& task)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return B_NO_INIT;
	// Remains as it is when no pop-up menu is open.
	status_t status = B_NO_INIT;
	server->Call([&] {
		// The open menu is looked up within the same closure that uses it, so it cannot close
		// between the two steps.
		if (QMenu* menu = OpenedPopUpMenu())
			status = task(menu);
	});
	return status;
}

status_t ListItems(QWidget* container, const char* path,
    std::vector<ShownMenuItem>* items)
{
	std::vector<std::string> parts = SplitPath(path);
	// Without parts the container itself is listed. Otherwise the path has to end at a submenu,
	// the opposite of what Pick() asks for. Whether it can be reached does not matter for reading.
	if (!parts.empty()) {
		bool reachable = false;
		QAction* action = FindAction(container, parts, &reachable);
		if (action == nullptr || action->menu() == nullptr)
			return B_NAME_NOT_FOUND;
		container = action->menu();
	}
	// Emptied once the path is resolved, so a failed call leaves the caller's list as it was.
	items->clear();
	for (QAction* action : container->actions()) {
		ShownMenuItem item;
		item.label = MenuPeer::ShownText(action->text());
		// Portable text does not depend on the user's language: Ctrl with S reads "Ctrl+S". An
		// action without a shortcut gives an empty string.
		item.shortcut
		    = action->shortcut().toString(QKeySequence::PortableText)
		          .toStdString();
		// The item's own state; a disabled menu on the way to it is not reflected here.
		item.enabled = action->isEnabled();
		item.marked = action->isCheckable() && action->isChecked();
		item.separator = action->isSeparator();
		item.submenu = action->menu() != nullptr;
		items->push_back(item);
	}
	return B_OK;
}

status_t ListItems(MenuHostPeer* host, const char* path,
    std::vector<ShownMenuItem>* items)
{
	QWidget* container = RootContainer(host);
	// Checked before the path is followed, as both the walk and the listing use the container
	// directly.
	if (container == nullptr)
		return B_NO_INIT;
	return ListItems(container, path, items);
}

} // namespace

// Gives B_NO_INIT when the window has no menu bar or its menus are not built, B_NAME_NOT_FOUND for
// a wrong path and B_NOT_ALLOWED for a disabled one.
status_t PickMenuItem(BWindow* window, const char* path)
{
	if (window == nullptr || path == nullptr)
		return B_BAD_VALUE;
	return WithMenuBar(window,
	    [path](ViewPeer*, MenuHostPeer* host) { return Pick(host, path); });
}

status_t PickMenuItem(BMenuField* field, const char* path)
{
	if (field == nullptr || path == nullptr)
		return B_BAD_VALUE;
	return WithHost(field, [path](ViewPeer* peer, MenuHostPeer* host) -> status_t {
		// A disabled field's button does not open its menu.
		auto* fieldPeer = dynamic_cast<MenuFieldPeer*>(peer);
		if (fieldPeer == nullptr || fieldPeer->Button() == nullptr)
			return B_NO_INIT;
		// Checked apart from the items, because the button is not part of the path that Pick()
		// follows.
		if (!fieldPeer->Button()->isEnabled())
			return B_NOT_ALLOWED;
		return Pick(host, path);
	});
}

status_t GetShownItems(
    BWindow* window, const char* path, std::vector<ShownMenuItem>* items)
{
	if (window == nullptr || path == nullptr || items == nullptr)
		return B_BAD_VALUE;
	return WithMenuBar(window, [path, items](ViewPeer*, MenuHostPeer* host) {
		return ListItems(host, path, items);
	});
}

// Unlike a pick, listing also works on a disabled field.
status_t GetShownItems(
    BMenuField* field, const char* path, std::vector<ShownMenuItem>* items)
{
	if (field == nullptr || path == nullptr || items == nullptr)
		return B_BAD_VALUE;
	return WithHost(field, [path, items](ViewPeer*, MenuHostPeer* host) {
		return ListItems(host, path, items);
	});
}

status_t GetShownPopUpItems(
    const char* path, std::vector<ShownMenuItem>* items)
{
	if (path == nullptr || items == nullptr)
		return B_BAD_VALUE;
	return WithPopUp(
	    [path, items](QMenu* menu) { return ListItems(menu, path, items); });
}

status_t PickPopUpItem(const char* path)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	return WithPopUp([path](QMenu* menu) -> status_t {
		// When the pick fails the menu stays open, so a test can try another path or close it with
		// ClosePopUp().
		status_t status = Pick(menu, path);
		// As a click does: the menu closes with the pick.
		if (status == B_OK)
			menu->hide();
		return status;
	});
}

// Dismisses the menu without picking anything; B_NO_INIT if none is open.
status_t ClosePopUp()
{
	return WithPopUp([](QMenu* menu) {
		menu->hide();
		return B_OK;
	});
}

// Reads the text on the field's button; the label beside it is read by GetShownFieldLabel(). Both
// outputs are left alone on failure.
status_t GetShownField(BMenuField* field, std::string* label, bool* enabled)
{
	if (field == nullptr || label == nullptr || enabled == nullptr)
		return B_BAD_VALUE;
	return WithHost(field, [label, enabled](ViewPeer* peer, MenuHostPeer*) -> status_t {
		auto* fieldPeer = dynamic_cast<MenuFieldPeer*>(peer);
		if (fieldPeer == nullptr || fieldPeer->Button() == nullptr)
			return B_NO_INIT;
		*label = MenuPeer::ShownText(fieldPeer->Button()->text());
		*enabled = fieldPeer->Button()->isEnabled();
		return B_OK;
	});
}

status_t GetShownFieldLabel(BMenuField* field, std::string* text, bool* visible)
{
	if (field == nullptr || text == nullptr || visible == nullptr)
		return B_BAD_VALUE;
	return WithHost(field, [text, visible](ViewPeer* peer, MenuHostPeer*) -> status_t {
		auto* fieldPeer = dynamic_cast<MenuFieldPeer*>(peer);
		// Takes the first QLabel found below the field's widget, so another label added to that
		// widget could be picked up instead.
		QLabel* label = fieldPeer != nullptr && fieldPeer->Widget() != nullptr
		    ? fieldPeer->Widget()->findChild<QLabel*>()
		    : nullptr;
		if (label == nullptr)
			return B_NO_INIT;
		QString shown = label->text();
		const Qt::TextFormat format = label->textFormat();
		// Follows Qt's own rule for automatic format, so the text is read the way the label draws
		// it: "<b>Size</b>" comes back as "Size", while plain text is passed on unchanged.
		if (format == Qt::RichText
		    || (format == Qt::AutoText && Qt::mightBeRichText(shown))) {
			QTextDocument document;
			document.setHtml(shown);
			shown = document.toPlainText();
		}
		*text = shown.toStdString();
		*visible = label->isVisibleTo(fieldPeer->Widget());
		return B_OK;
	});
}

} // namespace TestDriver
} // namespace BPrivate
