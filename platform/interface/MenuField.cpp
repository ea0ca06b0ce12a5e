/*
 * Keeps the label, divider, enabled state and shown text in the field itself and mirrors them to a
 * MenuFieldPeer. Setters store the new value first and then post a closure with its own copy of
 * it; _CreatePeer() hands a new peer the same values as one snapshot. Field and menu point at each
 * other through fMenu and fField, so whichever goes first has to clear the other's pointer. After
 * _MenuDeleted() fMenu is null, which is why later code checks it.
 */
#include <MenuField.h>

#include "server/DisplayServer.h"
#include "server/MenuFieldPeer.h"

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using BPrivate::DisplayServer;
using BPrivate::MenuFieldPeer;
using BPrivate::MenuFieldPeerState;
using BPrivate::ViewPeer;
using BPrivate::ViewPeerState;

// The field's peer posts BPrivate::kMenuItemPicked ('_MIT') to the field
// when the user picks an item of its menu; the menu picks it.

namespace {

// Without a display: about 7 pixels a character, as the classic 12-point
// font, a button with room for its pop-up mark, and the classic height.
constexpr float kCharWidth = 7.0f;
constexpr float kButtonPadding = 30.0f;
constexpr float kClassicHeight = 21.0f;
// The room between the label's text and the button.
constexpr float kLabelGap = 5.0f;

} // namespace

BMenuField::BMenuField(BRect frame, const char* name, const char* label,
    BMenu* menu, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags),
      fMenu(nullptr),
      fLabel(label != nullptr ? label : ""),
      fDivider(0.0f),
      fEnabled(true)
{
	// A menu owned elsewhere is not taken: the field gets its own.
	if (menu == nullptr || menu->fSuperitem != nullptr
	    || menu->fField != nullptr)
		menu = new BPopUpMenu("");
	fMenu = menu;
	// The back pointer marks the menu as owned: a BMenuItem or another field given this menu will
	// now refuse it.
	fMenu->fField = this;
	// Without a label the divider stays 0. Without a display, a five-character label gives 7 * 5 +
	// 5 = 40. Only the label's width is used here, so Measure() gets no button labels.
	if (!fLabel.empty()) {
		int labelWidth = 0;
		int buttonWidth = 0;
		int height = 0;
		if (DisplayServer* server = DisplayServer::Get()) {
			std::string text = fLabel;
			server->Call([&] {
				MenuFieldPeer::Measure(
				    text, {}, &labelWidth, &buttonWidth, &height);
			});
			fDivider = float(labelWidth) + kLabelGap;
		} else
			fDivider = kCharWidth * float(fLabel.size()) + kLabelGap;
	}
	_UpdateShownLabel();
}

BMenuField::~BMenuField()
{
	if (fMenu != nullptr) {
		// Cleared before the delete so that the menu, while it is being destroyed, no longer
		// refers to this field.
		fMenu->fField = nullptr;
		delete fMenu;
	}
}

void BMenuField::MessageReceived(BMessage* message)
{
	if (message->what == BPrivate::kMenuItemPicked && fMenu != nullptr) {
		fMenu->MessageReceived(message);
		return;
	}
	BView::MessageReceived(message);
}

void BMenuField::SetLabel(const char* label)
{
	std::string text = label != nullptr ? label : "";
	if (text == fLabel)
		return;
	// The divider is not measured again; a longer label keeps the old one until SetDivider() is
	// called.
	fLabel = text;
	_PostToPeer([text](ViewPeer* peer) {
		if (auto* field = dynamic_cast<MenuFieldPeer*>(peer))
			field->SetLabel(text);
	});
}

const char* BMenuField::Label() const
{
	// An empty label reads back as null, so SetLabel("") and SetLabel(nullptr) look the same to
	// callers.
	return fLabel.empty() ? nullptr : fLabel.c_str();
}

void BMenuField::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	_PostEnabled();
}

