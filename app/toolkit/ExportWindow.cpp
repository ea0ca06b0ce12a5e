/*
 * Runs a dialog that writes the in-between frames of a morph to a folder. The constructor lays the
 * controls out from top to bottom by their preferred sizes, and from then on everything happens in
 * the window's message loop. A start request checks the frame count and the folder, asks before
 * replacing files, then hands the work to the exporter; that reports back by messages, which move
 * the progress bar and finally unlock the controls. fRunning, changed together with the controls'
 * state, decides what the start and cancel messages do, and must stay true until the exporter has
 * been waited for.
 */
#include "ExportWindow.h"

#include <Alerts.h>

#include <Alert.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <RadioButton.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

namespace {

const char* const s_title = "Export Morph";
const char* const s_alertTitle = "Vantrel Toolkit";
const char* const s_defaultCount = "60";
const float s_width = 380.0f;
const float s_margin = 10.0f;

// Follows symbolic links, so a link to a folder counts as one. Null, an empty path and anything
// stat() can't reach all give false.
bool IsFolder(const char* path)
{
	struct stat st;
	return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

void Alert(const char* text)
{
	ShowFailureAlert(s_alertTitle, text);
}

std::string Written(int32 frames, int32 count)
{
	return std::to_string(frames) + " of " + std::to_string(count);
}

} // namespace

ExportWindow::ExportWindow(const VTPoints& from, const VTPoints& to,
    const ViewPicture& view, const char* folder, const double* shift)
    : BWindow(BRect(120, 120, 120 + s_width, 300), s_title, B_TITLED_WINDOW,
        B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS),
      fExporter(new MorphExporter(from, to, view, shift)), fRunning(false)
{
	// The height of 300 passed to BWindow is provisional: the view follows all sides, so it
	// shrinks or grows with the window when ResizeTo() below sets the real height.
	BView* background = new BView(Bounds(), nullptr, B_FOLLOW_ALL_SIDES, 0);
	background->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	AddChild(background);
	const float right = s_width - s_margin;

	fCount = new BTextControl(BRect(s_margin, s_margin, 200, s_margin + 20),
	    nullptr, "Frames:", s_defaultCount, nullptr);
	background->AddChild(fCount);
	fCount->ResizeToPreferred();
	fCount->ResizeTo(200 - s_margin, fCount->Bounds().Height());
	float y = fCount->Frame().bottom + 8;

	// The radio buttons share one parent view, which is what makes them exclude each other; moving
	// one into another view would allow two formats to be on at once. Each row starts below the
	// real bottom of the one before, so a larger font pushes the rest down.
	fPictures = new BRadioButton(BRect(s_margin, y, right, y + 16), nullptr,
	    "PNG pictures of the view", nullptr);
	background->AddChild(fPictures);
	fPictures->ResizeToPreferred();
	y = fPictures->Frame().bottom + 4;
	fPoints = new BRadioButton(BRect(s_margin, y, right, y + 16), nullptr,
	    "Text point files", nullptr);
	background->AddChild(fPoints);
	fPoints->ResizeToPreferred();
	y = fPoints->Frame().bottom + 4;
	// The point files other tools read.
	const char* const others[] = {"PLY point clouds (.ply)",
	    "PCD point clouds (.pcd)", "XYZ point clouds (.xyz)"};
	// The order of these labels must match otherKinds in _Start(), which turns the index of the
	// button that is on into a file format.
	for (int i = 0; i < 3; i++) {
		fOtherPoints[i] = new BRadioButton(
		    BRect(s_margin, y, right, y + 16), nullptr, others[i], nullptr);
		background->AddChild(fOtherPoints[i]);
		fOtherPoints[i]->ResizeToPreferred();
		y = fOtherPoints[i]->Frame().bottom + 4;
	}
	fPictures->SetValue(B_CONTROL_ON);
	y += 6;

	fChoose = new BButton(BRect(0, y, 0, y), nullptr, "Choose Folder…",
	    new BMessage(kMsgExportChooseFolder));
	background->AddChild(fChoose);
	fChoose->ResizeToPreferred();
	fChoose->MoveTo(right - fChoose->Bounds().Width(), y);
	// The text gets whatever width the button leaves. That width must be final before _SetFolder()
	// runs, since the path is shortened to fit it.
	fFolderText = new BStringView(
	    BRect(s_margin, y, fChoose->Frame().left - 8, y + 16), nullptr, "");
	background->AddChild(fFolderText);
	float textWidth;
	float textHeight;
	fFolderText->GetPreferredSize(&textWidth, &textHeight);
	fFolderText->ResizeTo(fFolderText->Bounds().Width(), textHeight);
	fFolderText->MoveTo(
	    s_margin, y + (fChoose->Bounds().Height() - textHeight) / 2.0f);
	y = fChoose->Frame().bottom + 10;

	fProgress = new BStatusBar(
	    BRect(s_margin, y, right, y + 30), nullptr, "Frames written:", nullptr);
	background->AddChild(fProgress);
	float barWidth;
	float barHeight;
	fProgress->GetPreferredSize(&barWidth, &barHeight);
	fProgress->ResizeTo(right - s_margin, barHeight);
	y = fProgress->Frame().bottom + 12;

	fExport = new BButton(
	    BRect(0, y, 0, y), nullptr, "Export", new BMessage(kMsgExportStart));
	fCancel = new BButton(
	    BRect(0, y, 0, y), nullptr, "Close", new BMessage(kMsgExportCancel));
	background->AddChild(fExport);
	background->AddChild(fCancel);
	fExport->ResizeToPreferred();
	fCancel->ResizeToPreferred();
	// Both buttons as wide as the wider label needs ("Cancel" or "Close").
	const float buttonWidth = std::max(
	    {fExport->Bounds().Width(), fCancel->Bounds().Width(), 80.0f});
	fExport->ResizeTo(buttonWidth, fExport->Bounds().Height());
	fCancel->ResizeTo(buttonWidth, fCancel->Bounds().Height());
	// Placed from the right edge inwards: with right at 370 and buttons 80 wide, "Export" starts
	// at 290 and the other button at 290 - 10 - 80 = 200.
	fExport->MoveTo(right - buttonWidth, y);
	fCancel->MoveTo(fExport->Frame().left - 10 - buttonWidth, y);
	SetDefaultButton(fExport);

	ResizeTo(s_width, fExport->Frame().bottom + s_margin);

	BPath home;
	find_directory(B_USER_DIRECTORY, &home);
	// If the home folder can't be found either, Path() is null and fFolder becomes empty; _Start()
	// then refuses to export until a folder is chosen.
	_SetFolder(IsFolder(folder) ? folder : home.Path());
	fProgress->SetMaxValue(1.0f);
	fProgress->SetTo(0.0f, nullptr, "");
	fCount->MakeFocus(true);
	// Comes last because Show() starts the message loop: from here on the window's own thread may
	// handle messages, so every control and fFolder must be ready.
	Show();
}

ExportWindow::~ExportWindow()
{
	// The exporter's thread ends before the window it reports to goes.
	fExporter.reset();
}

bool ExportWindow::QuitRequested()
{
	if (fRunning) {
		// Cancel() has to come before Wait(), or closing the window would block until the
		// remaining frames were written.
		fExporter->Cancel();
		fExporter->Wait();
		fRunning = false;
	}
	return true;
}

void ExportWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgExportStart:
		if (!fRunning)
			_Start();
		break;
	case kMsgExportCancel:
		// Only asks the exporter to stop. The controls stay locked until kMsgExportDone arrives
		// and _Finished() has waited for the thread.
		if (fRunning)
			fExporter->Cancel();
		else
			PostMessage(B_QUIT_REQUESTED);
		break;
	case kMsgExportChooseFolder: {
		// The panel is made at the first request and kept for later ones, so its directory is set
		// again each time to follow fFolder.
		if (fFolderPanel == nullptr) {
			BMessenger self(this);
			BMessage chosen(kMsgExportFolderChosen);
			fFolderPanel = std::make_unique<BFilePanel>(
			    B_OPEN_PANEL, &self, nullptr, B_DIRECTORY_NODE, false, &chosen);
		}
		fFolderPanel->SetPanelDirectory(fFolder.c_str());
		fFolderPanel->Show();
		break;
	}
	case kMsgExportFolderChosen: {
		entry_ref ref;
		if (message->FindRef("refs", &ref) == B_OK) {
			BPath path(&ref);
			// A choice that is no longer a folder is dropped and the earlier one stays.
			if (path.InitCheck() == B_OK && IsFolder(path.Path()))
				_SetFolder(path.Path());
		}
		break;
	}
	case kMsgExportFrame: {
		int32 frame = 0;
		int32 count = 1;
		message->FindInt32("frame", &frame);
		message->FindInt32("count", &count);
		fProgress->SetMaxValue(float(count));
		fProgress->SetTo(float(frame), nullptr, Written(frame, count).c_str());
		break;
	}
	case kMsgExportDone:
		_Finished(message);
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

int32 ExportWindow::_ReadCount() const
{
	const char* text = fCount->Text();
	// The cast matters for UTF-8 input: a plain char may be negative there, which isspace() and
	// isdigit() don't accept.
	while (std::isspace((unsigned char)*text))
		text++;
	int32 value = 0;
	int digits = 0;
	for (; std::isdigit((unsigned char)*text); text++, digits++) {
		value = value * 10 + (*text - '0');
		// Checked after every digit, so a long row of digits ends the loop well before value could
		// overflow. For "60" value goes 6, then 6 * 10 + 0 = 60.
		if (value > g_MaxExportFrames)
			return 0;
	}
	while (std::isspace((unsigned char)*text))
		text++;
	// Only spaces may follow the digits: " 60 " gives 60, while "60x", "6 0", "-5" and an empty
	// field give 0.
	if (digits == 0 || *text != '\0' || value < g_MinExportFrames)
		return 0;
	return value;
}

void ExportWindow::_Start()
{
	const int32 count = _ReadCount();
	if (count == 0) {
		Alert("The number of frames must be a whole number from 2 to 1000.");
		return;
	}
	if (!IsFolder(fFolder.c_str())) {
		Alert("The folder for the frames is not there any more.");
		return;
	}
	// Pictures are the fallback; at most one of the other buttons is on, so the loop below changes
	// the kind at most once.
	export_kind kind
	    = fPoints->Value() == B_CONTROL_ON ? EXPORT_POINTS : EXPORT_PICTURES;
	const export_kind otherKinds[] = {EXPORT_PLY, EXPORT_PCD, EXPORT_XYZ};
	for (int i = 0; i < 3; i++) {
		if (fOtherPoints[i]->Value() == B_CONTROL_ON)
			kind = otherKinds[i];
	}
	// Frames of an earlier export are replaced only when the user agrees.
	bool taken = false;
	for (int32 i = 0; i < count && !taken; i++) {
		struct stat st;
		const std::string path
		    = fFolder + "/" + MorphExporter::FrameName(i, count, kind);
		// lstat() doesn't follow links, so even a link that points nowhere counts as a name
		// already in use. The loop ends at the first hit.
		taken = lstat(path.c_str(), &st) == 0;
	}
	if (taken) {
		BAlert* alert = new BAlert(s_alertTitle,
		    "The folder already holds frames of these names. Replace them?",
		    "Cancel", "Replace", nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT);
		// Button 1 is "Replace"; any other answer, including closing the alert with no choice,
		// leaves the files alone.
		if (alert->Go() != 1)
			return;
	}
	const status_t status
	    = fExporter->Start(count, kind, fFolder.c_str(), BMessenger(this));
	if (status != B_OK) {
		Alert("Unable to start the export.");
		return;
	}
	// Messages the new export sends meanwhile wait in this window's queue until _Start() returns,
	// so resetting the bar here can't overwrite later progress, and even a very quick end is
	// handled after fRunning is set.
	fProgress->SetMaxValue(float(count));
	fProgress->SetTo(0.0f, nullptr, Written(0, count).c_str());
	_SetRunning(true);
}

void ExportWindow::_Finished(BMessage* message)
{
	int32 status = B_OK;
	int32 frames = 0;
	const char* path = nullptr;
	message->FindInt32("status", &status);
	message->FindInt32("frame", &frames);
	message->FindString("path", &path);
	// The done message may arrive while the thread is still ending; waiting here lets the controls
	// unlock only once it is gone.
	fExporter->Wait();
	_SetRunning(false);
	// The bar's maximum, set in _Start(), serves as the record of how many frames were asked for.
	const int32 count = int32(fProgress->MaxValue());
	std::string text = Written(frames, count);
	if (status == B_OK)
		text += ", done";
	else if (status == B_CANCELED)
		text += ", cancelled";
	fProgress->SetTo(float(frames), nullptr, text.c_str());
	if (status != B_OK && status != B_CANCELED) {
		char alertText[1024];
		std::snprintf(alertText, sizeof(alertText), "Unable to write %s: %s",
		    path != nullptr ? path : "a frame", StatusText(status));
		Alert(alertText);
	}
}

void ExportWindow::_SetFolder(const char* folder)
{
	fFolder = folder != nullptr ? folder : "";
	// A long path keeps its end, where the folder's own name is: as many
	// of its last characters as fit after an ellipsis.
	const float room = fFolderText->Bounds().Width();
	// Measures by putting the text into the label itself, so the label shows the last attempt
	// afterwards and needs the final SetText() below.
	auto fits = [this, room](const std::string& text) {
		float width = 0;
		float height = 0;
		fFolderText->SetText(text.c_str());
		fFolderText->GetPreferredSize(&width, &height);
		return width <= room;
	};
	// The last `count` bytes, less those of a character cut in two.
	auto tail = [this](size_t count) {
		size_t start = fFolder.size() - count;
		// UTF-8 continuation bytes have 10 as their top bits. If the cut falls inside "é" (C3 A9),
		// start is at A9, A9 & C0 is 80, and the byte is skipped.
		while (start < fFolder.size() && (uint8(fFolder[start]) & 0xC0) == 0x80)
			start++;
		return "Folder: …" + fFolder.substr(start);
	};
	std::string text = "Folder: " + fFolder;
	if (!fits(text)) {
		size_t shortest = 0;
		size_t longest = fFolder.size();
		while (shortest < longest) {
			// Binary search for the largest count that fits. Rounding up is needed to end it: with
			// shortest 5 and longest 6, rounding down would try 5 again and again. If nothing
			// fits, shortest stays 0 and only the ellipsis is shown.
			const size_t middle = (shortest + longest + 1) / 2;
			if (fits(tail(middle)))
				shortest = middle;
			else
				longest = middle - 1;
		}
		text = tail(shortest);
	}
	fFolderText->SetText(text.c_str());
}

void ExportWindow::_SetRunning(bool running)
{
	fRunning = running;
	fCount->SetEnabled(!running);
	fPictures->SetEnabled(!running);
	fPoints->SetEnabled(!running);
	for (BRadioButton* other : fOtherPoints)
		other->SetEnabled(!running);
	fChoose->SetEnabled(!running);
	fExport->SetEnabled(!running);
	// This button is never disabled, as it is the way to stop an export; its label follows the
	// same flag that MessageReceived() tests.
	fCancel->SetLabel(running ? "Cancel" : "Close");
}
