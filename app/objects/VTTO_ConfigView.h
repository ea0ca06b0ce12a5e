// The text object's settings panel: a box with a "New File" button that
// loads another text point file into the same object, through the
// application's shared open panel, and beside it the name of the file the
// object holds.
#ifndef _VTTO_CONFIG_VIEW_H
#define _VTTO_CONFIG_VIEW_H

#include <Box.h>

class BButton;
class BStringView;
class VTTextObject;

enum {
	kMsgTextNewFile = 'ToNf',
	kMsgTextFileChosen = 'ToFp',
};

class VTTO_ConfigView : public BBox {
public:
	// The object outlives its panel; it is not owned.
	VTTO_ConfigView(VTTextObject* object);
	virtual ~VTTO_ConfigView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

	// Shows the object's file name again.
	void Refresh();

private:
	void _Load(BMessage* message);

	VTTextObject* fObject;
	BButton* fNewFile;
	BStringView* fName;
};

#endif
