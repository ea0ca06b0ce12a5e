// A line between groups of items in a menu: it has no label, no message,
// and can be neither enabled nor picked.
#ifndef _SEPARATOR_ITEM_H
#define _SEPARATOR_ITEM_H

#include <MenuItem.h>

class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();

	// A separator stays disabled.
	void SetEnabled(bool enabled) override;
};

#endif
