/*
 * Sets up a menu item as a separator and ignores SetEnabled().
 */
#include <SeparatorItem.h>

BSeparatorItem::BSeparatorItem() : BMenuItem(static_cast<const char*>(nullptr), nullptr)
{
	_SetSeparator();
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
}
