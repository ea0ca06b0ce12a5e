/*
 * Drives a real main window through messages and the platform's test driver, then checks its
 * slots, panels, controls and alerts. The MainWinTest fixture gives each test a new temporary
 * folder of sample files, a Preferences object and a window. Its Choose() and Send() post a
 * message and wait until the window is idle, so that the checks after them see the outcome.
 * MainWinTester reaches the window's private fields, and Close() uses it to collect what the
 * window leaves behind and to free that once the window has gone.
 */
#include "Mainwin.h"

#include "AlertLog.h"
#include "../platform/TestThreads.h"
#include "Preferences.h"
#include "QuorbelCommander.h"
#include "VTImageObject.h"
#include "VTTO_ConfigView.h"
#include "VTTextObject.h"
#include "ViewWindow.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Autolock.h>
#include <Button.h>
#include <Entry.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <Slider.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverControls.h>
#include <TestDriverMenus.h>
#include <TestDriverPanels.h>
#include <VTObject.h>
#include <VTPoints.h>

#include <image.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace driver = BPrivate::TestDriver;

// Reads the main window's private state with the window locked.
struct MainWinTester {
	explicit MainWinTester(MainWin* window) : w(window) {}

	// Slots count from 1, as in the messages, and the window's arrays from 0: slot 2 reads
	// fObjects[1].
	VTObject* Object(int slot) const
	{
		BAutolock lock(w);
		return w->fObjects[slot - 1];
	}
	BView* Panel(int slot) const
	{
		BAutolock lock(w);
		return w->fPanels[slot - 1];
	}
	BRect PanelFrame(int slot) const
	{
		BAutolock lock(w);
		return w->fPanels[slot - 1]->Frame();
	}
	// A negative id means that the slot's object came from no add-on; Leftovers::Free() relies on
	// this.
	image_id Image(int slot) const
	{
		BAutolock lock(w);
		return w->fImages[slot - 1];
	}
	// A slot without a set counts as 0, so an empty slot and an empty set look alike here.
	uint32 Count(int slot) const
	{
		BAutolock lock(w);
		return w->fPoints[slot - 1] != nullptr
		           ? w->fPoints[slot - 1]->CountPoints()
		           : 0;
	}
	std::string Label() const
	{
		BAutolock lock(w);
		return w->fSliderLabel->Text();
	}
	float LabelWidth() const
	{
		BAutolock lock(w);
		return w->fSliderLabel->Bounds().Width();
	}
	bool SliderHidden() const
	{
		BAutolock lock(w);
		return w->fSlider->IsHidden();
	}
	float FirstPanelTop() const { return w->fFirstPanelTop; }
	bool UpdateEnabled() const
	{
		BAutolock lock(w);
		return w->fUpdateButton->IsEnabled();
	}
	ViewWindow* View() const
	{
		BAutolock lock(w);
		return w->fViewWindow;
	}

	// What the window leaves to the end of the process, taken so that a
	// test can free it once the window is gone: objects after their panels,
	// add-on images after their objects.
	struct Leftovers {
		VTObject* objects[2];
		VTPoints* points[2];
		image_id images[2];
		QuorbelCommander* documentation;

		// The code of an add-on's object, its destructor included, lies in the add-on's image, so
		// unloading the image first would leave the delete calling code that is no longer mapped.
		// Deleting null does nothing, so empty slots need no test.
		void Free()
		{
			for (int i = 0; i < 2; i++) {
				delete objects[i];
				delete points[i];
				if (images[i] >= 0)
					unload_add_on(images[i]);
			}
			delete documentation;
		}
	};
	// Copies the pointers only and leaves the window's own in place: call Free() on the result
	// once, and only after the window has quit.
	Leftovers Take() const
	{
		BAutolock lock(w);
		return {{w->fObjects[0], w->fObjects[1]},
		    {w->fPoints[0], w->fPoints[1]}, {w->fImages[0], w->fImages[1]},
		    w->fDocumentation};
	}

	MainWin* w;
};

