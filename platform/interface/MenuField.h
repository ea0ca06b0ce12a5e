// A menu field: a label and, right of it, a button that shows a pop-up
// menu and the label of its marked item.
//
// The divider is the x coordinate, in the field's own coordinates, where
// the label ends and the button begins. The field owns its menu. Its peer
// is a Qt label beside a push button that opens a Qt menu: the same menu
// peer that menu bars use, so separators, submenus, disabled and marked
// items show as they do there.
#ifndef _MENU_FIELD_H
#define _MENU_FIELD_H

#include <View.h>

#include <string>

class BMenu;

class BMenuField : public BView {
public:
	// A null label leaves the field without one; a null menu gets an empty
	// pop-up menu. The divider starts just right of the label's text.
	BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BMenuField();

	void MessageReceived(BMessage* message) override;

	BMenu* Menu() const { return fMenu; }
	void SetLabel(const char* label);
	const char* Label() const;
	// What the button shows: the marked item's label when the menu takes
	// its label from the marked item, else the menu's name.
	const char* ShownLabel() const { return fShownLabel.c_str(); }

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const { return fEnabled; }
	// Negative or non-finite values are refused.
	virtual void SetDivider(float divider);
	float Divider() const { return fDivider; }

	// The divider plus the width of a button that fits the widest item,
	// and the height of that button (or of the label, when taller).
	void GetPreferredSize(float* width, float* height) override;

protected:
	BPrivate::ViewPeer* _CreatePeer() override;

private:
	friend class BMenu;

	// The menu's marked item or name changed.
	void _UpdateShownLabel();
	// The field or its menu was enabled or disabled.
	void _PostEnabled();
	// The menu was deleted by someone other than the field.
	void _MenuDeleted();

	BMenu* fMenu;
	std::string fLabel;
	std::string fShownLabel;
	float fDivider;
	bool fEnabled;
};

#endif
