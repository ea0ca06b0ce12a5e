// The image object's settings panel, in three columns: the "New Image" and
// "New Height Image" buttons beside square thumbnails of the two pictures,
// with the height amplitude slider under them; the X and Y point count
// boxes side by side; the two check boxes and the order and plane menus
// stacked.
//
// The panel writes the object's setting fields directly. Only the
// amplitude slider notifies the object's owner, at every move, so that the
// 3D window follows the hand; every other change waits for the owner's
// next recomputation. The counts of the "other:" choices live only in the
// two number fields, which the object reads; the fields always show the
// counts in use.
//
// The panel lives in the main window, and its handlers run on that
// window's thread, as does the object's Update(): nothing here needs a
// lock of its own.
#ifndef _VTIO_CONFIG_VIEW_H
#define _VTIO_CONFIG_VIEW_H

#include <Box.h>

class BButton;
class BCheckBox;
class BMenuField;
class BPopUpMenu;
class BSlider;
class BTextControl;
class VTImageObject;

// The options of the object's choice fields; the index of a label is the
// value stored. Null-terminated.
extern const char* c_xpOptions[];
extern const char* c_ypOptions[];
extern const char* c_orderOptions[];
extern const char* c_planeOptions[];

enum {
	kMsgImageNewImage = 'IoNI',
	kMsgImageNewHeight = 'IoNH',
	kMsgImageChosen = 'IoNt',
	kMsgImageHeightChosen = 'IoHn',
	kMsgImageAmplitude = 'IoHA',
	kMsgImageXPoints = 'IoXP',
	kMsgImageYPoints = 'IoYP',
	kMsgImageProportional = 'IoPO',
	kMsgImageIgnoreBlack = 'IoIB',
	kMsgImageOrder = 'IoOo',
	kMsgImagePlane = 'IoPo',
};

class VTIO_ConfigView : public BBox {
public:
	// The object outlives its panel; it is not owned.
	VTIO_ConfigView(VTImageObject* object);
	// Leaves the object without a panel, so that it counts without one.
	virtual ~VTIO_ConfigView();

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();

	// A new box of radio buttons, one per label of the table, each sending
	// `code` with its index as "number"; the field, if any, stands beside
	// the last one and reports that index when its text is committed.
	BBox* CreateBox(
	    const char** options, unsigned long code, BTextControl* field);
	// A new pop-up menu with one item per label, each sending `code` with
	// its index as "number"; the first is marked.
	BPopUpMenu* CreateMenu(const char** options, unsigned long code);
	// Shows the object's pictures in the thumbnails; a missing picture
	// leaves its thumbnail as it was.
	void UpdateImageViews();
	// Marks the object's count choices and writes the counts in use into
	// the number fields, which are enabled only for "other:".
	void UpdateXYBoxes();

	// The text of the X or Y number field, as the object counts it.
	const char* XPointsText() const;
	const char* YPointsText() const;

private:
	friend struct VTIO_ConfigViewTester;

	void _LoadImage(BMessage* message);
	void _LoadHeightImage(BMessage* message);
	void _ShowFilePanel(uint32 what);
	// Sets a choice field from the message's "number"; false without one.
	static bool _TakeNumber(BMessage* message, int32* field);

	VTImageObject* fObject;
	BButton* fNewImage;
	BButton* fNewHeight;
	BView* fImageView;
	BView* fHeightView;
	BBox* fXBox;
	BBox* fYBox;
	BTextControl* fXField;
	BTextControl* fYField;
	BSlider* fAmplitude;
	BCheckBox* fProportional;
	BCheckBox* fIgnoreBlack;
	BMenuField* fOrder;
	BMenuField* fPlane;
};

#endif
