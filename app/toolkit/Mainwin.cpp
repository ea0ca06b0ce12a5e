#include "Mainwin.h"

#include "ExportWindow.h"
#include "QuorbelCommander.h"

#include <Alerts.h>
#include <ChosenFile.h>
#include <Folders.h>
#include <Preferences.h>
#include <VTCloudObject.h>
#include <VTTextObject.h>
#include <ViewWindow.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Cursor.h>
#include <Directory.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <Roster.h>
#include <Screen.h>
#include <Slider.h>
#include <StatusBar.h>
#include <String.h>
#include <StringView.h>
#include <VTObject.h>
#include <VTPoints.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

const uint32 s_MWWidth = 350;
const uint32 s_MWMargin = 10;
const uint32 s_MWButtonWidth = 80;
const uint32 s_MWLabelSize = 50;

namespace {

const char* const s_title = "Vantrel Toolkit";
const char* const s_frameName = "Main Window";
const char* const s_installName = "Do QBA install";
const char* const s_panelPathName = "FilePanelPath";

// What FindString() answers for a setting that was never stored: no path
// holds this byte.
const char* const s_neverStored = "\x01";
// The folder of samples next to the program's file.
const char* const s_samplesFolder = "samples";

// The stored answer that stops the documentation link from asking again.
const int s_neverAsk = 5;

BMenuItem* AddItem(BMenu* menu, const char* label, uint32 what,
    char shortcut = 0, uint32 modifiers = 0)
{
	BMenuItem* item
	    = new BMenuItem(label, new BMessage(what), shortcut, modifiers);
	menu->AddItem(item);
	return item;
}

// What "Save result" offers, the toolkit's own format first.
struct SaveFormat {
	const char* label;
	cloud_write_format format;
};
const SaveFormat s_saveFormats[] = {{"Vantrel text points", kWriteTextPoints},
    {"PLY point cloud", kWritePlyBinary},
    {"PLY point cloud as text", kWritePlyAscii},
    {"PCD point cloud", kWritePcdBinary}, {"XYZ point cloud", kWriteXyz}};

} // namespace

