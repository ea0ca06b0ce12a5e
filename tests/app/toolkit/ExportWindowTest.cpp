/*
 * Drives the morph export dialog through the test driver as a user would, and reads the outcome
 * from its private fields, its alerts and the files it writes. OpenDialog() fills both slots and
 * asks for the dialog, ChooseFolder() and SetCount() prepare a run, and a click on Export starts
 * it. The dialog works outside the test's thread, so the tests wait until a window is idle or poll
 * with Eventually() before they read a result. The dialogs must be gone before the base fixture
 * closes the main window and deletes the preferences.
 */
#include "ExportWindow.h"

#include "../AlertLog.h"
#include "MainWinFixture.h"

#include <Button.h>
#include <ChosenFile.h>
#include <FilePanel.h>
#include <FindDirectory.h>
#include <Path.h>
#include <RadioButton.h>
#include <StatusBar.h>
#include <TestDriverControls.h>
#include <TestDriverPanels.h>
#include <TextControl.h>

#include <sys/stat.h>

// The dialog's controls, read with its window locked.
struct ExportWindowTester {
	explicit ExportWindowTester(ExportWindow* window) : w(window) {}

	// The getters of plain controls take no lock and hand over only the pointer. A caller that
	// reads a control's state locks the window itself, as the check of Points()->Value() below
	// does.
	BTextControl* Count() const { return w->fCount; }
	BRadioButton* Points() const { return w->fPoints; }
	BRadioButton* OtherPoints(int i) const { return w->fOtherPoints[i]; }
	BButton* Choose() const { return w->fChoose; }
	BButton* Export() const { return w->fExport; }
	BButton* Cancel() const { return w->fCancel; }
	BStatusBar* Progress() const { return w->fProgress; }
	// Null as long as the dialog holds no panel, which ChooseFolder() polls for. The dialog keeps
	// ownership of the panel.
	BFilePanel* FolderPanel() const
	{
		BAutolock lock(w);
		return w->fFolderPanel.get();
	}
	bool Running() const
	{
		BAutolock lock(w);
		return w->fRunning;
	}
	std::string CancelLabel() const
	{
		BAutolock lock(w);
		return w->fCancel->Label();
	}

	ExportWindow* w;
};

namespace {

class ExportWindowTest : public MainWinFixture {
protected:
	// Closes the dialogs a test left open and waits until each is gone; only then may the base
	// class take down the main window.
	void TearDown() override
	{
		for (BWindow* window : ExportWindows()) {
			// Made while the window still exists. Afterwards the pointer may dangle, so the
			// messenger turning invalid is what tells that the window went.
			const BMessenger messenger(window);
			messenger.SendMessage(B_QUIT_REQUESTED);
			EXPECT_TRUE(
			    vttest::Eventually([&] { return !messenger.IsValid(); }));
		}
		MainWinFixture::TearDown();
	}

	// The cast picks the export dialogs out of the application's shown windows. The pointers hold
	// only as long as their dialogs stay open, so callers ask anew instead of keeping the list.
	static std::vector<ExportWindow*> ExportWindows()
	{
		std::vector<ExportWindow*> found;
		for (BWindow* window : driver::ShownWindows()) {
			if (auto* dialog = dynamic_cast<ExportWindow*>(window))
				found.push_back(dialog);
		}
		return found;
	}

	// Both slots filled, the 3D window open, and the dialog asked for as
	// the 3D window's menu asks.
	ExportWindow* OpenDialog()
	{
		// Both slots come first: with either one empty the request ends in an alert, as
		// AMorphNeedsBothSets shows.
		Choose(1, "points.txt");
		Choose(2, "other.txt");
		Send(kMsgOpen3D);
		Send(kMsgExportMorph);
		ExportWindow* dialog = nullptr;
		// Send() waits for the main window only, so the appearance of the dialog itself has to be
		// polled for.
		EXPECT_TRUE(vttest::Eventually([&] {
			std::vector<ExportWindow*> shown = ExportWindows();
			// Takes the first dialog found, so an earlier one must be closed before this is called
			// again for a new one.
			dialog = shown.empty() ? nullptr : shown.front();
			return dialog != nullptr;
		}));
		if (dialog != nullptr) {
			EXPECT_TRUE(driver::WaitIdle(dialog));
		}
		return dialog;
	}

