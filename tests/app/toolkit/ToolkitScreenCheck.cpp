// Runs the toolkit on a real X display and works it as a user would, for
// scripts/on-virtual-display:
//
//   ToolkitScreenCheck SAMPLES_FOLDER OUTPUT_FOLDER
//
// It loads the torus sample into slot 1, opens the 3D window, saves what
// the window shows and compares it with the sample, loads a picture into
// slot 2, gives it a height picture through its panel and drags the
// panel's amplitude slider, drags the morph slider, looks at the about
// box, moves the main
// window, quits, starts again and finds the window where it was left. The
// main window, the 3D window and the about box are kept as screenshots in
// OUTPUT_FOLDER. Each step is reported on standard output; the first that
// fails ends the program with status 1.
#include "ExportWindow.h"
#include "Mainwin.h"
#include "RunningToolkit.h"
#include "VTIO_ConfigView.h"

#include <AppDefs.h>
#include <Autolock.h>
#include <Button.h>
#include <ChosenFile.h>
#include <FilePanel.h>
#include <Messenger.h>
#include <RadioButton.h>
#include <Slider.h>
#include <StatusBar.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <TestDriverMenus.h>
#include <TestDriverPanels.h>
#include <TextControl.h>
#include <VTPoints.h>
#include <ViewWindow.h>
#include <Window.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace driver = BPrivate::TestDriver;

// The main window's private state, as the check needs it.
struct MainWinTester {
	// The check runs outside the window's own thread, so the field is read under the window's
	// lock. The panel stays owned by the window, and the plain pointer returned is used after the
	// lock is released.
	static BFilePanel* SavePanel(MainWin* w)
	{
		BAutolock lock(w);
		return w->fSavePanel.get();
	}
	static BSlider* Slider(MainWin* w)
	{
		BAutolock lock(w);
		return w->fSlider;
	}
	// Slots count from 1 as in the menus, the array from 0: slot 2 reads fPanels[1]. There is no
	// range check, so 0 must not be passed.
	static BView* Panel(MainWin* w, int slot)
	{
		BAutolock lock(w);
		return w->fPanels[slot - 1];
	}
	// An empty slot answers 0, so a load that put nothing there shows up as a wrong count rather
	// than as a null to handle.
	static uint32 Count(MainWin* w, int slot)
	{
		BAutolock lock(w);
		return w->fPoints[slot - 1] != nullptr
		           ? w->fPoints[slot - 1]->CountPoints()
		           : 0;
	}
};

// The export dialog's controls that the check works.
struct ExportWindowTester {
	// These four read their pointers without the lock; main() calls them after the dialog has been
	// found and has gone idle. The accessors below, whose values change while the dialog works,
	// take it.
	static BTextControl* Count(ExportWindow* w) { return w->fCount; }
	static BButton* Choose(ExportWindow* w) { return w->fChoose; }
	static BButton* Export(ExportWindow* w) { return w->fExport; }
	static BStatusBar* Progress(ExportWindow* w) { return w->fProgress; }
	static BFilePanel* FolderPanel(ExportWindow* w)
	{
		BAutolock lock(w);
		return w->fFolderPanel.get();
	}
	static std::string Folder(ExportWindow* w)
	{
		BAutolock lock(w);
		return w->Folder();
	}
	static bool Running(ExportWindow* w)
	{
		BAutolock lock(w);
		return w->fRunning;
	}
};

// The image panel's controls that the check works.
struct VTIO_ConfigViewTester {
	static BButton* NewHeight(VTIO_ConfigView* panel)
	{
		return panel->fNewHeight;
	}
	static BSlider* Amplitude(VTIO_ConfigView* panel)
	{
		return panel->fAmplitude;
	}
};

