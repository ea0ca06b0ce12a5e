// The point-cloud object's panel: the file's name, its point count and the
// fields read from it, and a "New File" button that reads another cloud
// into the same object through the application's shared open panel.
#ifndef _VT_CLOUD_VIEW_H
#define _VT_CLOUD_VIEW_H

#include <Box.h>

class BButton;
class BStringView;
class VTCloudObject;

enum {
	kMsgCloudNewFile = 'CoNf',
	kMsgCloudFileChosen = 'CoFc',
};

class VTCloudView : public BBox {
public:
	// The object outlives its panel; it is not owned.
	VTCloudView(VTCloudObject* object);
	virtual ~VTCloudView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

	// Shows what the object holds now.
	void Refresh();

private:
	friend struct VTCloudViewTester;

	void _Load(BMessage* message);

	VTCloudObject* fObject;
	BButton* fNewFile;
	BStringView* fName;
	BStringView* fDetails;
	BStringView* fShift;
};

#endif
