/*
 * Keeps a label and a menu button in one box widget and places them on either side of a divider.
 * The setters store each value in fField and also pass it to the widgets if these exist, so
 * changes made earlier are picked up by CreateWidget(). Built(), Resized() and changes of label or
 * divider all end in _Layout(), which computes the geometry afresh from fField and the box's size.
 */
#include "MenuFieldPeer.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace BPrivate {

MenuFieldPeer::MenuFieldPeer(const ViewPeerState& state,
    const MenuFieldPeerState& field, std::shared_ptr<const MenuPeerState> menu)
    : ViewPeer(state), fField(field), fInitial(std::move(menu))
{
}

MenuFieldPeer::~MenuFieldPeer()
{
	// The widgets go first, with the menu and its actions.
	delete Widget();
	fMenu.reset();
}

void MenuFieldPeer::SetLabel(const std::string& label)
{
	fField.label = label;
	if (fLabel != nullptr)
		fLabel->setText(QString::fromStdString(label));
	// Whether the label shows at all depends on it.
	_Layout();
}

void MenuFieldPeer::SetShownLabel(const std::string& label)
{
	fField.shownLabel = label;
	if (fButton != nullptr)
		fButton->setText(MenuPeer::ActionText(label));
}

void MenuFieldPeer::SetDivider(float divider)
{
	fField.divider = divider;
	_Layout();
}

void MenuFieldPeer::SetEnabled(bool enabled)
{
	fField.enabled = enabled;
	if (fLabel != nullptr)
		fLabel->setEnabled(enabled);
	if (fButton != nullptr)
		fButton->setEnabled(enabled);
}

void MenuFieldPeer::DropMenu()
{
	// The initial state is dropped as well, so that a widget built after this call starts with an
	// empty menu.
	fInitial.reset();
	fMenu.reset();
}

void MenuFieldPeer::Measure(const std::string& label,
    const std::vector<std::string>& items, int* labelWidth, int* buttonWidth,
    int* height)
{
	QLabel text(QString::fromStdString(label));
	text.setTextFormat(Qt::PlainText);
	QPushButton button;
	// The button carries a menu so that its size includes the indicator.
	QMenu menu;
	button.setMenu(&menu);
	int widest = 0;
	int buttonHeight = 0;
	for (const std::string& item : items) {
		button.setText(MenuPeer::ActionText(item));
		widest = std::max(widest, button.sizeHint().width());
		buttonHeight = std::max(buttonHeight, button.sizeHint().height());
	}
	// Without items the loop measured nothing; a button with no text still gives a usable width
	// and height.
	if (items.empty()) {
		button.setText(QString());
		widest = button.sizeHint().width();
		buttonHeight = button.sizeHint().height();
	}
	*labelWidth = label.empty()
	    ? 0
	    : QFontMetrics(text.font()).horizontalAdvance(text.text());
	*buttonWidth = widest;
	*height = std::max(buttonHeight, label.empty() ? 0 : text.sizeHint().height());
}

QWidget* MenuFieldPeer::CreateWidget(QWidget* parent)
{
	fBox = new QWidget(parent);
	fLabel = new QLabel(QString::fromStdString(fField.label), fBox);
	// A label is text as given, never markup.
	fLabel->setTextFormat(Qt::PlainText);
	fButton = new QPushButton(MenuPeer::ActionText(fField.shownLabel), fBox);
	QMenu* menu = new QMenu(fButton);
	if (fInitial != nullptr)
		fMenu.reset(new MenuPeer(*fInitial, menu, this));
	fInitial.reset();
	fButton->setMenu(menu);
	// Both widgets exist by now, so this applies an enabled state that was set before they were
	// built.
	SetEnabled(fField.enabled);
	return fBox;
}

void MenuFieldPeer::Built()
{
	_Layout();
}

void MenuFieldPeer::Resized(int oldWidth, int oldHeight)
{
	ViewPeer::Resized(oldWidth, oldHeight);
	_Layout();
}

void MenuFieldPeer::_Layout()
{
	// SetLabel() and SetDivider() may get here before the widgets are made; Built() does the
	// layout later.
	if (fBox == nullptr || fLabel == nullptr || fButton == nullptr)
		return;
	const int width = fBox->width();
	const int height = fBox->height();
	// The divider is rounded and kept inside the box, so neither part gets a negative width. In a
	// box 200 wide, 80.6 gives a label of 81 and a button of 119, while 300 is cut to 200 and
	// leaves the button no width.
	const int divider
	    = std::clamp(int(std::lround(fField.divider)), 0, std::max(0, width));
	fLabel->setGeometry(0, 0, divider, height);
	fLabel->setVisible(divider > 0 && !fField.label.empty());
	fButton->setGeometry(divider, 0, width - divider, height);
}

} // namespace BPrivate