	// Clears the field before typing, so "" leaves it empty. A failed ASSERT here returns from
	// this helper alone; the calling test goes on.
	void SetCount(ExportWindowTester& tester, const char* count)
	{
		ASSERT_EQ(driver::ClearField(tester.Count()), B_OK);
		ASSERT_EQ(driver::TypeInto(tester.Count(), count, false), B_OK);
		ASSERT_TRUE(driver::WaitIdle(tester.w));
	}

	// The folder, chosen in the dialog's panel.
	void ChooseFolder(ExportWindowTester& tester, const fs::path& folder)
	{
		fs::create_directories(folder);
		ASSERT_EQ(driver::ClickControl(tester.Choose()), B_OK);
		// The null test stands first, so that PanelShowing() is asked only about a panel that
		// exists.
		ASSERT_TRUE(vttest::Eventually([&] {
			driver::WaitIdle(tester.w);
			return tester.FolderPanel() != nullptr
			       && driver::PanelShowing(tester.FolderPanel());
		}));
		ASSERT_EQ(
		    driver::ChooseFile(tester.FolderPanel(), folder.c_str()), B_OK);
		// A file panel reports its choice by message, so the folder is polled, under the dialog's
		// lock, until the choice has arrived.
		ASSERT_TRUE(vttest::Eventually([&] {
			driver::WaitIdle(tester.w);
			BAutolock lock(tester.w);
			return tester.w->Folder() == folder.string();
		}));
	}

	// Returns the trailing text, such as "4 of 4, done", and stores the filled part in fraction.
	// The leading text is dropped.
	std::string Shown(BStatusBar* bar, float* fraction)
	{
		std::string leading;
		std::string trailing;
		EXPECT_EQ(
		    driver::PeerProgress(bar, &leading, &trailing, fraction), B_OK);
		return trailing;
	}
};

} // namespace

TEST_F(ExportWindowTest, SavingAndExportingStartWhereFilesCanBeMade)
{
	// The open panel shows a folder no file can be made in (the samples
	// of an installed toolkit): the first save and the export start in the
	// user's home; a folder that takes files is kept.
	BPath home;
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &home), B_OK);
	fs::create_directories(fRoot / "samples");
	// Readable and enterable but not writable: the panel can show the folder, yet no file can be
	// made in it.
	fs::permissions(
	    fRoot / "samples", fs::perms::owner_read | fs::perms::owner_exec);
	fs::create_directories(fRoot / "mine");
	const struct {
		const char* name;
		fs::path shown;
		std::string start;
	} cases[] = {
	    {"a read-only folder", fRoot / "samples", home.Path()},
	    {"a folder that takes files", fRoot / "mine",
	        (fRoot / "mine").string()},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		{
			BAutolock lock(fWindow);
			g_FilePanel->SetPanelDirectory(c.shown.c_str());
		}
		ExportWindow* dialog = OpenDialog();
		ASSERT_NE(dialog, nullptr);
		{
			BAutolock lock(dialog);
			EXPECT_EQ(std::string(dialog->Folder()), c.start);
		}
		// Closed in each round, since a dialog still open would come forward again instead of a
		// new one picking its start folder.
		const BMessenger messenger(dialog);
		messenger.SendMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(vttest::Eventually([&] { return !messenger.IsValid(); }));
		// Here c.start is the user's home, so the save panel must open there too and not in the
		// read-only folder the open panel shows.
		if (c.shown == fRoot / "samples") {
			Send(kMsgSave);
			BFilePanel* save = MainWinTester(fWindow).SavePanel();
			ASSERT_NE(save, nullptr);
			entry_ref start;
			ASSERT_EQ(save->GetPanelDirectory(&start), B_OK);
			EXPECT_EQ(std::string(BPath(&start).Path()), c.start);
			save->Hide();
		}
	}
	// Write access comes back before TearDown() deletes the tree, as removing the entries of a
	// folder needs it.
	fs::permissions(fRoot / "samples", fs::perms::owner_all);
}