namespace {

// Answers 1 so that main() can report and leave in one statement. The flush puts the line out at
// once, even if shutting the toolkit down afterwards hangs or crashes.
int Fail(const std::string& what)
{
	std::printf("FAILED: %s\n", what.c_str());
	std::fflush(stdout);
	return 1;
}

void Step(const std::string& what)
{
	std::printf("ok: %s\n", what.c_str());
	std::fflush(stdout);
}

// The coordinates of a text point file's points, as written.
std::vector<std::string> Coordinates(const fs::path& path)
{
	// A file that cannot be opened yields an empty list, not an error.
	std::ifstream in(path);
	std::vector<std::string> points;
	std::string line;
	while (std::getline(in, line)) {
		// With position 0, rfind can match just at the start of the line, which makes this a
		// prefix test. Lines of other kinds are skipped.
		if (line.rfind("#P", 0) != 0)
			continue;
		std::istringstream fields(line.substr(2));
		std::string x, y, z;
		// The fields stay text, so comparing two files compares digits: "1.0" and "1.00" would
		// differ. Whatever follows the third field on the line is ignored.
		fields >> x >> y >> z;
		points.push_back(x + " " + y + " " + z);
	}
	return points;
}

// The running toolkit, and its windows as the check knows them.
class Toolkit : public RunningToolkit {
public:
	// The cast holds because the main window is the first one the application has. The 3D window
	// is the second, so View() means something once CountWindows() has reached 2.
	MainWin* Main() { return static_cast<MainWin*>(Window(0)); }
	BWindow* View() { return Window(1); }
};

// Captures the whole display with ImageMagick's import. A missing tool is no failure of the
// toolkit: it is noted, and the caller goes on.
bool Screenshot(const fs::path& file)
{
	const std::string command = "import -window root '" + file.string() + "'";
	if (std::system(command.c_str()) == 0)
		return true;
	std::printf("note: no screenshot %s\n", file.filename().c_str());
	return false;
}

// Finds the dialog by its type among the windows on show, and answers null when there is none.
// main() polls it both for the dialog to appear and for it to be gone.
ExportWindow* FindExportWindow()
{
	for (BWindow* window : driver::ShownWindows()) {
		if (auto* dialog = dynamic_cast<ExportWindow*>(window))
			return dialog;
	}
	return nullptr;
}

// Presses and releases, then polls until the pop-up's items can be read, so that a PickPopUpItem()
// right after it finds the menu open. The items themselves are not looked at.
bool RightClick(BView* view, BPoint where)
{
	std::vector<driver::ShownMenuItem> items;
	return driver::MouseDown(view, where, B_SECONDARY_MOUSE_BUTTON) == B_OK
	       && driver::MouseUp(view, where) == B_OK && vttest::Eventually([&] {
		          return driver::GetShownPopUpItems("", &items) == B_OK;
	          });
}

// The steps are chained so that the first failure stops the rest: the file is chosen once the
// shared open panel is up, and the final wait lets the window finish its work before the caller
// counts points.
bool Load(MainWin* main, const char* item, const fs::path& file)
{
	return driver::PickMenuItem(main, item) == B_OK && vttest::Eventually([] {
		return driver::PanelShowing(g_FilePanel);
	}) && driver::ChooseFile(g_FilePanel, file.c_str()) == B_OK
	       && driver::WaitIdle(main);
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3)
		return Fail("usage: ToolkitScreenCheck SAMPLES_FOLDER OUTPUT_FOLDER");
	const fs::path samples = fs::absolute(argv[1]);
	const fs::path output = fs::absolute(argv[2]);
	// mkdtemp writes the folder's real name over the six X's, so this has to be a writable array
	// and not a pointer to a literal.
	char pattern[] = "/tmp/vtl-toolkit-check-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return Fail("no folder for the settings");
	const fs::path home = pattern;
	for (const char* folder : {"config", "data", "run"})
		fs::create_directories(home / folder);
	// The XDG rules ask that the runtime folder be accessible to its owner alone.
	fs::permissions(home / "run", fs::perms::owner_all);
	// Set before either toolkit starts, and left alone between the two runs: the second start
	// finds the window's place because it reads the settings the first one wrote here.
	setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
	setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
	setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);

	// Declared outside both blocks because it carries the window's place from the first run to the
	// second. Each block's end destroys its Toolkit before the next is made.
	BPoint leftAt;
	{
		Toolkit toolkit;
		if (!toolkit.Start())
			return Fail("the main window did not show");
		MainWin* main = toolkit.Main();
		Step("the main window shows");

		if (!Load(main, "File/Load Object", samples / "torus.txt")
		    || MainWinTester::Count(main, 1) != 60000)
			return Fail("the torus did not load into slot 1");
		Step("the torus is in slot 1");

		// The order matters: View() asks for the second window, so the count has to reach 2 first.
		if (driver::PickMenuItem(main, "View/Open 3D Window") != B_OK
		    || !vttest::Eventually([&] { return toolkit.CountWindows() == 2; })
		    || !driver::WaitIdle(toolkit.View()))
			return Fail("the 3D window did not open");
		Step("the 3D window is open");

		if (driver::PickMenuItem(main, "File/Save result") != B_OK
		    || !vttest::Eventually([&] {
			       return driver::PanelShowing(MainWinTester::SavePanel(main));
		       })
		    || driver::ChooseSaveName(
		           MainWinTester::SavePanel(main), home.c_str(), "result.txt")
		           != B_OK
		    || !driver::WaitIdle(main))
			return Fail("the save panel did not save");
		if (Coordinates(home / "result.txt")
		    != Coordinates(samples / "torus.txt"))
			return Fail("the saved points are not the torus's");
		Step("the saved file holds the torus's 60000 points");

		// The picture's number of points is not pinned down here; a filled slot is enough.
		if (!Load(main, "File/Load Object n°2", samples / "sunset.ppm")
		    || MainWinTester::Count(main, 2) == 0)
			return Fail("the picture did not load into slot 2");
		Step("the picture is in slot 2");

		// Null when the slot has no panel as well as when its panel is of another type, so the one
		// test below covers both.
		VTIO_ConfigView* panel
		    = dynamic_cast<VTIO_ConfigView*>(MainWinTester::Panel(main, 2));
		if (panel == nullptr)
			return Fail("the picture's slot shows no image panel");
		if (driver::ClickControl(VTIO_ConfigViewTester::NewHeight(panel))
		        != B_OK
		    || !vttest::Eventually(
		        [] { return driver::PanelShowing(g_FilePanel); })
		    || driver::ChooseFile(g_FilePanel, (samples / "dome.ppm").c_str())
		           != B_OK
		    || !driver::WaitIdle(main))
			return Fail("the height picture did not load");
		// The drag passes 800 and ends at 600. The slider counts in thousandths, hence the 0.6
		// reported below.
		if (driver::DragSlider(
		        VTIO_ConfigViewTester::Amplitude(panel), {800, 600})
		        != B_OK
		    || !driver::WaitIdle(main))
			return Fail("the amplitude slider did not move");
		Step("the picture has a height picture, at amplitude 0.6");
		const std::string desktop = "import -window root '"
		                            + (output / "toolkit-desktop.png").string()
		                            + "'";
		if (std::system(desktop.c_str()) != 0)
			std::printf("note: no screenshot of the whole display\n");

		// The main window is waited for first, since it is the one that takes the slider's
		// changes; only then is it worth waiting for the 3D window they affect.
		if (driver::DragSlider(MainWinTester::Slider(main), {100, 300, 450})
		        != B_OK
		    || !driver::WaitIdle(main) || !driver::WaitIdle(toolkit.View()))
			return Fail("the slider did not move");
		// snooze counts microseconds: 0.3 seconds for the picture to settle before it is grabbed.
		snooze(300000);
		if (driver::GrabWindow(main, (output / "toolkit-main.png").c_str())
		        != B_OK
		    || driver::GrabWindow(
		           toolkit.View(), (output / "toolkit-3d.png").c_str())
		           != B_OK)
			return Fail("the windows could not be grabbed");
		Step("the morph is shown at 450 of 1000");

		// The view that shows the cloud is the 3D window's first child. It is fetched under the
		// lock, as the window's thread may be at work on its views.
		BView* picture = nullptr;
		{
			BAutolock lock(toolkit.View());
			picture = toolkit.View()->ChildAt(0);
		}
		if (picture == nullptr
		    || driver::Wheel(picture, BPoint(100, 100), 4) != B_OK
		    || !driver::WaitIdle(toolkit.View()))
			return Fail("the wheel did not zoom");
		snooze(300000);
		if (driver::GrabWindow(
		        toolkit.View(), (output / "toolkit-3d-zoomed.png").c_str())
		    != B_OK)
			return Fail("the zoomed picture could not be grabbed");
		Step("the cloud is zoomed in by four notches");

		if (!RightClick(picture, BPoint(60, 60)))
			return Fail("the right button opened no menu");
		snooze(200000);
		Screenshot(output / "toolkit-context-menu.png");
		if (driver::PickPopUpItem("Export Morph…") != B_OK)
			return Fail("the menu had no Export Morph…");
		// The poll's lambda assigns the pointer it finds, and the wait after it is reached just
		// when that is not null.
		ExportWindow* dialog = nullptr;
		if (!vttest::Eventually(
		        [&] { return (dialog = FindExportWindow()) != nullptr; })
		    || !driver::WaitIdle(dialog))
			return Fail("the export dialog did not open");
		Step("the 3D window's menu opened the export dialog");

		const fs::path frames = home / "frames";
		fs::create_directories(frames);
		// Accepting the folder in the panel does not mean the dialog has taken it yet, so its
		// folder is polled until it equals the one chosen.
		if (driver::ClickControl(ExportWindowTester::Choose(dialog)) != B_OK
		    || !vttest::Eventually([&] {
			       return driver::PanelShowing(
			           ExportWindowTester::FolderPanel(dialog));
		       })
		    || driver::ChooseFile(
		           ExportWindowTester::FolderPanel(dialog), frames.c_str())
		           != B_OK
		    || !vttest::Eventually([&] {
			       return ExportWindowTester::Folder(dialog) == frames.string();
		       }))
			return Fail("the export dialog took no folder");
		// Cleared first, so that the count becomes 120 whatever the field held before.
		if (driver::ClearField(ExportWindowTester::Count(dialog)) != B_OK
		    || driver::TypeInto(ExportWindowTester::Count(dialog), "120", false)
		           != B_OK
		    || driver::ClickControl(ExportWindowTester::Export(dialog)) != B_OK)
			return Fail("the export did not start");
		std::string leading;
		std::string trailing;
		float fraction = 0;
		// Waits for the bar to pass a tenth, which shows that it moves during the export and gives
		// the screenshot a bar partly filled. The two texts are fetched but not compared.
		if (!vttest::Eventually([&] {
			    return driver::PeerProgress(
			               ExportWindowTester::Progress(dialog), &leading,
			               &trailing, &fraction)
			               == B_OK
			           && fraction > 0.1f;
		    }))
			return Fail("the progress bar did not move");
		Screenshot(output / "toolkit-export.png");
		// The dialog gets to work through its messages before its running flag is read. The limit
		// of 120 seconds is for the whole export.
		if (!vttest::Eventually(
		        [&] {
			        driver::WaitIdle(dialog);
			        return !ExportWindowTester::Running(dialog);
		        },
		        std::chrono::seconds(120)))
			return Fail("the export did not end");
		// Each comparison adds 1 or 0. The total together with the first and last names shows that
		// the numbering runs from 0001 to 0120.
		int pictures = 0;
		for (const auto& entry : fs::directory_iterator(frames))
			pictures += entry.path().extension() == ".png";
		if (pictures != 120 || !fs::exists(frames / "morph-0001.png")
		    || !fs::exists(frames / "morph-0120.png"))
			return Fail("the export wrote " + std::to_string(pictures)
			            + " pictures, not 120");
		// Copied out because the frames go with the temporary folder at the end. Without
		// overwrite_existing, a second run into the same output folder would throw here.
		fs::copy_file(frames / "morph-0060.png",
		    output / "toolkit-frame-0060.png",
		    fs::copy_options::overwrite_existing);
		// Looks for the dialog afresh instead of asking the old pointer, since a window that has
		// closed deletes itself.
		if (driver::UserClose(dialog) != B_OK || !vttest::Eventually([] {
			    return FindExportWindow() == nullptr;
		    }))
			return Fail("the export dialog did not close");
		Step("the export wrote 120 pictures of the morph");

		if (driver::PickMenuItem(main, "File/About Vantrel ToolKit") != B_OK)
			return Fail("no about box");
		driver::AlertView about;
		if (driver::ReadNextAlert(&about) != B_OK)
			return Fail("the about box did not show");
		// Taken between reading the alert and answering it, while the box is still up.
		const std::string shot = "import -window root '"
		                         + (output / "toolkit-about.png").string()
		                         + "'";
		if (std::system(shot.c_str()) != 0)
			std::printf("note: no screenshot of the about box\n");
		if (driver::AnswerNextAlert(1) != B_OK)
			return Fail("the about box did not take OK");
		Step("the about box showed and took OK");

		leftAt = BPoint(230, 170);
		if (driver::UserMove(main, leftAt) != B_OK || !driver::WaitIdle(main))
			return Fail("the main window did not move");
		// The place is read back, because a window manager may put the window somewhere other than
		// asked. The second run is compared with where it really was.
		leftAt = main->Frame().LeftTop();
		if (driver::PickMenuItem(main, "File/Quit") != B_OK || !toolkit.Ended())
			return Fail("the toolkit did not quit");
		Step("the toolkit quit");
	}

	{
		Toolkit toolkit;
		if (!toolkit.Start())
			return Fail("the main window did not show again");
		const BPoint at = toolkit.Main()->Frame().LeftTop();
		if (at != leftAt)
			return Fail("the main window came back elsewhere");
		Step("the main window came back where it was left");
		if (driver::PickMenuItem(toolkit.Main(), "File/Quit") != B_OK
		    || !toolkit.Ended())
			return Fail("the toolkit did not quit again");
	}
	// Reached when every step has passed; a run that failed leaves its settings and frames in
	// place.
	fs::remove_all(home);
	std::printf("passed\n");
	return 0;
}
