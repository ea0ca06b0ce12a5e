/*
 * Wraps a reader of the module as a toolkit object. The constructor leaves the reader null when
 * the module cannot be found or opened, and Update() turns that, like a failed read, into an empty
 * set instead of null. The panel changes the selection that the next Update() reads.
 */
#include "MyAddOn.h"

#include "SSObjectView.h"
#include "resource3D.h"

#include <Alert.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <String.h>
#include <VTPoints.h>

#include <new>

int32 addOnType = 1;

namespace {

// The screen-saver module, in the user's add-ons folder.
const char* const s_modulePath = "Screen Savers/Vantrel";

void SayModuleIsMissing(const char* path)
{
	BString text("Failed to find Vantrel.\nIt should be at ");
	text << path;
	BAlert* alert = new BAlert("Vantrel Toolkit", text.String(), "Cancel",
	    nullptr, nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
}

} // namespace

VTObject* InstantiateObject()
{
	// Nothing thrown here may reach the program that loaded the add-on.
	try {
		return new MyAddOn;
	} catch (...) {
		return nullptr;
	}
}

MyAddOn::MyAddOn() : reader(nullptr), selection(0)
{
	BPath path;
	if (find_directory(B_USER_ADDONS_DIRECTORY, &path) != B_OK
	    || path.Append(s_modulePath) != B_OK) {
		// There is no full path to show yet, only the relative one.
		SayModuleIsMissing(s_modulePath);
		return;
	}
	BFile file;
	if (file.SetTo(path.Path(), B_READ_ONLY) != B_OK) {
		SayModuleIsMissing(path.Path());
		return;
	}
	// A file without usable resources still gets a reader, one that counts 0 objects.
	reader = new Resource3D(&file);
}

MyAddOn::~MyAddOn()
{
	delete reader;
}

VTPoints* MyAddOn::Update(float)
{
	VTPoints* points = reader != nullptr ? reader->GetData(selection) : nullptr;
	return points != nullptr ? points : new VTPoints();
}

BView* MyAddOn::CreateView()
{
	return new SSObjectView(this);
}
