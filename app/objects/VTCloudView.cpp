/*
 * Lays out the cloud panel and carries a file choice through it. The button's message opens the
 * shared panel, whose answer returns here as a second message; _Load() then reads the file and
 * passes it to the object. The object calls Refresh() through its configView pointer, and the
 * owner is told through the object's invoker.
 */
#include "VTCloudView.h"

#include "ChosenFile.h"
#include "VTCloudObject.h"

#include <Button.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <StringView.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

// Indexed by CloudInfo's format, so the order here must follow the values of that enumeration.
const char* const s_formatNames[] = {"PLY", "PCD", "XYZ", "LAS", "LAZ", "E57"};

} // namespace

VTCloudView::VTCloudView(VTCloudObject* object)
    : BBox(BRect(0, 0, 350, 60), nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER),
      fObject(object)
{
	SetLabel("Point Cloud Object");
	fNewFile = new BButton(BRect(10, 16, 100, 20), nullptr, "New File",
	    new BMessage(kMsgCloudNewFile), B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    B_WILL_DRAW | B_NAVIGABLE);
	AddChild(fNewFile);
	const BRect button = fNewFile->Frame();
	fName = new BStringView(BRect(button.right + 10, 16, 340, 30), nullptr, "",
	    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	AddChild(fName);
	fName->ResizeToPreferred();
	// The preferred size of an empty text gives a usable height but no useful width, so the width
	// is set again to end at 340: a left edge of 110 gives 230.
	fName->ResizeTo(340 - fName->Frame().left, fName->Bounds().Height());
	fDetails
	    = new BStringView(BRect(button.right + 10, fName->Frame().bottom + 2,
	                          340, fName->Frame().bottom + 16),
	        nullptr, "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	AddChild(fDetails);
	fDetails->ResizeToPreferred();
	fDetails->ResizeTo(
	    340 - fDetails->Frame().left, fDetails->Bounds().Height());
	// A far cloud's shift, across the panel: the lines beside the button
	// have no room for it.
	const float shiftTop
	    = std::max(button.bottom, fDetails->Frame().bottom) + 2;
	fShift = new BStringView(BRect(10, shiftTop, 340, shiftTop + 14), nullptr,
	    "", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	AddChild(fShift);
	fShift->ResizeToPreferred();
	fShift->ResizeTo(330, fShift->Bounds().Height());
	ResizeTo(350, fShift->Frame().bottom + 8);
	// Fills all three string views, so it must come after the last of them is made.
	Refresh();
}

VTCloudView::~VTCloudView()
{
	// After a second CreateView() the pointer names the newer panel, which the older one's end
	// must not detach.
	if (fObject != nullptr && fObject->configView == this)
		fObject->configView = nullptr;
}

void VTCloudView::AttachedToWindow()
{
	// A view can be a target only once it belongs to a window's looper, so the constructor is too
	// early for this.
	fNewFile->SetTarget(this);
	BBox::AttachedToWindow();
}

void VTCloudView::Refresh()
{
	const CloudInfo& info = fObject->Info();
	fName->SetText(fObject->FileName());
	std::string shift;
	if (info.shifted && fObject->CountPoints() > 0) {
		shift = "Shifted by (";
		for (int c = 0; c < 3; c++) {
			// Rounded for display only: a shift of 1200.6, -3.5 and 0 reads "Shifted by (1201, -4,
			// 0)".
			shift += std::to_string(std::llround(info.shift[c]));
			shift += c < 2 ? ", " : ")";
		}
	}
	fShift->SetText(shift.c_str());
	// Built up in parts: 1200 uncoloured XYZ points with one dropped give the count, then the
	// format and fields with "(grey)", then "1 point without a position left out".
	std::string details = std::to_string(fObject->CountPoints()) + " points";
	if (fObject->CountPoints() > 0) {
		details += std::string(" \xc2\xb7 ") + s_formatNames[info.format] + ": "
		           + info.fields;
		if (!info.colored)
			details += " (grey)";
	}
	if (info.dropped > 0) {
		details += std::string(" \xc2\xb7 ") + std::to_string(info.dropped)
		           + (info.dropped == 1 ? " point" : " points")
		           + " without a position left out";
	}
	fDetails->SetText(details.c_str());
}

void VTCloudView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgCloudNewFile:
		ShowOpenPanel(kMsgCloudFileChosen, this);
		break;
	case kMsgCloudFileChosen:
		_Load(message);
		break;
	default:
		BBox::MessageReceived(message);
		break;
	}
}

void VTCloudView::_Load(BMessage* message)
{
	ChosenFile file;
	if (!ReadChosenFile(message, &file))
		return;
	// A refused file left the object unchanged, so the owner is invoked only after a successful
	// read.
	if (fObject->LoadNamed(file.ref.name, file.type, &file.bytes)) {
		// The owner shows what the object holds now.
		fObject->invoker.Invoke();
	}
}
