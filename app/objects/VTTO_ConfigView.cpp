#include "VTTO_ConfigView.h"

#include "ChosenFile.h"
#include "VTTextObject.h"

#include <Alerts.h>

#include <Button.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <StringView.h>

#include <memory>

VTTO_ConfigView::VTTO_ConfigView(VTTextObject* object)
    : BBox(BRect(0, 0, 350, 60), nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER),
      fObject(object), fNewFile(nullptr), fName(nullptr)
{
	SetLabel("Vantrel Text File Object");
	fNewFile = new BButton(BRect(10, 16, 100, 20), nullptr, "New File",
	    new BMessage(kMsgTextNewFile), B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    B_WILL_DRAW | B_NAVIGABLE);
	AddChild(fNewFile);
	// The button has taken its own height by now.
	const BRect button = fNewFile->Frame();
	ResizeTo(350, button.bottom + 10);
	// The file's name, beside the button and within its row, so that two
	// text objects tell which file each holds.
	fName = new BStringView(
	    BRect(button.right + 10, button.top, 340, button.bottom), nullptr, "",
	    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	AddChild(fName);
	Refresh();
}

VTTO_ConfigView::~VTTO_ConfigView()
{
	if (fObject != nullptr && fObject->configView == this)
		fObject->configView = nullptr;
}

void VTTO_ConfigView::Refresh()
{
	fName->SetText(fObject != nullptr ? fObject->FileName() : "");
}

void VTTO_ConfigView::AttachedToWindow()
{
	fNewFile->SetTarget(this);
	BBox::AttachedToWindow();
}

void VTTO_ConfigView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgTextNewFile:
		ShowOpenPanel(kMsgTextFileChosen, this);
		break;
	case kMsgTextFileChosen:
		_Load(message);
		break;
	default:
		BBox::MessageReceived(message);
		break;
	}
}

void VTTO_ConfigView::_Load(BMessage* message)
{
	ChosenFile file;
	const auto isText = [this](const char* type) {
		if (fObject->CanHandleType(type))
			return true;
		ShowFailureAlert("Vantrel text loader", "File must be a text file!");
		return false;
	};
	if (!ReadChosenFile(message, &file, isText))
		return;
	fObject->LoadNamed(file.ref.name, file.type, file.bytes.Data(), file.size);
	// The owner shows what the object holds now, even after a failed load.
	fObject->invoker.Invoke();
}
