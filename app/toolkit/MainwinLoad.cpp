// Loading a slot's object: from an add-on, or from a file's data through
// the built-in objects; and installing it with its panel.
#include "Mainwin.h"

#include <Alerts.h>
#include <VTCloudObject.h>
#include <VTImageObject.h>
#include <VTObjectTrans.h>
#include <VTTextObject.h>
#include <WholeFile.h>

#include <File.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <Slider.h>
#include <StringView.h>
#include <VTObject.h>
#include <View.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

namespace {

const char* const s_addOnType = "application/x-vnd.Be-elfexecutable";
// The type the text clouds of other tools are read as.
const char* const s_textCloudType = "application/x-xyz-points";

// Why a chosen file could not be opened, or, once `opened`, typed.
std::string RefusalText(const char* name, status_t status, bool opened)
{
	const std::string file
	    = "\"" + std::string(name != nullptr ? name : "") + "\"";
	if (opened)
		return "No object reads files of unknown type (" + file + ").";
	switch (status) {
	case B_IS_A_DIRECTORY:
		return file + " is a folder.";
	case B_BAD_TYPE:
		return file + " is not a regular file.";
	default: {
		std::string reason = StatusText(status);
		if (!reason.empty())
			reason[0]
			    = char(std::tolower(static_cast<unsigned char>(reason[0])));
		return file + " cannot be read: " + reason + ".";
	}
	}
}

// Load() of a file's data, with its name for the objects that show it.
void LoadNamed(VTObjectTranslator* object, const char* name, const char* type,
    FileBytes* buffer, unsigned long size)
{
	if (VTCloudObject* cloud = dynamic_cast<VTCloudObject*>(object))
		cloud->LoadNamed(name, type, buffer);
	else if (VTTextObject* text = dynamic_cast<VTTextObject*>(object))
		text->LoadNamed(name, type, buffer->Data(), size);
	else
		object->Load(type, buffer->Data(), size);
}

} // namespace

void MainWin::LoadFile(short slot, entry_ref& ref)
{
	if (slot != 1 && slot != 2)
		return;
	fBusyText = std::string("Loading ") + ref.name;
	BusyScope busy(fBusyIndicator, fBusyDelay);
	BFile file;
	char type[B_MIME_TYPE_LENGTH];
	const status_t opened = OpenTypedFile(ref, &file, type);
	if (opened != B_OK) {
		// A file that cannot be had says so, so that a refusal is never
		// taken for a slow load.
		_Alert(RefusalText(ref.name, opened, file.InitCheck() == B_OK).c_str());
		return;
	}
	if (std::strcmp(type, s_addOnType) == 0) {
		BPath path(&ref);
		if (path.Path() != nullptr)
			_LoadAddOn(slot, path.Path());
		return;
	}
	_LoadData(slot, file, type, ref.name);
	ReportProgress(1.0f);
}

void MainWin::_LoadDropped(BMessage* message)
{
	// One file goes to the slot it was dropped on: slot 2 on slot 2's panel
	// or below it, once slot 1 holds an object, as the menus allow; slot 1
	// on the menus, the button row and slot 1's panel. Several files fill
	// slot 1, then slot 2.
	entry_ref first;
	entry_ref second;
	if (message->FindRef("refs", 0, &first) != B_OK)
		return;
	if (message->FindRef("refs", 1, &second) == B_OK) {
		LoadFile(1, first);
		if (fObjects[0] != nullptr)
			LoadFile(2, second);
		return;
	}
	BPoint where;
	if (message->FindPoint("_drop_point_", &where) != B_OK)
		where = BPoint(0, 0);
	const bool onSlotTwo
	    = fPanels[1] != nullptr && where.y >= fPanels[1]->Frame().top;
	LoadFile(onSlotTwo && fObjects[0] != nullptr ? 2 : 1, first);
}

void MainWin::_LoadAddOn(short slot, const char* path)
{
	const image_id image = load_add_on(path);
	if (image < 0) {
		_Alert("Unable to load add-on");
		return;
	}
	int32* type = nullptr;
	VTObject* (*instantiate)() = nullptr;
	if (get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_DATA,
	        reinterpret_cast<void**>(&type))
	        != B_OK
	    || get_image_symbol(image, "InstantiateObject", B_SYMBOL_TYPE_TEXT,
	           reinterpret_cast<void**>(&instantiate))
	           != B_OK) {
		_Alert("Invalid add-on");
		unload_add_on(image);
		return;
	}
	if ((*type & 1) == 0) {
		_Alert("Uncompatible add-on");
		unload_add_on(image);
		return;
	}
	VTObject* object = nullptr;
	if (!_Guarded([&] { object = instantiate(); })) {
		unload_add_on(image);
		return;
	}
	if (object == nullptr) {
		_Alert("Add-on error");
		unload_add_on(image);
		return;
	}
	if (!InstallObject(slot, object)) {
		unload_add_on(image);
		return;
	}
	_KeepImage(slot, image);
}

