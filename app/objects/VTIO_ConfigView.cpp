#include "VTIO_ConfigView.h"

#include "ChosenFile.h"
#include "VTImageObject.h"

#include <Alerts.h>

#include <Bitmap.h>
#include <Button.h>
#include <CheckBox.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <RadioButton.h>
#include <Slider.h>
#include <TextControl.h>
#include <TranslationUtils.h>

#include <algorithm>
#include <memory>
#include <string>

const char* c_xpOptions[] = {"32", "same as image", "other:", nullptr};
const char* c_ypOptions[]
    = {"proportionnal", "same as X", "same as image", "other:", nullptr};
const char* c_orderOptions[]
    = {"Horizontal", "Vertical", "Zig-zag", "Random", nullptr};
const char* c_planeOptions[] = {"XY", "XZ", "YZ", nullptr};

namespace {

const uint32 s_follow = B_FOLLOW_LEFT | B_FOLLOW_TOP;
const uint32 s_controlFlags = B_WILL_DRAW | B_NAVIGABLE;
const uint32 s_boxFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP;

// The "other:" choices, whose counts the number fields hold.
const int32 s_xOther = 2;
const int32 s_yOther = 3;

// The slider runs over whole thousandths of the amplitude.
const int32 s_amplitudeSteps = 1000;

// Where a menu field's button starts, past "Order:" and "Plane:".
const float s_menuDivider = 45;

BMessage* NumberMessage(unsigned long code, int32 number)
{
	BMessage* message = new BMessage(uint32(code));
	message->AddInt32("number", number);
	return message;
}

// Makes a menu field and sizes it as the third column's controls are. The
// divider is set before the field takes its preferred size: moved after,
// it would narrow the button below what the longest option needs.
BMenuField* StackedMenuField(
    float left, float top, const char* label, BPopUpMenu* menu)
{
	BMenuField* field = new BMenuField(BRect(left, top, left + 120, top + 10),
	    nullptr, label, menu, s_follow, s_controlFlags);
	field->SetDivider(s_menuDivider);
	field->ResizeToPreferred();
	return field;
}

} // namespace

