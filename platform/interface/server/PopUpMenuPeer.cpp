#include "PopUpMenuPeer.h"

#include "MenuPeer.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace BPrivate {

namespace {

QPointer<QMenu> s_opened;

struct OpenMenu {
	std::unique_ptr<MenuPeer> peer;
	int32 picked = -1;
	bool finished = false;
	std::function<void(int32)> done;
};

} // namespace

void OpenPopUpMenu(const MenuPeerState& state, QPoint where,
    std::function<void(int32 picked)> done)
{
	if (s_opened != nullptr)
		s_opened->close();

	QMenu* menu = new QMenu();
	auto open = std::make_shared<OpenMenu>();
	open->done = std::move(done);
	std::weak_ptr<OpenMenu> weak = open;
	open->peer.reset(new MenuPeer(state, menu, [weak](int32 id) {
		if (auto shared = weak.lock())
			shared->picked = id;
	}));
	// Qt hides the menu before it triggers the picked action, so the
	// outcome is read once the event that closed the menu is over.
	QPointer<QMenu> guard(menu);
	QObject::connect(menu, &QMenu::aboutToHide, menu, [open, guard] {
		QTimer::singleShot(0, qApp, [open, guard] {
			if (open->finished)
				return;
			open->finished = true;
			// A closed menu is never shown again: it goes with its peer.
			open->peer.reset();
			if (guard != nullptr)
				guard->deleteLater();
			if (open->done)
				open->done(open->picked);
			open->done = nullptr;
		});
	});
	s_opened = menu;
	menu->popup(where);
}

QMenu* OpenedPopUpMenu()
{
	return s_opened != nullptr && s_opened->isVisible() ? s_opened.data()
	                                                      : nullptr;
}

} // namespace BPrivate
