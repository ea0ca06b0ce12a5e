// A menu bar: the row of menu titles along the top of a window.
//
// A menu bar is a menu and a view. Its items are usually submenu items,
// each a title that opens its menu; plain items in the bar are picked at
// once. In a window its peer is a Qt menu bar placed at the view's frame.
//
// Made with resizeToFit, the bar keeps the frame's left, top and width
// and takes the height a menu bar needs with the system font, so that
// Bounds().bottom tells where the window's other views may start. Items
// always run in a row on screen; a column layout is kept as a value only.
#ifndef _MENU_BAR_H
#define _MENU_BAR_H

#include <Menu.h>

class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
	    uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	    menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	virtual ~BMenuBar();

	// The frame's own width, and the height of a menu bar on screen.
	void GetPreferredSize(float* width, float* height) override;

protected:
	BPrivate::ViewPeer* _CreatePeer() override;
};

#endif
