/*
 * Fills a menu with the names a Resource3D reports and turns a pick into a message that carries
 * the item's index. The constructor builds the menu, AttachedToWindow() points its items at this
 * view, and MessageReceived() stores the index in the owner before it invokes the notifier, so
 * that whoever then asks for the points finds the new selection.
 */
#include "SSObjectView.h"

#include "MyAddOn.h"
#include "resource3D.h"

#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <String.h>

SSObjectView::SSObjectView(MyAddOn* owner)
    : BBox(BRect(0, 0, 350, 10), nullptr, B_FOLLOW_LEFT_RIGHT,
          B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP, B_FANCY_BORDER),
      fOwner(owner), fMenuField(nullptr)
{
	SetLabel("Vantrel screen saver objects");
	if (fOwner == nullptr)
		return;

	BPopUpMenu* menu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	// One item for each object the module holds, whatever count it states.
	const uint32 count
	    = fOwner->reader != nullptr ? fOwner->reader->CountHeldObjects() : 0;
	for (uint32 i = 0; i < count; i++) {
		BString name;
		fOwner->reader->GetName(i, name);
		BMessage* message = new BMessage(kMsgObjectChosen);
		// The item's position doubles as the number of the stored object: the third item sends 2.
		message->AddInt32("num", int32(i));
		BMenuItem* item = new BMenuItem(name.String(), message);
		if (i == 0)
			item->SetMarked(true);
		menu->AddItem(item);
	}

	fMenuField = new BMenuField(BRect(10, 16, 200, 36), nullptr, "Object:",
	    menu, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	AddChild(fMenuField);
	// The divider first: moved after the field took its size, it would
	// narrow the button below what the longest name needs.
	fMenuField->SetDivider(50);
	fMenuField->ResizeToPreferred();
	ResizeTo(350, fMenuField->Frame().bottom + 10);
}

SSObjectView::~SSObjectView() {}

void SSObjectView::AttachedToWindow()
{
	// Messages reach a handler through its window, so the items get this view as their target here
	// and not in the constructor.
	if (fMenuField != nullptr)
		fMenuField->Menu()->SetTargetForItems(this);
	BBox::AttachedToWindow();
}

void SSObjectView::MessageReceived(BMessage* message)
{
	if (message->what != kMsgObjectChosen) {
		BBox::MessageReceived(message);
		return;
	}
	int32 number;
	if (fOwner == nullptr || message->FindInt32("num", &number) != B_OK)
		return;
	fOwner->selection = uint32(number);
	fOwner->invoker.Invoke();
}
