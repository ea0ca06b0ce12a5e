#include "MenuBarPeer.h"

#include <QMenuBar>

#include <algorithm>

namespace BPrivate {

MenuBarPeer::MenuBarPeer(
    const ViewPeerState& state, std::shared_ptr<const MenuPeerState> menu)
    : ViewPeer(state), fInitial(std::move(menu))
{
}

MenuBarPeer::~MenuBarPeer()
{
	// The bar goes first, with every action and menu in it: removing them
	// one by one would lay the bar out again for each.
	delete Widget();
	fMenu.reset();
}

int MenuBarPeer::PreferredHeight(const std::vector<std::string>& titles)
{
	// A bar without titles would measure its frame alone; a sample title
	// gives the height the font needs, which is what an empty bar keeps.
	QMenuBar bar;
	bar.setNativeMenuBar(false);
	if (titles.empty())
		bar.addAction(QStringLiteral("File"));
	for (const std::string& title : titles)
		bar.addAction(MenuPeer::ActionText(title));
	return std::max(1, bar.sizeHint().height());
}

QWidget* MenuBarPeer::CreateWidget(QWidget* parent)
{
	QMenuBar* bar = new QMenuBar(parent);
	// The bar belongs to the view's frame, never to a global menu.
	bar->setNativeMenuBar(false);
	if (fInitial != nullptr)
		fMenu.reset(new MenuPeer(*fInitial, bar, this));
	fInitial.reset();
	return bar;
}

} // namespace BPrivate