void BMenuField::SetDivider(float divider)
{
	// NaN would pass the comparison with zero, so the finiteness test is needed as well.
	if (!std::isfinite(divider) || divider < 0.0f)
		return;
	fDivider = divider;
	_PostToPeer([divider](ViewPeer* peer) {
		if (auto* field = dynamic_cast<MenuFieldPeer*>(peer))
			field->SetDivider(divider);
	});
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
	std::vector<std::string> labels;
	if (fMenu != nullptr) {
		for (int32 i = 0; i < fMenu->CountItems(); i++)
			labels.push_back(fMenu->ItemAt(i)->Label());
	}
	// The shown text may be the menu's name, which can be wider than any item, so it is measured
	// too.
	labels.push_back(fShownLabel);
	float buttonWidth = 0.0f;
	float fieldHeight = kClassicHeight;
	if (DisplayServer* server = DisplayServer::Get()) {
		int labelPixels = 0;
		int buttonPixels = 0;
		int heightPixels = 0;
		std::string text = fLabel;
		server->Call([&] {
			MenuFieldPeer::Measure(
			    text, labels, &labelPixels, &buttonPixels, &heightPixels);
		});
		buttonWidth = float(buttonPixels);
		fieldHeight = float(heightPixels - 1);
	} else {
		size_t longest = 0;
		for (const std::string& label : labels)
			longest = std::max(longest, label.size());
		buttonWidth = kCharWidth * float(longest) + kButtonPadding;
	}
	// Sizes are one less than the pixel count. Without a display, divider 40 and a longest label
	// of 6 characters give a button of 7 * 6 + 30 = 72, hence a width of 112 - 1 = 111.
	if (width != nullptr)
		*width = std::ceil(fDivider + buttonWidth) - 1.0f;
	if (height != nullptr)
		*height = fieldHeight;
}

ViewPeer* BMenuField::_CreatePeer()
{
	// The base class's peer is made only to read the view's state from it, then deleted.
	ViewPeer* plain = BView::_CreatePeer();
	ViewPeerState state = plain->State();
	delete plain;
	MenuFieldPeerState field;
	field.label = fLabel;
	field.shownLabel = fShownLabel;
	field.divider = fDivider;
	field.enabled = fEnabled && fMenu != nullptr && fMenu->fEnabled;
	return new MenuFieldPeer(
	    state, field, fMenu != nullptr ? fMenu->_PeerState() : nullptr);
}

void BMenuField::_UpdateShownLabel()
{
	// The marked item's label wins, then the menu's name; with neither, or no menu, the text is
	// empty.
	std::string shown;
	if (fMenu != nullptr) {
		BMenuItem* marked = fMenu->FindMarked();
		if (fMenu->IsLabelFromMarked() && marked != nullptr)
			shown = marked->Label();
		else if (fMenu->Name() != nullptr)
			shown = fMenu->Name();
	}
	if (shown == fShownLabel)
		return;
	fShownLabel = shown;
	_PostToPeer([shown](ViewPeer* peer) {
		if (auto* field = dynamic_cast<MenuFieldPeer*>(peer))
			field->SetShownLabel(shown);
	});
}

void BMenuField::_PostEnabled()
{
	// The button is enabled only when both field and menu are, whereas IsEnabled() reports the
	// field's own flag alone.
	const bool enabled = fEnabled && fMenu != nullptr && fMenu->fEnabled;
	_PostToPeer([enabled](ViewPeer* peer) {
		if (auto* field = dynamic_cast<MenuFieldPeer*>(peer))
			field->SetEnabled(enabled);
	});
}

void BMenuField::_MenuDeleted()
{
	// Must come first: the two calls at the end read fMenu, and finding it null they empty the
	// shown text and disable the button.
	fMenu = nullptr;
	_PostToPeer([](ViewPeer* peer) {
		if (auto* field = dynamic_cast<MenuFieldPeer*>(peer))
			field->DropMenu();
	});
	_UpdateShownLabel();
	_PostEnabled();
}