// Built in this order:
//   1. the panel's label;
//   2. and 3. the "New Image" and "New Height Image" buttons;
//   4. the two thumbnails beside them;
//   5. the amplitude slider under both;
//   6. and 7. the "X Points" and "Y Points" boxes with their choices;
//   8. the boxes' fields filled in;
//   9. to 12. the third column: "Proportionnal object", "Ignore black
//      points", the "Order:" menu and the "Plane:" menu;
//   13. the panel sized to its three columns.
VTIO_ConfigView::VTIO_ConfigView(VTImageObject* object)
    : BBox(BRect(0, 0, 350, 60), nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
        s_boxFlags, B_FANCY_BORDER),
      fObject(object)
{
	// 1. The panel.
	SetLabel("Image Object");

	// 2. and 3. The two buttons, as wide as the wider label needs and as
	//    high as a button is.
	fNewImage = new BButton(BRect(10, 16, 110, 36), nullptr, "New Image",
	    new BMessage(kMsgImageNewImage), s_follow, s_controlFlags);
	AddChild(fNewImage);
	const float h = fNewImage->Frame().Height();
	const float b1 = fNewImage->Frame().bottom;
	fNewHeight = new BButton(BRect(10, b1 + 10, 110, b1 + 10 + h), nullptr,
	    "New Height Image", new BMessage(kMsgImageNewHeight), s_follow,
	    s_controlFlags);
	fNewHeight->ResizeToPreferred();
	fNewImage->ResizeTo(fNewHeight->Bounds().Width(), h);
	AddChild(fNewHeight);

	// 4. The square thumbnails beside the buttons.
	const float x1 = fNewHeight->Frame().right + 10;
	fImageView = new BView(
	    BRect(x1, 16, x1 + h, 16 + h), nullptr, s_follow, B_WILL_DRAW);
	AddChild(fImageView);
	fHeightView = new BView(
	    BRect(x1, 16, x1 + h, 16 + h), nullptr, s_follow, B_WILL_DRAW);
	fHeightView->MoveTo(x1, b1 + 10);
	AddChild(fHeightView);

	// 5. The slider under both, off until there is a height picture.
	const float b2 = fNewHeight->Frame().bottom;
	fAmplitude = new BSlider(
	    BRect(fNewHeight->Frame().left, b2 + 10, x1 + h, b2 + 20), nullptr,
	    "Height amplitude", nullptr, 0, s_amplitudeSteps, B_BLOCK_THUMB,
	    s_follow, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	fAmplitude->SetValue(s_amplitudeSteps);
	fAmplitude->SetModificationMessage(new BMessage(kMsgImageAmplitude));
	fAmplitude->ResizeToPreferred();
	fAmplitude->SetEnabled(false);
	AddChild(fAmplitude);

	// 6. and 7. The count boxes side by side; their fields get the counts
	//    at step 8.
	fXField = new BTextControl(BRect(0, 0, 40, 10), nullptr, nullptr, "ABCD",
	    nullptr, s_follow, s_controlFlags);
	fXField->ResizeToPreferred();
	fXBox = CreateBox(c_xpOptions, kMsgImageXPoints, fXField);
	fXBox->MoveTo(x1 + h + 10, 16);
	fXBox->SetLabel("X Points");
	AddChild(fXBox);
	fYField = new BTextControl(BRect(0, 0, 40, 10), nullptr, nullptr, "ABCD",
	    nullptr, s_follow, s_controlFlags);
	fYField->ResizeToPreferred();
	fYBox = CreateBox(c_ypOptions, kMsgImageYPoints, fYField);
	fYBox->MoveTo(fXBox->Frame().right + 10, 16);
	fYBox->SetLabel("Y Points");
	AddChild(fYBox);

	// 8. The fields show the counts in use.
	UpdateXYBoxes();

	// 9. to 12. The third column, each control 10 below the one before.
	const float x3 = fYBox->Frame().right + 10;
	fProportional = new BCheckBox(BRect(x3, 16, x3 + 120, 26), nullptr,
	    "Proportionnal object", new BMessage(kMsgImageProportional), s_follow,
	    s_controlFlags);
	fProportional->ResizeToPreferred();
	fProportional->SetValue(B_CONTROL_ON);
	AddChild(fProportional);
	float p = fProportional->Frame().bottom;
	fIgnoreBlack = new BCheckBox(BRect(x3, p + 10, x3 + 120, p + 20), nullptr,
	    "Ignore black points", new BMessage(kMsgImageIgnoreBlack), s_follow,
	    s_controlFlags);
	fIgnoreBlack->ResizeToPreferred();
	AddChild(fIgnoreBlack);
	p = fIgnoreBlack->Frame().bottom;
	fOrder = StackedMenuField(
	    x3, p + 10, "Order:", CreateMenu(c_orderOptions, kMsgImageOrder));
	AddChild(fOrder);
	p = fOrder->Frame().bottom;
	fPlane = StackedMenuField(
	    x3, p + 10, "Plane:", CreateMenu(c_planeOptions, kMsgImagePlane));
	AddChild(fPlane);

	// 13. The panel fits its three columns.
	const float right = std::max({fProportional->Frame().right,
	    fIgnoreBlack->Frame().right, fPlane->Frame().right});
	const float bottom = std::max({fAmplitude->Frame().bottom,
	    fXBox->Frame().bottom, fYBox->Frame().bottom, fPlane->Frame().bottom});
	ResizeTo(right + 10, bottom + 10);
}

VTIO_ConfigView::~VTIO_ConfigView()
{
	if (fObject != nullptr && fObject->configView == this)
		fObject->configView = nullptr;
}

BBox* VTIO_ConfigView::CreateBox(
    const char** options, unsigned long code, BTextControl* field)
{
	BBox* box = new BBox(
	    BRect(0, 0, 10, 10), nullptr, s_follow, s_boxFlags, B_FANCY_BORDER);
	float y = 11;
	float widest = 0;
	BRadioButton* last = nullptr;
	for (int32 i = 0; options[i] != nullptr; i++) {
		BRadioButton* radio
		    = new BRadioButton(BRect(10, y, 20, y + 10), nullptr, options[i],
		        NumberMessage(code, i), s_follow, s_controlFlags);
		radio->ResizeToPreferred();
		widest = std::max(widest, radio->Frame().right);
		y = radio->Frame().bottom + 1;
		box->AddChild(radio);
		last = radio;
	}
	if (field != nullptr && last != nullptr) {
		field->SetMessage(new BMessage(*last->Message()));
		field->MoveTo(last->Frame().right + 5, last->Frame().top);
		box->AddChild(field);
		widest = std::max(widest, field->Frame().right);
	}
	box->ResizeTo(widest + 5, y + 5);
	return box;
}

BPopUpMenu* VTIO_ConfigView::CreateMenu(
    const char** options, unsigned long code)
{
	BPopUpMenu* menu = new BPopUpMenu("", true, true, B_ITEMS_IN_COLUMN);
	for (int32 i = 0; options[i] != nullptr; i++)
		menu->AddItem(new BMenuItem(options[i], NumberMessage(code, i)));
	if (BMenuItem* first = menu->ItemAt(0))
		first->SetMarked(true);
	return menu;
}

void VTIO_ConfigView::AttachedToWindow()
{
	fNewImage->SetTarget(this);
	fNewHeight->SetTarget(this);
	for (BBox* box : {fXBox, fYBox}) {
		for (int32 i = 0; i < box->CountChildren(); i++) {
			if (BControl* control = dynamic_cast<BControl*>(box->ChildAt(i)))
				control->SetTarget(this);
		}
	}
	fAmplitude->SetTarget(this);
	fProportional->SetTarget(this);
	fIgnoreBlack->SetTarget(this);
	fOrder->Menu()->SetTargetForItems(this);
	fPlane->Menu()->SetTargetForItems(this);
	UpdateImageViews();
	BBox::AttachedToWindow();
}

void VTIO_ConfigView::UpdateImageViews()
{
	struct Thumbnail {
		const BBitmap* picture;
		BView* view;
	} thumbnails[]
	    = {{fObject->image, fImageView}, {fObject->heightImage, fHeightView}};
	for (const Thumbnail& t : thumbnails) {
		if (t.picture == nullptr)
			continue;
		t.view->SetViewBitmap(t.picture, t.picture->Bounds(), t.view->Bounds(),
		    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_TILE_BITMAP);
		t.view->Invalidate();
	}
}

// The boxes as the object's choices are:
//   1. each box's chosen radio button on;
//   2. and 3. both fields showing the counts in use;
//   4. each field editable only for "other:".
void VTIO_ConfigView::UpdateXYBoxes()
{
	// 1. The radio grouping switches the other choices off.
	struct Choice {
		BBox* box;
		int32 mode;
	} choices[]
	    = {{fXBox, fObject->xPointsMode}, {fYBox, fObject->yPointsMode}};
	for (const Choice& c : choices) {
		BRadioButton* radio
		    = dynamic_cast<BRadioButton*>(c.box->ChildAt(c.mode));
		if (radio != nullptr && radio->Value() == B_CONTROL_OFF)
			radio->SetValue(B_CONTROL_ON);
	}

	// 2. and 3. The counts in use, read from the fields for "other:".
	unsigned x = 0;
	unsigned y = 0;
	fObject->CalcSize(&x, &y);
	fXField->SetText(std::to_string(x).c_str());
	fYField->SetText(std::to_string(y).c_str());

	// 4. Only "other:" takes a count of the user's.
	fXField->SetEnabled(fObject->xPointsMode == s_xOther);
	fYField->SetEnabled(fObject->yPointsMode == s_yOther);
}

const char* VTIO_ConfigView::XPointsText() const
{
	return fXField->Text();
}

const char* VTIO_ConfigView::YPointsText() const
{
	return fYField->Text();
}

void VTIO_ConfigView::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgImageNewImage:
		_ShowFilePanel(kMsgImageChosen);
		break;
	case kMsgImageNewHeight:
		_ShowFilePanel(kMsgImageHeightChosen);
		break;
	case kMsgImageChosen:
		_LoadImage(message);
		break;
	case kMsgImageHeightChosen:
		_LoadHeightImage(message);
		break;
	case kMsgImageAmplitude:
		fObject->heightAmplitude = fAmplitude->Position();
		fObject->invoker.Invoke();
		break;
	case kMsgImageXPoints:
		if (_TakeNumber(message, &fObject->xPointsMode))
			UpdateXYBoxes();
		break;
	case kMsgImageYPoints:
		if (_TakeNumber(message, &fObject->yPointsMode))
			UpdateXYBoxes();
		break;
	case kMsgImageProportional:
		fObject->proportional = fProportional->Value() != B_CONTROL_OFF;
		break;
	case kMsgImageIgnoreBlack:
		fObject->ignoreBlack = fIgnoreBlack->Value() != B_CONTROL_OFF;
		break;
	case kMsgImageOrder:
		_TakeNumber(message, &fObject->order);
		break;
	case kMsgImagePlane:
		_TakeNumber(message, &fObject->plane);
		break;
	default:
		BBox::MessageReceived(message);
		break;
	}
}

