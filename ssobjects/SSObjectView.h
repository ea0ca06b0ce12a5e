// The screen-saver object's panel: a box with the "Object:" menu of the
// module's stored objects. A choice stores its index in the object and
// notifies the object's owner.
#ifndef _SS_OBJECT_VIEW_H
#define _SS_OBJECT_VIEW_H

#include <Box.h>

class BMenuField;
class MyAddOn;

enum {
	kMsgObjectChosen = 'ObjN',
};

class SSObjectView : public BBox {
public:
	// The object outlives its panel; it is not owned. A null object gives
	// the bare box.
	SSObjectView(MyAddOn* owner);
	virtual ~SSObjectView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

private:
	friend struct SSObjectViewTester;

	MyAddOn* fOwner;
	BMenuField* fMenuField;
};

#endif