// Made in this order:
//   1. the window, at the base width (the initialisers);
//   2. the remembered frame, whose size step 10 overrides;
//   3. and 4. the help link, and the help plug-in's install, asked once;
//   5. the background view;
//   6. the menu bar, with the help topics when the plug-in is in place;
//   7. to 9. the "Update" button, the slider label and the hidden slider,
//      and the progress bar over them;
//   10. the window shrunk to the button row, the controls fitted to it;
//   11. both slots empty (the initialisers);
//   12. the open panel, at the folder it last showed;
//   13. the window shown.
MainWin::MainWin(BRect frame, BMessenger* self)
    : BWindow(
        BRect(frame.left, frame.top, frame.left + s_MWWidth, frame.top + 30),
        s_title, B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS,
        B_CURRENT_WORKSPACE),
      fViewWindow(nullptr), fBackground(nullptr), fLoad2Item(nullptr),
      fSaveItem(nullptr), fUpdateItem(nullptr), fUpdateButton(nullptr),
      fSliderLabel(nullptr), fSlider(nullptr),
      fFirstPanelTop(0), fPanels{nullptr, nullptr},
      fPanelWidths{0, 0}, fImages{-1, -1}, fProgress(nullptr),
      fBusyDelay(500000), fBusyIndicator(this),
      fMorphingWidth(float(s_MWLabelSize))
{
	// 2. Only the remembered position outlives step 10.
	if (g_Preferences != nullptr)
		g_Preferences->SizeWindow(s_frameName, this);

	// 3. and 4.
	fDocumentation = std::make_unique<QuorbelCommander>(
	    "VTL Toolkit Documentation", "QBVTLT", "Doc/index.html");
	int install = g_Preferences != nullptr
	                  ? g_Preferences->FindInt(1, s_installName, 0)
	                  : 1;
	if (install != s_neverAsk)
		install = fDocumentation->InstallAddOn();
	if (g_Preferences != nullptr)
		g_Preferences->AddInt(install, s_installName, 0);

	// 5.
	fBackground = new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	fBackground->SetViewColor(216, 216, 216, 255);
	AddChild(fBackground);

	// 6. The topics are offered when the plug-in was installed now or
	// before.
	BMenuBar* bar = _BuildMenus(unsigned(install) <= 1);

	// 7. to 9.
	const float margin = float(s_MWMargin);
	const float barBottom = bar->Bounds().bottom;
	fUpdateButton
	    = new BButton(BRect(margin, barBottom + margin,
	                      margin + float(s_MWButtonWidth), barBottom + margin),
	        nullptr, "Update", new BMessage(kMsgUpdate),
	        B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	fUpdateButton->SetEnabled(false);
	fBackground->AddChild(fUpdateButton);
	const BRect button = fUpdateButton->Frame();

	fSliderLabel
	    = new BStringView(BRect(button.right + margin, button.top,
	                          float(s_MWWidth) - margin, button.bottom),
	        nullptr, "Use the menu to load objects",
	        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	fBackground->AddChild(fSliderLabel);
	// "Morphing:" in the desktop's font may need more than its 50 units;
	// the slider starts after whatever it needs.
	float needed = 0;
	{
		BStringView measure(BRect(0, 0, 1, 1), nullptr, "Morphing:");
		measure.GetPreferredSize(&needed, nullptr);
	}
	fMorphingWidth = std::max(float(s_MWLabelSize), std::ceil(needed));

	const BRect label = fSliderLabel->Frame();
	fSlider
	    = new BSlider(BRect(label.left + margin + float(s_MWLabelSize),
	                      button.top, float(s_MWWidth) - margin, button.bottom),
	        nullptr, nullptr, nullptr, 0, 1000, B_BLOCK_THUMB,
	        B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	        B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
	fSlider->SetModificationMessage(new BMessage(kMsgMorph));
	fBackground->AddChild(fSlider);
	fSlider->Hide();

	// Over the label and the slider while long work goes on.
	fProgress = new BStatusBar(
	    BRect(label.left, button.top, float(s_MWWidth) - margin, button.bottom),
	    nullptr);
	fProgress->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	fProgress->SetMaxValue(1.0f);
	fBackground->AddChild(fProgress);
	fProgress->Hide();

	// 10. The remembered frame of step 2 may have been wider: the controls
	// made for the base width get their geometry back.
	fFirstPanelTop = button.bottom + margin;
	ResizeTo(float(s_MWWidth), fFirstPanelTop);
	_FitControls();

	// 12. The folder the panel showed when the window last closed. On the
	// very first start, when none was ever stored, the samples that come
	// with the program, so that a new user finds something to load at once.
	g_FilePanel = new BFilePanel(B_OPEN_PANEL, nullptr, nullptr, 0, false,
	    nullptr, nullptr, false, true);
	if (g_Preferences != nullptr) {
		BString* folder
		    = g_Preferences->FindString(s_neverStored, s_panelPathName, 0);
		if (folder != nullptr && *folder == s_neverStored)
			_ShowSamplesFirst();
		else if (folder != nullptr && folder->Length() > 0
		         && BEntry(folder->String()).Exists())
			g_FilePanel->SetPanelDirectory(folder->String());
		delete folder;
	}

	// 13.
	if (self != nullptr)
		*self = BMessenger(this);
	Show();
}

MainWin::~MainWin()
{
	if (g_Preferences != nullptr) {
		g_Preferences->CloseWindow(this);
		entry_ref folder;
		BPath path;
		if (g_FilePanel != nullptr
		    && g_FilePanel->GetPanelDirectory(&folder) == B_OK)
			path.SetTo(&folder);
		g_Preferences->AddString(
		    path.Path() != nullptr ? path.Path() : "", s_panelPathName, 0);
	}
	delete g_FilePanel;
	g_FilePanel = nullptr;
	fSavePanel.reset();
	fSpareShown.reset();
	// A panel refers to its object, so it goes first, then the object and
	// its set. The add-ons' images stay loaded until the process ends: an
	// add-on's code must outlive everything it made, its statics included.
	for (int i = 0; i < 2; i++) {
		if (fPanels[i] != nullptr) {
			fPanels[i]->RemoveSelf();
			delete fPanels[i];
		}
		fObjects[i].reset();
		fPoints[i].reset();
	}
	fDocumentation.reset();
}

BMenuBar* MainWin::_BuildMenus(bool helpTopics)
{
	BMenuBar* bar = new BMenuBar(Bounds(), nullptr,
	    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);

	BMenu* file = new BMenu("File", B_ITEMS_IN_COLUMN);
	AddItem(file, "Load Object", kMsgLoadObject, 'L');
	fLoad2Item
	    = AddItem(file, "Load Object n°2", kMsgLoadObject2, 'L', B_SHIFT_KEY);
	fLoad2Item->SetEnabled(false);
	fSaveItem = AddItem(file, "Save result", kMsgSave, 'S');
	fSaveItem->SetEnabled(false);
	file->AddSeparatorItem();
	AddItem(file, "About Vantrel ToolKit", B_ABOUT_REQUESTED, 'B');
	file->AddSeparatorItem();
	AddItem(file, "Quit", B_QUIT_REQUESTED, 'Q');

	BMenu* view = new BMenu("View", B_ITEMS_IN_COLUMN);
	AddItem(view, "Open 3D Window", kMsgOpen3D, 'O');
	fUpdateItem = AddItem(view, "Update view", kMsgUpdate, 'U');
	fUpdateItem->SetEnabled(false);

	BMenu* help = new BMenu("Help", B_ITEMS_IN_COLUMN);
	AddItem(help, "All", kMsgHelpAll, 'H');
	help->AddSeparatorItem();
	if (helpTopics) {
		AddItem(help, "This Application", kMsgHelpApplication);
		AddItem(help, "Using bitmaps", kMsgHelpImages);
		AddItem(help, "Writing an add-on", kMsgHelpAddOn);
	} else {
		BMenuItem* none = new BMenuItem("No Quorbel...", nullptr);
		none->SetEnabled(false);
		help->AddItem(none);
	}

	for (BMenu* menu : {file, view, help}) {
		menu->SetTargetForItems(this);
		bar->AddItem(menu);
	}
	fBackground->AddChild(bar);
	return bar;
}

void MainWin::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgLoadObject:
		_ShowOpenPanel(1);
		break;
	case kMsgLoadObject2:
		_ShowOpenPanel(2);
		break;
	case kMsgFileChosen: {
		int16 slot;
		entry_ref ref;
		if (message->FindInt16("Number", &slot) != B_OK
		    || (slot != 1 && slot != 2)
		    || message->FindRef("refs", &ref) != B_OK)
			break;
		LoadFile(slot, ref);
		break;
	}
	case kMsgSave:
		_ShowSavePanel();
		break;
	case kMsgSaveChosen: {
		if (fViewWindow == nullptr) {
			_Alert("Nothing to save!");
			break;
		}
		entry_ref directory;
		const char* name;
		if (message->FindRef("directory", &directory) != B_OK
		    || message->FindString("name", &name) != B_OK)
			break;
		// The format the panel's menu chose, when it tells one.
		int32 format;
		if (message->FindInt32("format", &format) == B_OK && format >= 0
		    && size_t(format) < std::size(s_saveFormats))
			_SaveFile(directory, name, s_saveFormats[format].format);
		else
			SaveFile(directory, name);
		break;
	}
	case kMsgOpen3D:
		_Open3DWindow();
		break;
	case kMsgUpdate:
		// Objects ask for this at every move of their sliders. A request
		// with another one queued behind it would compute what that one
		// computes again; skipping it keeps the picture with the hand
		// when a recomputation takes longer than the moves come.
		if (!IsMessageWaiting(kMsgUpdate)) {
			fBusyText = "Updating";
			BusyScope busy(fBusyIndicator, fBusyDelay);
			CalcObjects();
			UpdateViewWindow();
			ReportProgress(1.0f);
		}
		break;
	case kMsgMorph:
		// Each move shows the slider where it is when handled: a move with
		// another one queued behind it would show what that one shows
		// again, and only hold the picture back behind the hand.
		if (!IsMessageWaiting(kMsgMorph))
			UpdateViewWindow();
		break;
	case B_SIMPLE_DATA:
		_LoadDropped(message);
		break;
	case kMsgExportMorph:
		_OpenExportWindow();
		break;
	case B_ABOUT_REQUESTED:
		_ShowAbout();
		break;
	case kMsgHelpAll:
		fDocumentation->Show(nullptr, nullptr);
		break;
	case kMsgHelpApplication:
		fDocumentation->Show("Summary", "Using the application");
		break;
	case kMsgHelpImages:
		fDocumentation->Show("Summary", "Loading Bitmaps");
		break;
	case kMsgHelpAddOn:
		fDocumentation->Show("Summary", "Doing an add-on");
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

bool MainWin::QuitRequested()
{
	if (be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	if (fViewWindow != nullptr)
		BMessenger(fViewWindow).SendMessage(B_QUIT_REQUESTED);
	if (fExportWindow.IsValid())
		fExportWindow.SendMessage(B_QUIT_REQUESTED);
	return true;
}

void MainWin::_ShowSamplesFirst()
{
	app_info info;
	BEntry program;
	BEntry folder;
	if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK
	    || program.SetTo(&info.ref) != B_OK
	    || program.GetParent(&folder) != B_OK)
		return;
	BPath samples(&folder);
	if (samples.Append(s_samplesFolder) == B_OK
	    && BEntry(samples.Path()).IsDirectory())
		g_FilePanel->SetPanelDirectory(samples.Path());
}

void MainWin::_ShowOpenPanel(short slot)
{
	BMessage message(kMsgFileChosen);
	message.AddInt16("Number", slot);
	g_FilePanel->SetMessage(&message);
	g_FilePanel->SetTarget(BMessenger(this));
	g_FilePanel->Show();
}

void MainWin::_ShowSavePanel()
{
	if (fSavePanel == nullptr) {
		BMessenger self(this);
		BMessage message(kMsgSaveChosen);
		entry_ref folder;
		const bool hasFolder = _WritableStart(&folder);
		fSavePanel = std::make_unique<BFilePanel>(B_SAVE_PANEL, &self,
		    hasFolder ? &folder : nullptr, 0, false, &message, nullptr, false,
		    true);
		std::vector<BFilePanel::save_format> formats;
		for (const SaveFormat& f : s_saveFormats)
			formats.push_back({f.label, ExtensionOf(f.format)});
		fSavePanel->SetSaveFormats(formats);
	}
	fSavePanel->Show();
}

bool MainWin::_WritableStart(entry_ref* folder) const
{
	// The open panel's folder, unless no file can be made there (the
	// samples of an installed toolkit): then the user's home.
	BPath path;
	if (g_FilePanel != nullptr && g_FilePanel->GetPanelDirectory(folder) == B_OK
	    && path.SetTo(folder) == B_OK && FolderTakesFiles(path.Path()))
		return true;
	BPath home;
	if (find_directory(B_USER_DIRECTORY, &home) != B_OK)
		return false;
	BEntry entry(home.Path());
	return entry.GetRef(folder) == B_OK;
}

void MainWin::_Open3DWindow()
{
	if (fViewWindow != nullptr)
		return;
	fViewWindow = new ViewWindow(_FirstViewFrame());
	fViewWindow->SetMorphExporter(BMessenger(this));
	UpdateViewWindow();
	fSaveItem->SetEnabled(true);
	fUpdateItem->SetEnabled(true);
	fUpdateButton->SetEnabled(true);
}

BRect MainWin::_FirstViewFrame()
{
	// The 3D window's own size, beside this window rather than over it:
	// to its right, with the same top, or to its left where the right
	// leaves no room on the screen. A remembered frame replaces it.
	const BRect own(200, 200, 400, 400);
	const BRect frame = Frame();
	const BRect screen = BScreen(this).Frame();
	const float gap = 2 * float(s_MWMargin);
	BRect beside = own.OffsetToCopy(frame.right + gap, frame.top);
	if (beside.right > screen.right)
		beside.OffsetTo(frame.left - gap - own.Width(), frame.top);
	if (!screen.Contains(beside))
		return own;
	return beside;
}

void MainWin::_OpenExportWindow()
{
	if (fExportWindow.LockTarget()) {
		BLooper* looper = nullptr;
		fExportWindow.Target(&looper);
		if (auto* window = dynamic_cast<BWindow*>(looper))
			window->Activate();
		if (looper != nullptr)
			looper->Unlock();
		return;
	}
	if (fViewWindow == nullptr || fObjects[0] == nullptr
	    || fObjects[1] == nullptr || fPoints[0] == nullptr
	    || fPoints[1] == nullptr || fPoints[0]->CountPoints() == 0
	    || fPoints[1]->CountPoints() == 0) {
		_Alert("A morph needs points in both objects!");
		return;
	}
	BPath folder;
	const char* start = nullptr;
	entry_ref ref;
	if (_WritableStart(&ref) && folder.SetTo(&ref) == B_OK)
		start = folder.Path();
	ExportWindow* window = new ExportWindow(*fPoints[0], *fPoints[1],
	    fViewWindow->CurrentView(), start, _ResultShift());
	fExportWindow = BMessenger(window);
}

void MainWin::ShowBusy(bool busy)
{
	// Called from the busy scope's timer as well: the cursor is the
	// application's, and setting it is safe from any thread.
	static const BCursor s_busyCursor(B_CURSOR_ID_PROGRESS);
	if (be_app != nullptr)
		be_app->SetCursor(
		    busy ? &s_busyCursor : B_CURSOR_SYSTEM_DEFAULT, false);
}

void MainWin::ShowProgress(float fraction)
{
	if (fraction < 0.0f) {
		if (!fProgress->IsHidden())
			fProgress->Hide();
		return;
	}
	if (fProgress->IsHidden()) {
		fProgress->Reset(fBusyText.c_str());
		fProgress->Show();
	}
	char percent[16];
	std::snprintf(percent, sizeof(percent), "%d%%", int(fraction * 100.0f));
	fProgress->SetTo(fraction, nullptr, percent);
}

void MainWin::_Alert(const char* text)
{
	ShowFailureAlert(s_title, text);
}

void MainWin::_ShowAbout()
{
	BAlert* about = new BAlert(s_title, "", "More... (help)", "OK", nullptr,
	    B_WIDTH_AS_USUAL, B_INFO_ALERT);
	// Escape, or closing the box, is "OK": only a click asks for help.
	about->SetShortcut(1, B_ESCAPE);
	if (about->Go() == 0)
		PostMessage(kMsgHelpAll);
}

void MainWin::CalcObjects()
{
	// An object whose Update() throws leaves its slot.
	for (int i = 0; i < 2; i++) {
		if (fObjects[i] == nullptr)
			continue;
		VTPoints* points = nullptr;
		if (!_Guarded([&] { points = fObjects[i]->Update(0.0f); })) {
			_RemoveObject(i);
			continue;
		}
		fPoints[i].reset(points);
	}
}

void MainWin::UpdateViewWindow()
{
	if (fViewWindow == nullptr)
		return;
	if (VTPoints* shown = _SetToShow()) {
		VTPoints* previous = fViewWindow->ExchangePoints(shown);
		fSpareShown.reset(previous);
	}
}

VTPoints* MainWin::_SetToShow()
{
	// The morph is built in the memory of the set shown before: one pass
	// over the points, no copy of the result and, while the sizes stay,
	// no fresh memory.
	if (fObjects[0] != nullptr && fObjects[1] != nullptr
	    && fPoints[0] != nullptr && fPoints[1] != nullptr) {
		VTPoints* shown
		    = fSpareShown != nullptr ? fSpareShown.release() : new VTPoints;
		return &shown->SetToMorph(
		    *fPoints[0], *fPoints[1], fSlider->Position());
	}
	if (fObjects[1] == nullptr && fPoints[0] != nullptr)
		return new VTPoints(*fPoints[0]);
	if (fPoints[1] != nullptr)
		return new VTPoints(*fPoints[1]);
	return nullptr;
}

void MainWin::SaveFile(entry_ref& directory, const char* name)
{
	// The name's extension chooses the format: "saved.ply" is a PLY file,
	// never the toolkit's text under a PLY name.
	_SaveFile(directory, name, WriteFormatOfName(name));
}

void MainWin::_SaveFile(
    const entry_ref& directory, const char* name, cloud_write_format format)
{
	BDirectory folder(&directory);
	BPath path(&folder, name, false);
	SavePointFile(path.Path(),
	    fViewWindow != nullptr ? fViewWindow->CurrentPoints() : nullptr, format,
	    _ResultShift());
}

const double* MainWin::_ResultShift() const
{
	// A far cloud's shift goes back into what is written, so that the
	// result lands where its scans are: slot 1's, else slot 2's.
	for (const auto& object : fObjects) {
		const auto* cloud = dynamic_cast<const VTCloudObject*>(object.get());
		if (cloud != nullptr && cloud->Info().shifted)
			return cloud->Info().shift;
	}
	return nullptr;
}

void MainWin::_FitControls()
{
	const float width = Bounds().Width();
	const float margin = float(s_MWMargin);
	const BRect button = fUpdateButton->Frame();
	const float left = button.right + margin;
	const float right = width - margin;
	const float labelWidth = fMorphingWidth;
	const bool morphing = std::strcmp(fSliderLabel->Text(), "Morphing:") == 0;
	fSliderLabel->MoveTo(left, button.top);
	fSliderLabel->ResizeTo(
	    morphing ? labelWidth : right - left, button.Height());
	const float sliderLeft = left + labelWidth + margin;
	fSlider->MoveTo(sliderLeft, button.top);
	fSlider->ResizeTo(
	    std::max(right - sliderLeft, 0.0f), fSlider->Bounds().Height());
	fProgress->MoveTo(left, button.top);
	fProgress->ResizeTo(right - left, fProgress->Bounds().Height());
	// A panel that follows both sides spans the window, as it would had
	// the window only grown; one that does not keeps its own width.
	const uint32 horizontal = _rule_(0xF, 0, 0xF, 0);
	for (int i = 0; i < 2; i++) {
		BView* panel = fPanels[i];
		if (panel != nullptr
		    && (panel->ResizingMode() & horizontal) == B_FOLLOW_LEFT_RIGHT)
			panel->ResizeTo(width, panel->Bounds().Height());
	}
}