TEST_F(ExportWindowTest, AMorphNeedsBothSets)
{
	AlertLog alerts;
	Send(kMsgExportMorph);
	Choose(1, "points.txt");
	Send(kMsgOpen3D);
	Send(kMsgExportMorph);
	// Two equal alerts: the first request finds both slots empty, the second finds slot 1 filled
	// and slot 2 still empty.
	EXPECT_EQ(alerts.Seen(),
	    std::vector<std::string>(
	        2, "Vantrel Toolkit: A morph needs points in both objects!"));
	EXPECT_TRUE(ExportWindows().empty());
}

TEST_F(ExportWindowTest, WritesTheFramesWithProgressAndAsksBeforeReplacing)
{
	ExportWindow* dialog = OpenDialog();
	ASSERT_NE(dialog, nullptr);
	ExportWindowTester tester(dialog);
	// Asked again, the same dialog comes forward.
	Send(kMsgExportMorph);
	EXPECT_EQ(ExportWindows().size(), 1u);

	// Counts that are no whole number from 2 to 1000 start nothing.
	for (const char* bad : {"abc", "1", "1001", "4x", ""}) {
		// No digits, one below the range, one above it, a number with a letter after it, and an
		// empty field.
		SCOPED_TRACE(bad);
		AlertLog alerts;
		SetCount(tester, bad);
		ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
		ASSERT_TRUE(driver::WaitIdle(dialog));
		EXPECT_EQ(alerts.Seen(),
		    std::vector<std::string>{"Vantrel Toolkit: The number of frames "
		                             "must be a whole number from 2 to 1000."});
		EXPECT_FALSE(tester.Running());
	}

	// The folder, through its panel; text point files; four frames.
	const fs::path folder = fRoot / "frames";
	ChooseFolder(tester, folder);
	ASSERT_EQ(driver::ClickControl(tester.Points()), B_OK);
	// Spaces around the number are accepted, unlike the letter in "4x", and give the four frames
	// 0001 to 0004.
	SetCount(tester, " 4 ");
	ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
	float fraction = 0;
	// Running() is false before the export starts as well as after it, so the bar's final text is
	// what tells the end.
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(dialog);
		return Shown(tester.Progress(), &fraction) == "4 of 4, done";
	}));
	EXPECT_FLOAT_EQ(fraction, 1.0f);
	EXPECT_FALSE(tester.Running());
	EXPECT_EQ(tester.CancelLabel(), "Close");

	// First and last frames: slot 1's and slot 2's sets.
	const std::vector<std::string> names = {
	    "morph-0001.txt", "morph-0002.txt", "morph-0003.txt", "morph-0004.txt"};
	for (const std::string& name : names)
		EXPECT_TRUE(fs::exists(folder / name)) << name;
	MainWinTester main(fWindow);
	std::string first;
	std::string last;
	// The expected bytes come from the toolkit's own writer, so frames 1 and 4 must equal the sets
	// of slots 1 and 2 byte for byte.
	ASSERT_EQ(WriteTextPointData(main.Points(1), &first), B_OK);
	ASSERT_EQ(WriteTextPointData(main.Points(2), &last), B_OK);
	const std::vector<char> firstRead = Read(folder / names.front());
	const std::vector<char> lastRead = Read(folder / names.back());
	EXPECT_EQ(std::string(firstRead.begin(), firstRead.end()), first);
	EXPECT_EQ(std::string(lastRead.begin(), lastRead.end()), last);

	// Again into the same folder: the user is asked, "Cancel" keeps the
	// frames there, "Replace" writes them anew.
	fs::remove(folder / names[1]);
	// Frame 2 was removed as a marker while three other names still clash. After answer 0 it must
	// still be missing, after answer 1 it must be back; Cancel therefore has to be tried first.
	for (const int32 answer : {0, 1}) {
		SCOPED_TRACE(answer);
		ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
		std::string title;
		std::string text;
		ASSERT_EQ(driver::AnswerNextAlert(answer, &title, &text), B_OK);
		EXPECT_EQ(title, "Vantrel Toolkit");
		EXPECT_EQ(text,
		    "The folder already holds frames of these names. Replace them?");
		ASSERT_TRUE(vttest::Eventually([&] {
			driver::WaitIdle(dialog);
			return !tester.Running();
		}));
		ASSERT_TRUE(driver::WaitIdle(dialog));
		EXPECT_EQ(fs::exists(folder / names[1]), answer == 1);
	}

	// The formats other tools read: frames of their extensions, whose
	// first is slot 1's set in that format.
	const struct {
		// Index into the dialog's fOtherPoints: 0 for PLY, 1 for PCD, 2 for XYZ.
		int button;
		const char* first;
		cloud_write_format format;
	} others[] = {{0, "morph-0001.ply", kWritePlyBinary},
	    {1, "morph-0001.pcd", kWritePcdBinary},
	    {2, "morph-0001.xyz", kWriteXyz}};
	for (const auto& other : others) {
		SCOPED_TRACE(other.first);
		ASSERT_EQ(driver::ClickControl(tester.OtherPoints(other.button)), B_OK);
		ASSERT_TRUE(driver::WaitIdle(dialog));
		{
			// One choice of the column at a time.
			BAutolock lock(dialog);
			EXPECT_EQ(tester.Points()->Value(), B_CONTROL_OFF);
		}
		ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
		// The folder holds no frame of this extension yet, so no question about replacing comes
		// up, and the first frame's existence shows that this run did take place.
		ASSERT_TRUE(vttest::Eventually([&] {
			driver::WaitIdle(dialog);
			return !tester.Running() && fs::exists(folder / other.first);
		}));
		std::string expected;
		ASSERT_EQ(
		    WriteCloudData(main.Points(1), other.format, &expected), B_OK);
		const std::vector<char> read = Read(folder / other.first);
		EXPECT_EQ(std::string(read.begin(), read.end()), expected);
	}
}