bool VTIO_ConfigView::_TakeNumber(BMessage* message, int32* field)
{
	int32 number;
	if (message->FindInt32("number", &number) != B_OK)
		return false;
	*field = number;
	return true;
}

void VTIO_ConfigView::_ShowFilePanel(uint32 what)
{
	ShowOpenPanel(what, this);
}

void VTIO_ConfigView::_LoadImage(BMessage* message)
{
	ChosenFile file;
	const auto isPicture = [this](const char* type) {
		if (fObject->CanHandleType(type))
			return true;
		ShowFailureAlert("Image loader", "File must be an image!");
		return false;
	};
	if (!ReadChosenFile(message, &file, isPicture))
		return;
	// The new picture shows in the 3D window at the owner's next
	// recomputation; the thumbnails and counts show it at once.
	fObject->Load(file.type, file.bytes.Data(), file.size);
	UpdateImageViews();
	UpdateXYBoxes();
}

void VTIO_ConfigView::_LoadHeightImage(BMessage* message)
{
	entry_ref ref;
	if (message->FindRef("refs", &ref) != B_OK)
		return;
	BBitmap* picture = BTranslationUtils::GetBitmap(&ref);
	if (picture == nullptr) {
		ShowFailureAlert("VTL Toolkit", "can't load image!");
		return;
	}
	delete fObject->heightImage;
	fObject->heightImage = picture;
	UpdateImageViews();
	fAmplitude->SetEnabled(true);
}
