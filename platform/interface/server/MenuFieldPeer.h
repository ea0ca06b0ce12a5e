// The display server's side of a menu field: a Qt label left of the
// divider and a push button right of it, which opens the menu's Qt menu
// and shows the label the model chose.
#ifndef _MENU_FIELD_PEER_H
#define _MENU_FIELD_PEER_H

#include "MenuHostPeer.h"
#include "MenuPeer.h"
#include "ViewPeer.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

namespace BPrivate {

struct MenuFieldPeerState {
	std::string label;
	std::string shownLabel;
	float divider = 0.0f;
	bool enabled = true;
};

class MenuFieldPeer : public ViewPeer, public MenuHostPeer {
public:
	MenuFieldPeer(const ViewPeerState& state, const MenuFieldPeerState& field,
	    std::shared_ptr<const MenuPeerState> menu);
	~MenuFieldPeer() override;

	MenuPeer* RootMenu() const override { return fMenu.get(); }
	QPushButton* Button() const { return fButton; }

	void SetLabel(const std::string& label);
	void SetShownLabel(const std::string& label);
	void SetDivider(float divider);
	void SetEnabled(bool enabled);
	// The model's menu is gone: the button's menu is left empty.
	void DropMenu();

	// Measures, on the server thread, the width of the label's text and
	// the size of a button that fits the widest of the item labels.
	static void Measure(const std::string& label,
	    const std::vector<std::string>& items, int* labelWidth,
	    int* buttonWidth, int* height);

protected:
	QWidget* CreateWidget(QWidget* parent) override;
	void Built() override;
	void Resized(int oldWidth, int oldHeight) override;

private:
	void _Layout();

	MenuFieldPeerState fField;
	std::shared_ptr<const MenuPeerState> fInitial;
	std::unique_ptr<MenuPeer> fMenu;
	QPointer<QWidget> fBox;
	QPointer<QLabel> fLabel;
	QPointer<QPushButton> fButton;
};

} // namespace BPrivate

#endif
