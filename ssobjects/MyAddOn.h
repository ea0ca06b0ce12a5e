// The screen-saver objects add-on: one of the objects stored in the
// screen-saver module, chosen by name in the object's panel, as a slot
// object of the toolkit.
//
// The module is the file "Screen Savers/Vantrel" in the user's add-ons
// folder. Each object opens it anew when it is made; without it the object
// says where it should be and stays empty. The panel writes the selection
// and notifies the object's owner, which then asks for the new set, all on
// the owner's window thread.
//
// The add-on exports what every object add-on exports, under plain names:
// addOnType (bit 0 set: it makes objects) and InstantiateObject().
#ifndef _MY_ADD_ON_H
#define _MY_ADD_ON_H

#include <SupportDefs.h>
#include <VTObject.h>

class BView;
class Resource3D;

class MyAddOn : public VTObject {
public:
	MyAddOn();
	~MyAddOn() override;

	// A new set of the selected object's points, which the caller owns;
	// empty without the module or when the object cannot be read.
	VTPoints* Update(float value) override;
	// A new panel for the object; the caller's window owns it.
	BView* CreateView() override;

	// Null when the module could not be opened.
	Resource3D* reader;
	uint32 selection;
};

extern "C" {
extern _EXPORT int32 addOnType;
// A new object, which the caller owns, or null when none can be made.
_EXPORT VTObject* InstantiateObject();
}

#endif