void MainWin::_LoadData(
    short slot, BFile& file, const char* type, const char* name)
{
	FileBytes buffer;
	unsigned long size = 0;
	status_t read;
	{
		ProgressRange reading(0.0f, 0.3f);
		read = ReadWholeFile(file, &buffer, &size);
	}
	// The object's reading, then its first set.
	ProgressRange loading(0.3f, 1.0f);
	if (read == B_IO_ERROR)
		_Alert("Unable to load data");
	else if (read != B_OK)
		_Alert(("\"" + std::string(name) + "\" is empty.").c_str());
	if (read != B_OK)
		return;

	// Text that is not the toolkit's own but a text cloud, as other tools
	// write them, loads as a point-cloud object; text that neither reads
	// goes on to the text object, which says "Invalid file!".
	if (VTTextObject::TakesType(type)
	    && !HasPointCount(
	        buffer.Data(), uint32(std::min<unsigned long>(size, UINT32_MAX)))) {
		auto cloud = std::make_unique<VTCloudObject>();
		if (cloud->ReadNamed(name, s_textCloudType, buffer)) {
			buffer.Reset();
			InstallObject(slot, cloud.release());
			_KeepImage(slot, -1);
			return;
		}
	}

	// The slot's object reads data of this kind itself: it keeps its place,
	// its panel and its add-on image.
	const int index = slot - 1;
	VTObjectTranslator* current
	    = dynamic_cast<VTObjectTranslator*>(fObjects[index].get());
	if (current != nullptr && current->CanHandleType(type)) {
		LoadNamed(current, name, type, &buffer, size);
		CalcObjects();
		UpdateViewWindow();
		return;
	}

	// The text and the image objects come first; a point-cloud file of a
	// type that neither takes goes to the point-cloud object.
	VTObjectTranslator* object = new VTTextObject;
	if (!object->CanHandleType(type)) {
		delete object;
		object = new VTImageObject;
	}
	if (!object->CanHandleType(type)) {
		delete object;
		VTCloudObject* cloud = new VTCloudObject;
		if (!cloud->CanHandleType(type)) {
			delete cloud;
			_Alert("I don't know what to do with this");
			return;
		}
		// Unlike the others, it is installed only once it read the file:
		// a file it cannot read changes nothing.
		if (!cloud->LoadNamed(name, type, &buffer)) {
			delete cloud;
			return;
		}
		InstallObject(slot, cloud);
		_KeepImage(slot, -1);
		return;
	}
	// An object that cannot read the data says so itself, and is installed
	// all the same.
	LoadNamed(object, name, type, &buffer, size);
	buffer.Reset();
	InstallObject(slot, object);
	_KeepImage(slot, -1);
}

void MainWin::_KeepImage(short slot, image_id image)
{
	// The slot's previous object is gone by now, so its code may go too.
	const int index = slot - 1;
	if (fImages[index] >= 0)
		unload_add_on(fImages[index]);
	fImages[index] = image;
}

// An install, in this order:
//   1. the object's changes are sent here;
//   2. the slot's old panel goes, then its old object;
//   3. the new object takes the slot, with its panel (made first, so that
//      an object whose panel throws changes nothing) or a line saying it
//      has none;
//   4. to 6. the panels laid out below the controls, the window sized to
//      them, and the new panel added;
//   7. and 8. "Load Object n°2" enabled and, for slot 2, the slider shown
//      with its label;
//   9. the sets computed again and shown.
bool MainWin::InstallObject(short slot, VTObject* object)
{
	if (object == nullptr || (slot != 1 && slot != 2))
		return false;
	const int index = slot - 1;
	// 1. Every change the object reports comes here as 'MwUp'.
	object->invoker.SetMessage(new BMessage(kMsgUpdate));
	object->invoker.SetTarget(this);

	// 3. (first) The panel is made while the slot still holds its object:
	// an object whose panel cannot be made changes nothing.
	BView* panel = nullptr;
	if (!_Guarded([&] { panel = object->CreateView(); })) {
		delete object;
		return false;
	}

	// 2. The panel refers to its object, so it goes first.
	if (fObjects[index] != nullptr) {
		fBackground->RemoveChild(fPanels[index]);
		delete fPanels[index];
		fPanels[index] = nullptr;
		fObjects[index].reset();
	}

	// 3.
	fObjects[index].reset(object);
	if (panel == nullptr) {
		panel = new BStringView(BRect(0, 0, 350, 16), nullptr,
		    "This object hasn't any configurable parameters",
		    B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW);
	}
	fPanels[index] = panel;
	fPanelWidths[index] = panel->Bounds().Width();

	// 4. to 6.
	_LayOutPanels();
	fBackground->AddChild(panel);

	// 7. and 8. The label takes the width its text needs, at least
	// s_MWLabelSize.
	fLoad2Item->SetEnabled(true);
	if (slot == 2) {
		fSliderLabel->SetText("Morphing:");
		if (fSlider->IsHidden())
			fSlider->Show();
	}
	_FitControls();

	// 9.
	CalcObjects();
	UpdateViewWindow();
	return fObjects[index].get() == object;
}

void MainWin::_LayOutPanels()
{
	// Slot 2 is filled only after slot 1 from the menus; a panel of slot 2
	// without one of slot 1 (an install from elsewhere) takes slot 1's
	// place under the controls, and the window fits it.
	BView* first = fPanels[0];
	BView* second = fPanels[1];
	float width = float(s_MWWidth);
	float height = fFirstPanelTop;
	if (first != nullptr) {
		first->MoveTo(0, fFirstPanelTop);
		width = std::max(width, fPanelWidths[0]);
		height = first->Frame().bottom;
	}
	if (second != nullptr) {
		const float top
		    = first != nullptr ? first->Frame().bottom + 1 : fFirstPanelTop;
		second->MoveTo(0, top);
		width = std::max(width, fPanelWidths[1]);
		// Down to the second panel's last row: the first panel's bottom
		// plus the second's height alone would leave that row outside.
		height = second->Frame().bottom;
	}
	ResizeTo(width, height);
}

void MainWin::_RemoveObject(int index)
{
	if (fPanels[index] != nullptr) {
		fBackground->RemoveChild(fPanels[index]);
		delete fPanels[index];
		fPanels[index] = nullptr;
	}
	fObjects[index].reset();
	fPoints[index].reset();
	_LayOutPanels();
	_FitControls();
}