TEST_F(ExportWindowTest, CancelStopsARunningExportAndClosingWaitsForIt)
{
	// Large sets, so that the export runs for a while.
	WritePoints("large1.txt", 200000);
	WritePoints("large2.txt", 150000);
	Choose(1, "large1.txt");
	Choose(2, "large2.txt");
	Send(kMsgOpen3D);
	Send(kMsgExportMorph);
	ExportWindow* dialog = nullptr;
	ASSERT_TRUE(vttest::Eventually([&] {
		std::vector<ExportWindow*> shown = ExportWindows();
		dialog = shown.empty() ? nullptr : shown.front();
		return dialog != nullptr;
	}));
	ExportWindowTester tester(dialog);
	ASSERT_TRUE(driver::WaitIdle(dialog));
	const fs::path folder = fRoot / "frames";
	ChooseFolder(tester, folder);
	ASSERT_EQ(driver::ClickControl(tester.Points()), B_OK);
	SetCount(tester, "1000");
	ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(dialog);
		return tester.Running();
	}));
	EXPECT_EQ(tester.CancelLabel(), "Cancel");
	ASSERT_EQ(driver::ClickControl(tester.Cancel()), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(dialog);
		return !tester.Running();
	}));
	float fraction = 0;
	// A cancelled run leaves the bar where it stopped, below full, and says so in its text.
	const std::string shown = Shown(tester.Progress(), &fraction);
	EXPECT_NE(shown.find(", cancelled"), std::string::npos) << shown;
	EXPECT_LT(fraction, 1.0f);
	EXPECT_EQ(tester.CancelLabel(), "Close");

	// Started again and closed while it runs: the window waits for the
	// frame being written and goes. (The frames of the first run are
	// cleared away, or the user would be asked about them.)
	for (const auto& entry : fs::directory_iterator(folder))
		fs::remove(entry.path());
	SetCount(tester, "999");
	ASSERT_EQ(driver::ClickControl(tester.Export()), B_OK);
	ASSERT_TRUE(vttest::Eventually([&] {
		driver::WaitIdle(dialog);
		return tester.Running();
	}));
	const BMessenger messenger(dialog);
	ASSERT_EQ(driver::UserClose(dialog), B_OK);
	EXPECT_TRUE(vttest::Eventually([&] { return !messenger.IsValid(); }));
	// With start position 0, rfind() can match only at the beginning of the name, so npos means
	// that the name does not start with ".morph".
	for (const auto& entry : fs::directory_iterator(folder))
		EXPECT_EQ(entry.path().filename().string().rfind(".morph", 0),
		    std::string::npos)
		    << "a half-written frame: " << entry.path();
}