namespace {

status_t RefFor(const char* path, entry_ref* ref)
{
	return BEntry(path).GetRef(ref);
}

// A file that cannot be opened reads as an empty vector.
std::vector<char> Read(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class MainWinTest : public ::testing::Test {
protected:
	// The folder comes first, since the preferences and the sample files have their paths in it,
	// and the window last, so that it starts with both in place.
	void SetUp() override
	{
		// mkdtemp() writes the chosen name over the six X, so the pattern must be a writable array
		// and not a pointer to a literal.
		char pattern[] = "/tmp/vtl-mainwin-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		g_Preferences = new Preferences((fRoot / "ToolKit").c_str());
		WriteFiles();
		// The first-start test expects the corner (100, 100) to be kept, but a width of 350
		// instead of this rectangle's 200.
		fWindow = new MainWin(BRect(100, 100, 300, 300));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	void TearDown() override
	{
		// The 3D window and its drawing thread are gone before the test
		// ends, as the application waits for them at quit.
		if (ViewWindow* view = MainWinTester(fWindow).View()) {
			// The messenger is made while the 3D window still exists and turns invalid once it is
			// gone, so the wait can poll it without touching the deleted window.
			const BMessenger messenger(view);
			messenger.SendMessage(B_QUIT_REQUESTED);
			EXPECT_TRUE(vttest::Eventually([&] { return !messenger.IsValid(); }));
		}
		// g_Preferences outlives the window, and the folder it was given a path in is removed
		// last.
		Close();
		driver::WaitIdle();
		delete g_Preferences;
		g_Preferences = nullptr;
		// With an error code remove_all() does not throw: a folder that cannot be removed stays
		// behind without failing the test.
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

	// The files of the tests, of every kind a user may choose.
	void WriteFiles()
	{
		WritePoints("points.txt", 300);
		WritePoints("other.txt", 120);
		std::ofstream(fRoot / "page.html")
		    << "<!DOCTYPE html>\n<html><body>a page</body></html>\n";
		std::ofstream(fRoot / "empty.txt");
		std::ofstream noise(fRoot / "noise", std::ios::binary);
		// 7919 is odd, so i * 7919 runs through all 256 remainders before it repeats: the bytes
		// start 13, 252, 235 and hold each value exactly twice, the same on every run.
		for (int i = 0; i < 512; i++)
			noise.put(char((i * 7919 + 13) % 256));
		noise.close();
		std::vector<char> elf
		    = Read(fs::path(VTL_TEST_ADDONS) / "addon-type1.so");
		// The first 200 bytes still contain the ELF header, so the file looks like an executable,
		// but too little follows for it to load.
		elf.resize(200);
		std::ofstream(fRoot / "truncated.so", std::ios::binary)
		    .write(elf.data(), std::streamsize(elf.size()));
		// A 4 by 2 picture in the PPM format.
		std::string ppm = "P6\n4 2\n255\n";
		// Red, green and blue for each of the 4 * 2 pixels: the first is 0, 200, 255 and the last
		// 210, 200, 45, so every value fits a byte.
		for (int i = 0; i < 8; i++)
			ppm += std::string{char(30 * i), char(200), char(255 - 30 * i)};
		std::ofstream(fRoot / "picture.ppm", std::ios::binary) << ppm;
	}

	void WritePoints(const char* name, unsigned int count)
	{
		// The count is what tells the sample files apart once loaded: 300 points for points.txt,
		// 120 for other.txt.
		VTPoints ring = VTPoints::Circle(count);
		ASSERT_EQ(WriteTextPointFile((fRoot / name).c_str(), ring), B_OK);
	}

	std::string AddOn(const char* name) const
	{
		return (fs::path(VTL_TEST_ADDONS) / (std::string(name) + ".so"))
		    .string();
	}

	// What the open panel sends for a file chosen for the slot.
	void Choose(int16 slot, const std::string& path)
	{
		// A failed ASSERT leaves only this function, and the calling test runs on after it.
		BMessage chosen(kMsgFileChosen);
		chosen.AddInt16("Number", slot);
		entry_ref ref;
		ASSERT_EQ(RefFor(path.c_str(), &ref), B_OK) << path;
		chosen.AddRef("refs", &ref);
		ASSERT_EQ(BMessenger(fWindow).SendMessage(&chosen), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}
	// A literal name is looked up in the test's folder, while a std::string is taken as the whole
	// path.
	void Choose(int16 slot, const char* name)
	{
		Choose(slot, (fRoot / name).string());
	}

	// Quits the window, and frees what it leaves for the end of the process.
	void Close()
	{
		// The pointers are taken before Quit(), which deletes the window and must be called with
		// it locked; they are freed only afterwards, when the window can no longer use them.
		MainWinTester::Leftovers leftovers = MainWinTester(fWindow).Take();
		if (fWindow->Lock())
			fWindow->Quit();
		leftovers.Free();
	}

	void Send(uint32 what)
	{
		ASSERT_EQ(BMessenger(fWindow).SendMessage(what), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	}

	std::vector<driver::ShownMenuItem> Shown(const char* menu)
	{
		std::vector<driver::ShownMenuItem> items;
		// An ASSERT cannot stand in a function that returns a value, hence EXPECT.
		EXPECT_EQ(driver::GetShownItems(fWindow, menu, &items), B_OK) << menu;
		return items;
	}

	fs::path fRoot;
	MainWin* fWindow = nullptr;
};

} // namespace

TEST_F(MainWinTest, FirstStartShowsTheControlsAndNothingToDoYet)
{
	MainWinTester tester(fWindow);
	EXPECT_EQ(fWindow->Bounds().Width(), 350.0f);
	// Without a panel the window ends where the first panel would begin.
	EXPECT_EQ(fWindow->Bounds().Height(), tester.FirstPanelTop());
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(100, 100));
	EXPECT_EQ(tester.Label(), "Use the menu to load objects");
	EXPECT_TRUE(tester.SliderHidden());
	EXPECT_FALSE(tester.UpdateEnabled());

	struct Expected {
		const char* label;
		const char* shortcut;
		bool enabled;
	};
	// Rows stand in menu order. An empty label means a separator, for which only the separator
	// flag is checked, so its other two values do not count.
	const std::vector<Expected> file = {{"Load Object", "Ctrl+L", true},
	    {"Load Object n°2", "Ctrl+Shift+L", false},
	    {"Save result", "Ctrl+S", false}, {"", "", false},
	    {"About Vantrel ToolKit", "Ctrl+B", true}, {"", "", false},
	    {"Quit", "Ctrl+Q", true}};
	const std::vector<Expected> view = {{"Open 3D Window", "Ctrl+O", true},
	    {"Update view", "Ctrl+U", false}};
	// No documentation browser here: the topics make way for one
	// disabled line.
	const std::vector<Expected> help = {{"All", "Ctrl+H", true},
	    {"", "", false}, {"No Quorbel...", "", false}};
	for (const auto& [menu, expected] :
	    {std::pair{"File", file}, std::pair{"View", view},
	        std::pair{"Help", help}}) {
		const std::vector<driver::ShownMenuItem> shown = Shown(menu);
		// Stops the test before the loop could index past the expected rows.
		ASSERT_EQ(shown.size(), expected.size()) << menu;
		for (size_t i = 0; i < shown.size(); i++) {
			SCOPED_TRACE(std::string(menu) + " " + std::to_string(i));
			if (expected[i].label[0] == '\0') {
				EXPECT_TRUE(shown[i].separator);
				continue;
			}
			EXPECT_EQ(shown[i].label, expected[i].label);
			EXPECT_EQ(shown[i].shortcut, expected[i].shortcut);
			EXPECT_EQ(shown[i].enabled, expected[i].enabled);
		}
	}
}

TEST_F(MainWinTest, ChosenFilesFillTheSlotOrSayWhyNot)
{
	MainWinTester tester(fWindow);
	// The cases share slot 1 and each starts from what the one before left there, so their order
	// matters: the picture at the end has to replace the object of addon-type3. An addOnType of 2
	// is binary 10 and lacks bit 0, the mark of an add-on that makes objects, so it is refused; 3
	// is binary 11 and passes.
	struct Case {
		const char* name;
		std::string path;
		const char* alert; // null: none
		bool replaces;
	} cases[] = {
	    {"a text point file", (fRoot / "points.txt").string(), nullptr, true},
	    {"a page", (fRoot / "page.html").string(),
	        "I don't know what to do with this", false},
	    {"an empty file", (fRoot / "empty.txt").string(), nullptr, false},
	    {"a file of no known type", (fRoot / "noise").string(), nullptr, false},
	    {"a truncated executable", (fRoot / "truncated.so").string(),
	        "Unable to load add-on", false},
	    {"addOnType 2", AddOn("addon-type2"), "Uncompatible add-on", false},
	    {"no InstantiateObject", AddOn("addon-no-instantiate"),
	        "Invalid add-on", false},
	    {"no addOnType", AddOn("addon-no-type"), "Invalid add-on", false},
	    {"no object made", AddOn("addon-null-object"), "Add-on error", false},
	    {"addOnType 3", AddOn("addon-type3"), nullptr, true},
	    {"a picture", (fRoot / "picture.ppm").string(), nullptr, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		VTObject* before = tester.Object(1);
		// A log for each case: its destructor puts the previous handler back, so no alert carries
		// over into the next case.
		AlertLog alerts;
		Choose(1, c.path);
		const std::vector<std::string> expected = c.alert != nullptr
		    ? std::vector<std::string>{std::string("Vantrel Toolkit: ") + c.alert}
		    : std::vector<std::string>{};
		EXPECT_EQ(alerts.Seen(), expected);
		EXPECT_EQ(tester.Object(1) != before, c.replaces);
	}
	// The add-on's object went with the picture, and its image after it.
	EXPECT_NE(dynamic_cast<VTImageObject*>(tester.Object(1)), nullptr);
	EXPECT_EQ(tester.Image(1), -1);
	EXPECT_EQ(tester.Object(2), nullptr);
}

TEST_F(MainWinTest, AFileThatGivesLessThanItsSizeIsSaidToBeUnreadable)
{
	// The kernel's files give fewer bytes than the size they report.
	const char* shortFile = "/sys/devices/system/cpu/online";
	if (!fs::exists(shortFile))
		GTEST_SKIP() << "no " << shortFile;
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	VTObject* before = tester.Object(1);
	AlertLog alerts;
	Choose(1, std::string(shortFile));
	EXPECT_EQ(alerts.Seen(),
	    std::vector<std::string>{"Vantrel Toolkit: Unable to load data"});
	// The failed load leaves the slot as it was, with the same object and the 300 points of
	// points.txt.
	EXPECT_EQ(tester.Object(1), before);
	EXPECT_EQ(tester.Count(1), 300u);
}

TEST_F(MainWinTest, AddOnObjectsKeepTheirImageAndShowTheirPanelOrAPlaceholder)
{
	MainWinTester tester(fWindow);
	Choose(1, AddOn("addon-type3"));
	EXPECT_GE(tester.Image(1), 0);
	EXPECT_EQ(tester.Count(1), 100u);
	BStringView* placeholder = dynamic_cast<BStringView*>(tester.Panel(1));
	ASSERT_NE(placeholder, nullptr);
	EXPECT_STREQ(
	    placeholder->Text(), "This object hasn't any configurable parameters");
	EXPECT_EQ(tester.PanelFrame(1).LeftTop(), BPoint(0, tester.FirstPanelTop()));

	// A text object in place of the add-on's object must also bring the image id back to -1 and
	// swap the placeholder for a real panel.
	Choose(1, "points.txt");
	EXPECT_NE(dynamic_cast<VTTextObject*>(tester.Object(1)), nullptr);
	EXPECT_NE(dynamic_cast<VTTO_ConfigView*>(tester.Panel(1)), nullptr);
	EXPECT_EQ(tester.Image(1), -1);
	// Row 1 of the File menu is disabled at first start; filling slot 1 enables it.
	EXPECT_EQ(Shown("File")[1].enabled, true) << "Load Object n°2";
}

TEST_F(MainWinTest, TheTextPanelLoadsAnotherFileIntoItsObject)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	VTObject* object = tester.Object(1);
	BButton* newFile = nullptr;
	{
		// The lock is held for this lookup only. Kept during the clicks below, it would stop the
		// window's thread from handling the messages that WaitIdle() waits for.
		BAutolock lock(fWindow);
		newFile = dynamic_cast<BButton*>(tester.Panel(1)->ChildAt(0));
	}
	// The button is expected as the panel's first child; any other view there makes the cast give
	// null and stops the test here.
	ASSERT_NE(newFile, nullptr);
	auto pick = [&](const char* name) {
		ASSERT_EQ(driver::ClickControl(newFile), B_OK);
		ASSERT_TRUE(vttest::Eventually([] { return driver::PanelShowing(g_FilePanel); }));
		ASSERT_EQ(driver::ChooseFile(g_FilePanel, (fRoot / name).c_str()), B_OK);
		// The panel's message, then the object's 'MwUp'.
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	};
	{
		AlertLog alerts;
		pick("other.txt");
		EXPECT_TRUE(alerts.Seen().empty());
	}
	EXPECT_EQ(tester.Object(1), object);
	EXPECT_EQ(tester.Count(1), 120u);
	{
		AlertLog alerts;
		// The same page chosen through Choose() is refused under the title "Vantrel Toolkit"; the
		// title here shows that the text object's own loader refused it.
		pick("page.html");
		EXPECT_EQ(alerts.Seen(), std::vector<std::string>{
		                             "Vantrel text loader: File must be a text file!"});
	}
	EXPECT_EQ(tester.Count(1), 120u);
}

TEST_F(MainWinTest, AnotherTextFileReloadsTheSameObject)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	VTObject* object = tester.Object(1);
	BView* panel = tester.Panel(1);
	EXPECT_EQ(tester.Count(1), 300u);
	Choose(1, "other.txt");
	// A text file chosen over a text object is loaded into that object: the object and its panel
	// keep their addresses, and only the count changes, from 300 to 120.
	EXPECT_EQ(tester.Object(1), object);
	EXPECT_EQ(tester.Panel(1), panel);
	EXPECT_EQ(tester.Count(1), 120u);
}

TEST_F(MainWinTest, SlotTwoRevealsTheSliderAndTheWindowFitsBothPanels)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	EXPECT_EQ(fWindow->Bounds().Width(), 350.0f);
	// Slot 1 alone gives nothing to morph to, so the slider stays hidden.
	EXPECT_TRUE(tester.SliderHidden());
	EXPECT_EQ(tester.Label(), "Use the menu to load objects");

	Choose(2, AddOn("addon-wide"));
	EXPECT_EQ(tester.Label(), "Morphing:");
	EXPECT_EQ(tester.LabelWidth(), float(s_MWLabelSize));
	EXPECT_FALSE(tester.SliderHidden());
	const BRect first = tester.PanelFrame(1);
	const BRect second = tester.PanelFrame(2);
	// A frame includes its bottom row: a first panel that ends at 199 puts the second at 200.
	EXPECT_EQ(second.top, first.bottom + 1);
	// The window grows from 350 to 500 to fit the panel of addon-wide.
	EXPECT_EQ(fWindow->Bounds().Width(), 500.0f);
	EXPECT_EQ(fWindow->Bounds().Height(), first.bottom + second.Height());
}

TEST_F(MainWinTest, SlotTwoAloneTakesThePlaceUnderTheControls)
{
	MainWinTester tester(fWindow);
	Choose(2, "points.txt");
	EXPECT_EQ(tester.Object(1), nullptr);
	EXPECT_EQ(tester.PanelFrame(2).top, tester.FirstPanelTop());
	EXPECT_EQ(fWindow->Bounds().Height(), tester.PanelFrame(2).bottom);
	// Filling slot 2 is enough to reveal the slider, even with slot 1 empty.
	EXPECT_FALSE(tester.SliderHidden());
}

TEST_F(MainWinTest, TheThreeDWindowOpensOnceAndShowsTheMorph)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	Choose(2, "other.txt");
	Send(kMsgOpen3D);
	ViewWindow* view = tester.View();
	ASSERT_NE(view, nullptr);
	// A second request must keep the window that is already open, hence the same pointer below.
	Send(kMsgOpen3D);
	EXPECT_EQ(tester.View(), view);
	EXPECT_TRUE(tester.UpdateEnabled());
	// Both items are disabled at first start and become available with the 3D window open.
	EXPECT_TRUE(Shown("File")[2].enabled) << "Save result";
	EXPECT_TRUE(Shown("View")[1].enabled) << "Update view";
	{
		BAutolock lock(fWindow);
		ASSERT_NE(view->CurrentPoints(), nullptr);
		// The expected count comes from morphing the same two rings at 0, so the test does not
		// depend on how Morphing() matches 300 points with 120.
		VTPoints a = VTPoints::Circle(300);
		VTPoints b = VTPoints::Circle(120);
		EXPECT_EQ(view->CurrentPoints()->CountPoints(),
		    VTPoints::Morphing(a, b, 0.0f).CountPoints());
	}
}

TEST_F(MainWinTest, SavingWritesTheShownSetOrSaysThereIsNothing)
{
	// The same message is sent twice: first with nothing shown, which must raise the alert and
	// write no file, then with points.txt in the 3D window.
	BMessage save(kMsgSaveChosen);
	entry_ref folder;
	ASSERT_EQ(RefFor(fRoot.c_str(), &folder), B_OK);
	save.AddRef("directory", &folder);
	save.AddString("name", "saved.txt");
	{
		AlertLog alerts;
		ASSERT_EQ(BMessenger(fWindow).SendMessage(&save), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		EXPECT_EQ(alerts.Seen(),
		    std::vector<std::string>{"Vantrel Toolkit: Nothing to save!"});
	}
	EXPECT_FALSE(fs::exists(fRoot / "saved.txt"));

	Choose(1, "points.txt");
	Send(kMsgOpen3D);
	ASSERT_EQ(BMessenger(fWindow).SendMessage(&save), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	// The files can be compared byte by byte because points.txt was itself written by
	// WriteTextPointFile(): loading and saving it must give back the same text.
	EXPECT_EQ(Read(fRoot / "saved.txt"), Read(fRoot / "points.txt"));
}

TEST_F(MainWinTest, TheAboutBoxGivesOKToEscape)
{
	int32 escape = -1;
	std::vector<std::string> buttons;
	// AlertLog would not do here, as it expects one "Cancel" button and this box has two others.
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([&](const BAlert& alert) {
		      escape = alert.EscapeIndex();
		      for (int32 i = 0; i < alert.CountButtons(); i++)
			      buttons.push_back(alert.ButtonLabel(i));
		      // Answers as the Escape key would, with index 1 for "OK", so the help is not opened.
		      return alert.EscapeIndex();
	      });
	Send(B_ABOUT_REQUESTED);
	// The handler refers to local variables of this test, so it has to be replaced before they go.
	BPrivate::SetAlertHandler(std::move(previous));
	EXPECT_EQ(buttons, (std::vector<std::string>{"More... (help)", "OK"}));
	EXPECT_EQ(escape, 1);
}

TEST_F(MainWinTest, ClosingKeepsTheFrameAndThePanelFolder)
{
	// The test runs outside the window's thread, so it must hold the lock to move the window.
	fWindow->Lock();
	fWindow->MoveTo(140, 160);
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_EQ(g_FilePanel->SetPanelDirectory(fRoot.c_str()), B_OK);
	Close();
	// Given the same rectangle as in SetUp(), so a corner at (140, 160) can only come from the
	// frame kept at closing. TearDown() closes this second window through fWindow.
	fWindow = new MainWin(BRect(100, 100, 300, 300));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(140, 160));
	entry_ref shown;
	ASSERT_EQ(g_FilePanel->GetPanelDirectory(&shown), B_OK);
	entry_ref expected;
	ASSERT_EQ(RefFor(fRoot.c_str(), &expected), B_OK);
	EXPECT_TRUE(shown == expected);
}
