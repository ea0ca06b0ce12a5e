/*
 * Sends a main window the messages that its menus, file panels and dropped files produce, and
 * checks what becomes of its two slots, its controls, the 3D window and the saved files. The
 * fixture gives its tests a fresh window over a temporary folder, MainWinTester reads the window's
 * private state, and a second tester reads the texts of a point-cloud panel. The window handles a
 * message in its own thread, so a test waits until it is idle before it looks. Where alerts
 * matter, an AlertLog or a handler is in place before the action that raises them.
 */
#include "MainWinFixture.h"

#include "VTCloudObject.h"
#include "VTCloudView.h"

#include <Application.h>
#include <ChosenFile.h>
#include <Cursor.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Screen.h>
#include <StatusBar.h>
#include <StringView.h>

#include <cstring>
#include <mutex>
#include <sys/stat.h>

// What the point-cloud panel shows.
struct VTCloudViewTester {
	// These readers cast without a check and take no lock: the caller must know that the slot
	// holds a point-cloud panel, and must have locked its window.
	static std::string Name(BView* view)
	{
		return static_cast<VTCloudView*>(view)->fName->Text();
	}
	static std::string Details(BView* view)
	{
		return static_cast<VTCloudView*>(view)->fDetails->Text();
	}
	static std::string Shift(BView* view)
	{
		return static_cast<VTCloudView*>(view)->fShift->Text();
	}
};

namespace {

class MainWinTest : public MainWinFixture {};

} // namespace

TEST_F(MainWinTest, FirstStartShowsTheControlsAndNothingToDoYet)
{
	MainWinTester tester(fWindow);
	EXPECT_EQ(fWindow->Bounds().Width(), 350.0f);
	// With no panel loaded, the window ends where the first panel would begin.
	EXPECT_EQ(fWindow->Bounds().Height(), tester.FirstPanelTop());
	// The corner comes from the rectangle given to the constructor but the size does not: that
	// rectangle is 200 wide, the window 350.
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(100, 100));
	EXPECT_EQ(tester.Label(), "Use the menu to load objects");
	EXPECT_TRUE(tester.SliderHidden());
	EXPECT_FALSE(tester.UpdateEnabled());

	struct Expected {
		// An empty label stands for a separator, whose other fields are not compared.
		const char* label;
		const char* shortcut;
		bool enabled;
	};
	const std::vector<Expected> file = {{"Load Object", "Ctrl+L", true},
	    {"Load Object n°2", "Ctrl+Shift+L", false},
	    {"Save result", "Ctrl+S", false}, {"", "", false},
	    {"About Vantrel ToolKit", "Ctrl+B", true}, {"", "", false},
	    {"Quit", "Ctrl+Q", true}};
	const std::vector<Expected> view = {
	    {"Open 3D Window", "Ctrl+O", true}, {"Update view", "Ctrl+U", false}};
	// No documentation browser here: the topics make way for one
	// disabled line.
	const std::vector<Expected> help = {
	    {"All", "Ctrl+H", true}, {"", "", false}, {"No Quorbel...", "", false}};
	for (const auto& [menu, expected] : {std::pair{"File", file},
	         std::pair{"View", view}, std::pair{"Help", help}}) {
		const std::vector<driver::ShownMenuItem> shown = Shown(menu);
		// Has to end the test on a mismatch, because the loop below indexes expected by the size
		// of shown.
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
	struct Case {
		const char* name;
		std::string path;
		const char* alert; // null: none
		// Whether slot 1 holds a different object afterwards. The cases run in order on one
		// window, so a refused file must leave the object that the last accepted one put there.
		bool replaces;
	} cases[] = {
	    {"a text point file", (fRoot / "points.txt").string(), nullptr, true},
	    {"a page", (fRoot / "page.html").string(),
	        "I don't know what to do with this", false},
	    {"an empty file", (fRoot / "empty.txt").string(),
	        "\"empty.txt\" is empty.", false},
	    {"a file of no known type", (fRoot / "noise").string(),
	        "No object reads files of unknown type (\"noise\").", false},
	    {"a folder", (fRoot / "folder").string(), "\"folder\" is a folder.",
	        false},
	    {"a pipe", (fRoot / "pipe").string(), "\"pipe\" is not a regular file.",
	        false},
	    {"a file that went", (fRoot / "gone.txt").string(),
	        "\"gone.txt\" cannot be read: no such file or folder.", false},
	    {"a lidar file of no points and no header",
	        (fRoot / "site.las").string(),
	        "Unable to read the point cloud. Its LAS header is not valid.",
	        false},
	    {"a compressed lidar file", (fRoot / "site.laz").string(),
	        "Unable to read the point cloud. Compressed LAS (LAZ) files are "
	        "not "
	        "read.",
	        false},
	    {"a truncated executable", (fRoot / "truncated.so").string(),
	        "Unable to load add-on", false},
	    {"addOnType 2", AddOn("addon-type2"), "Uncompatible add-on", false},
	    {"no InstantiateObject", AddOn("addon-no-instantiate"),
	        "Invalid add-on", false},
	    {"no addOnType", AddOn("addon-no-type"), "Invalid add-on", false},
	    {"no object made", AddOn("addon-null-object"), "Add-on error", false},
	    {"an exception making the object", AddOn("addon-throws-making"),
	        "Add-on error\nno object today", false},
	    {"an exception making the panel", AddOn("addon-throws-panel"),
	        "Add-on error\nno panel today", false},
	    {"addOnType 3", AddOn("addon-type3"), nullptr, true},
	    {"a picture", (fRoot / "picture.ppm").string(), nullptr, true},
	};
	fs::create_directory(fRoot / "folder");
	mkfifo((fRoot / "pipe").c_str(), 0600);
	std::ofstream(fRoot / "gone.txt") << "#N1\n#P0 0 0 1 1 1\n";
	std::string las(227, '\0');
	las.replace(0, 4, "LASF");
	std::ofstream(fRoot / "site.las", std::ios::binary) << las;
	// The same bytes as site.las, which is already written, but for this one; the alert for it
	// differs from the one for an invalid header.
	las[104] = char(0x83);
	std::ofstream(fRoot / "site.laz", std::ios::binary) << las;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Kept for comparing addresses only, since the object is gone once the slot takes another.
		VTObject* before = tester.Object(1);
		// One log for each case, so that an alert cannot be counted for its neighbour.
		AlertLog alerts;
		if (c.path == (fRoot / "gone.txt").string()) {
			// Chosen, then gone before it is read.
			BMessage chosen(kMsgFileChosen);
			chosen.AddInt16("Number", 1);
			entry_ref ref;
			// The ref is made while the file still exists, and the file is removed before the
			// message goes out, an order that Choose() cannot give.
			ASSERT_EQ(RefFor(c.path.c_str(), &ref), B_OK);
			chosen.AddRef("refs", &ref);
			fs::remove(c.path);
			ASSERT_EQ(BMessenger(fWindow).SendMessage(&chosen), B_OK);
			ASSERT_TRUE(driver::WaitIdle(fWindow));
		} else {
			Choose(1, c.path);
		}
		const std::vector<std::string> expected
		    = c.alert != nullptr
		          ? std::vector<std::string>{std::string("Vantrel Toolkit: ")
		                                     + c.alert}
		          : std::vector<std::string>{};
		EXPECT_EQ(alerts.Seen(), expected);
		EXPECT_EQ(tester.Object(1) != before, c.replaces);
	}
	// The add-on's object went with the picture, and its image after it.
	EXPECT_NE(dynamic_cast<VTImageObject*>(tester.Object(1)), nullptr);
	// -1 stands for no add-on image. The case before the picture had loaded addon-type3 into this
	// slot.
	EXPECT_EQ(tester.Image(1), -1);
	EXPECT_EQ(tester.Object(2), nullptr);
}

TEST_F(MainWinTest, TextCloudsOfOtherToolsLoadAsPointClouds)
{
	// Text files all, by their names: the toolkit's own, a cloud with a
	// line of names, a PTS file, and text that no reader takes.
	MainWinTester tester(fWindow);
	// The line of names is no point, so this file counts two.
	std::ofstream(fRoot / "scan.txt")
	    << "//X,Y,Z,R,G,B\n1,2,3,10,20,30\n4,5,6,0,0,0\n";
	std::ofstream(fRoot / "site.txt") << "1\n1 2 3 -20 10 20 30\n";
	std::ofstream(fRoot / "notes.txt") << "Not a point here.\n";
	std::ofstream(fRoot / "table.csv") << "x,y,z\n1,2,3\n";
	const struct {
		const char* file;
		bool cloud;
		unsigned points;
		std::vector<std::string> alerts;
	} cases[] = {
	    {"points.txt", false, 300, {}},
	    {"scan.txt", true, 2, {}},
	    {"site.txt", true, 1, {}},
	    {"table.csv", true, 1, {}},
	    {"notes.txt", false, 0, {"Vantrel text loader: Invalid file!"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.file);
		AlertLog alerts;
		Choose(1, (fRoot / c.file).string());
		EXPECT_EQ(alerts.Seen(), c.alerts);
		VTObject* object = tester.Object(1);
		// The table's cloud column decides between the two classes. notes.txt still ends as a
		// VTTextObject, of no points: what no cloud reader takes falls to the toolkit's own text
		// loader, and the alert is that loader's.
		EXPECT_EQ(dynamic_cast<VTCloudObject*>(object) != nullptr, c.cloud);
		EXPECT_EQ(dynamic_cast<VTTextObject*>(object) != nullptr, !c.cloud);
		EXPECT_EQ(tester.Count(1), c.points);
	}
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
	// The std::string overload takes the path as it stands; a const char* would be looked for
	// under fRoot.
	Choose(1, std::string(shortFile));
	EXPECT_EQ(alerts.Seen(),
	    std::vector<std::string>{"Vantrel Toolkit: Unable to load data"});
	// A failed read leaves both the object and its 300 points in place.
	EXPECT_EQ(tester.Object(1), before);
	EXPECT_EQ(tester.Count(1), 300u);
}

TEST_F(MainWinTest, AnObjectWhoseSetThrowsLeavesItsSlotAndTheWindowAnswers)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	{
		AlertLog alerts;
		Choose(2, AddOn("addon-throws-update"));
		EXPECT_EQ(alerts.Seen(),
		    std::vector<std::string>{
		        "Vantrel Toolkit: Add-on error\nno points today"});
	}
	// An object that cannot give its set is not kept, and the failure in slot 2 does not touch
	// slot 1.
	EXPECT_EQ(tester.Object(2), nullptr);
	EXPECT_NE(tester.Object(1), nullptr);
	// The window goes on: the next file loads.
	Choose(2, "points.txt");
	EXPECT_NE(tester.Object(2), nullptr);
}

TEST_F(MainWinTest, AddOnObjectsKeepTheirImageAndShowTheirPanelOrAPlaceholder)
{
	MainWinTester tester(fWindow);
	Choose(1, AddOn("addon-type3"));
	// Ids from 0 up are loaded images. The image has to stay while the slot holds the object,
	// whose code lies in it.
	EXPECT_GE(tester.Image(1), 0);
	EXPECT_EQ(tester.Count(1), 100u);
	// An object without a panel of its own gets a plain string view in the panel's place, so here
	// the panel itself is the text.
	BStringView* placeholder = dynamic_cast<BStringView*>(tester.Panel(1));
	ASSERT_NE(placeholder, nullptr);
	EXPECT_STREQ(
	    placeholder->Text(), "This object hasn't any configurable parameters");
	EXPECT_EQ(
	    tester.PanelFrame(1).LeftTop(), BPoint(0, tester.FirstPanelTop()));

	Choose(1, "points.txt");
	EXPECT_NE(dynamic_cast<VTTextObject*>(tester.Object(1)), nullptr);
	EXPECT_NE(dynamic_cast<VTTO_ConfigView*>(tester.Panel(1)), nullptr);
	// The text object is built into the toolkit, so the slot gives up the add-on's image together
	// with its object.
	EXPECT_EQ(tester.Image(1), -1);
	EXPECT_EQ(Shown("File")[1].enabled, true) << "Load Object n°2";
}

TEST_F(MainWinTest, TheTextPanelLoadsAnotherFileIntoItsObject)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	VTObject* object = tester.Object(1);
	BButton* newFile = nullptr;
	{
		BAutolock lock(fWindow);
		// The test relies on the button being the text panel's first child. The lock is let go
		// before the click, because the window's thread needs it to handle the click.
		newFile = dynamic_cast<BButton*>(tester.Panel(1)->ChildAt(0));
	}
	ASSERT_NE(newFile, nullptr);
	// Goes the user's way: a click on the panel's button opens the shared file panel, and the file
	// is chosen there. The ASSERTs leave only the lambda, which must return void for them.
	auto pick = [&](const char* name) {
		ASSERT_EQ(driver::ClickControl(newFile), B_OK);
		ASSERT_TRUE(vttest::Eventually(
		    [] { return driver::PanelShowing(g_FilePanel); }));
		ASSERT_EQ(
		    driver::ChooseFile(g_FilePanel, (fRoot / name).c_str()), B_OK);
		// The panel's message, then the object's 'MwUp'.
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	};
	{
		AlertLog alerts;
		pick("other.txt");
		EXPECT_TRUE(alerts.Seen().empty());
	}
	// Loading from the panel keeps the object and changes its points, here from 300 to 120.
	EXPECT_EQ(tester.Object(1), object);
	EXPECT_EQ(tester.Count(1), 120u);
	{
		AlertLog alerts;
		pick("page.html");
		EXPECT_EQ(alerts.Seen(),
		    std::vector<std::string>{
		        "Vantrel text loader: File must be a text file!"});
	}
	// A file refused for its type leaves the points alone, whereas a text file that fails to read,
	// such as bad.txt in the next test, empties the object.
	EXPECT_EQ(tester.Count(1), 120u);
}

TEST_F(MainWinTest, EachTextPanelNamesItsFileBesideTheButton)
{
	MainWinTester tester(fWindow);
	// The name's string view, and the button's frame, as the Part puts it.
	const auto shown = [&](int slot) {
		// A window's lock nests within one thread, so tester.Panel() may take it again below.
		BAutolock lock(fWindow);
		BView* panel = tester.Panel(slot);
		EXPECT_EQ(panel->ChildAt(0)->Frame().LeftTop(), BPoint(10, 16));
		for (int32 i = 0; i < panel->CountChildren(); i++) {
			if (auto* name = dynamic_cast<BStringView*>(panel->ChildAt(i))) {
				// The name has to start right of the button, without overlapping it, and must not
				// be cut off by the panel's lower edge.
				EXPECT_GT(name->Frame().left, panel->ChildAt(0)->Frame().right);
				EXPECT_LE(name->Frame().bottom, panel->Bounds().bottom);
				return std::string(name->Text());
			}
		}
		// Must differ from "", which the last check expects of an emptied name; a missing string
		// view would otherwise pass for one.
		return std::string("(no name shown)");
	};
	Choose(1, "points.txt");
	Choose(2, "other.txt");
	EXPECT_EQ(shown(1), "points.txt");
	EXPECT_EQ(shown(2), "other.txt");
	// Read again in place, the name follows; a file that fails empties
	// the object and its name.
	Choose(1, "other.txt");
	EXPECT_EQ(shown(1), "other.txt");
	// The first line says 3 but a single point follows, so the file counts as text and fails only
	// when it is read.
	std::ofstream(fRoot / "bad.txt") << "#N3\n#P1 2 3 1 1 1\n";
	{
		AlertLog alerts;
		Choose(1, "bad.txt");
		EXPECT_EQ(alerts.Seen().size(), 1u);
	}
	EXPECT_EQ(shown(1), "");
}

TEST_F(MainWinTest, QueuedUpdatesRecomputeOnceForAll)
{
	// Counts the sets it is asked for.
	struct Counting : VTObject {
		VTPoints* Update(float) override
		{
			updates++;
			return new VTPoints(VTPoints::Circle(10));
		}
		int updates = 0;
	};
	// The window owns the object once it is installed. This pointer serves to read the counter
	// while the object stays in the slot.
	Counting* object = new Counting;
	{
		BAutolock lock(fWindow);
		fWindow->InstallObject(1, object);
	}
	// Installing may itself ask for sets, so the checks count from here and not from zero.
	const int installed = object->updates;
	{
		// Requests that pile up while the window is busy.
		BAutolock lock(fWindow);
		// While the test holds the lock the window cannot dispatch, so all five requests are
		// queued before it handles the first. They must cost one Update(): installed + 1.
		for (int i = 0; i < 5; i++)
			fWindow->PostMessage(kMsgUpdate);
	}
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(object->updates, installed + 1);
	// A request that comes after the pile is done counts by itself, giving installed + 2; joining
	// requests must not swallow a later one.
	Send(kMsgUpdate);
	EXPECT_EQ(object->updates, installed + 2);
}

TEST_F(MainWinTest, DroppedFilesLoadIntoTheSlotTheyAreDroppedOn)
{
	MainWinTester tester(fWindow);
	// Takes names under fRoot and a point in the window, and returns once the window has gone
	// idle.
	auto drop = [&](BPoint where, std::vector<std::string> names) {
		std::vector<std::string> paths;
		for (const std::string& name : names)
			paths.push_back((fRoot / name).string());
		ASSERT_EQ(driver::DropFiles(fWindow, where, paths), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		ASSERT_TRUE(driver::WaitIdle(fWindow));
	};
	// Slot 1 is filled first, wherever the file lands.
	drop(BPoint(100, 200), {"points.txt"});
	EXPECT_EQ(tester.Count(1), 300u);
	EXPECT_EQ(tester.Object(2), nullptr);
	// Two files at once: slot 1, then slot 2.
	drop(BPoint(10, 10), {"other.txt", "picture.ppm"});
	// With two files the order decides and not the place: (10, 10) lies above the panels, yet the
	// second file goes to slot 2.
	EXPECT_EQ(tester.Count(1), 120u);
	ASSERT_NE(tester.Object(2), nullptr);
	EXPECT_NE(dynamic_cast<VTImageObject*>(tester.Object(2)), nullptr);

	// One file, by where it lands: the menu bar and slot 1's panel are
	// slot 1, slot 2's panel is slot 2.
	const BRect first = tester.PanelFrame(1);
	const BRect second = tester.PanelFrame(2);
	// Five units below the panel's upper edge is inside slot 2's panel. Its picture must give way
	// to a text object of 300 points.
	drop(BPoint(20, second.top + 5), {"points.txt"});
	EXPECT_EQ(dynamic_cast<VTTextObject*>(tester.Object(2)) != nullptr, true);
	EXPECT_EQ(tester.Count(2), 300u);
	// Slot 1's panel lies above slot 2's and has not moved since its frame was read, so the old
	// frame still gives the right place.
	drop(BPoint(20, first.top + 5), {"picture.ppm"});
	EXPECT_NE(dynamic_cast<VTImageObject*>(tester.Object(1)), nullptr);
	drop(BPoint(20, 5), {"other.txt"});
	EXPECT_EQ(tester.Count(1), 120u);

	// What cannot be loaded changes nothing and says why, as when chosen
	// in the panel.
	VTObject* before = tester.Object(1);
	{
		AlertLog alerts;
		// Joined to fRoot, "." names the test folder itself, so this drops a folder.
		drop(BPoint(20, 5), {"."});
		drop(BPoint(20, 5), {"noise"});
		ASSERT_EQ(alerts.Seen().size(), 2u);
		EXPECT_NE(alerts.Seen()[0].find(" is a folder."), std::string::npos);
		EXPECT_EQ(alerts.Seen()[1], "Vantrel Toolkit: No object reads files of "
		                            "unknown type (\"noise\").");
	}
	EXPECT_EQ(tester.Object(1), before);
	EXPECT_EQ(tester.Count(1), 120u);
}

TEST_F(MainWinTest, PointCloudFilesBecomeObjectsOnlyOnceRead)
{
	MainWinTester tester(fWindow);
	// Writes the type to the file's node as well, so each file carries the type given here,
	// whatever its name or content would suggest.
	auto write
	    = [&](const char* name, const std::string& content, const char* type) {
		      std::ofstream(fRoot / name, std::ios::binary) << content;
		      BNode node((fRoot / name).c_str());
		      ASSERT_EQ(BNodeInfo(&node).SetType(type), B_OK);
	      };
	write("cloud.ply",
	    "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n"
	    "property float y\nproperty float z\nproperty uchar red\n"
	    "property uchar green\nproperty uchar blue\nend_header\n"
	    "0 0 0 255 0 0\n1 0 0 0 255 0\n0 1 0 0 0 255\n",
	    "application/x-ply");
	// Carries the PLY type, so it gets as far as the PLY reader, and the refusal comes from its
	// header.
	write("broken.ply", "ply\nformat ascii 2.0\n", "application/x-ply");
	write("cloud.xyz", "1 2 3\n4 5 6\n", "application/x-xyz-points");
	const std::string refused = "Vantrel Toolkit: Unable to read the point "
	                            "cloud. Its PLY header is not valid.";

	// A file it cannot read installs nothing.
	{
		AlertLog alerts;
		Choose(1, "broken.ply");
		EXPECT_EQ(alerts.Seen(), std::vector<std::string>{refused});
	}
	// Before any object is installed, a refused cloud leaves the slot empty; further down, with
	// one installed, it leaves that object and its 3 points.
	EXPECT_EQ(tester.Object(1), nullptr);

	Choose(1, "cloud.ply");
	VTCloudObject* cloud = dynamic_cast<VTCloudObject*>(tester.Object(1));
	ASSERT_NE(cloud, nullptr);
	EXPECT_EQ(tester.Count(1), 3u);
	{
		BAutolock lock(fWindow);
		EXPECT_EQ(VTCloudViewTester::Name(tester.Panel(1)), "cloud.ply");
		// The bytes c2 b7 are the middle dot in UTF-8.
		EXPECT_EQ(VTCloudViewTester::Details(tester.Panel(1)),
		    "3 points \xc2\xb7 PLY: x y z red green blue");
	}
	// Read again in place; a file it cannot read leaves it as it was.
	{
		AlertLog alerts;
		Choose(1, "broken.ply");
		EXPECT_EQ(alerts.Seen(), std::vector<std::string>{refused});
	}
	EXPECT_EQ(tester.Object(1), cloud);
	EXPECT_EQ(tester.Count(1), 3u);
	Choose(1, "cloud.xyz");
	// The same object reads a file of another format, from PLY to XYZ, and its panel follows with
	// the new name and details.
	EXPECT_EQ(tester.Object(1), cloud);
	EXPECT_EQ(tester.Count(1), 2u);
	{
		BAutolock lock(fWindow);
		EXPECT_EQ(VTCloudViewTester::Name(tester.Panel(1)), "cloud.xyz");
		EXPECT_EQ(VTCloudViewTester::Details(tester.Panel(1)),
		    "2 points \xc2\xb7 XYZ: x y z (grey)");
	}
	// Points without a position are left out, and the panel says so.
	write("holes.xyz", "1 2 3\nnan 0 0\n4 5 6\n0 inf 0\n7 8 9\n",
	    "application/x-xyz-points");
	Choose(1, "holes.xyz");
	// Five lines, of which the one with nan and the one with inf have no position: 5 - 2 = 3
	// points, and the panel's text counts the 2.
	EXPECT_EQ(tester.Count(1), 3u);
	{
		BAutolock lock(fWindow);
		EXPECT_EQ(VTCloudViewTester::Details(tester.Panel(1)),
		    "3 points \xc2\xb7 XYZ: x y z (grey) \xc2\xb7 2 points without a "
		    "position "
		    "left out");
	}
}

TEST(VTCloudObject, LetsGoOfARefusedFileBeforeItsAlert)
{
	// A refusal alert may wait for the user for long: the file's bytes,
	// as large as the file, are not kept meanwhile.
	const std::string broken(size_t(2) << 20, 'x');
	// Passed to LoadNamed() by pointer, which is what lets the object free the buffer before the
	// caller's variable goes out of scope.
	FileBytes bytes;
	ASSERT_TRUE(bytes.Allocate(broken.size()));
	std::memcpy(bytes.Data(), broken.data(), broken.size());
	// Starts as true, so the check at the end also fails if no alert was raised at all.
	bool held = true;
	std::vector<std::string> seen;
	// The handler runs while LoadNamed() is still waiting for its alert's answer, so it sees what
	// the buffer holds at that very moment.
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([&](const BAlert& alert) {
		      held = bytes.Data() != nullptr;
		      seen.push_back(alert.Text());
		      return int32(0);
	      });
	VTCloudObject object;
	EXPECT_FALSE(object.LoadNamed("broken.ply", "application/x-ply", &bytes));
	// The handler refers to local variables of this test, so the previous one has to be back
	// before they go out of scope.
	BPrivate::SetAlertHandler(std::move(previous));
	EXPECT_EQ(seen,
	    std::vector<std::string>{
	        "Unable to read the point cloud. Its PLY header is not valid."});
	EXPECT_FALSE(held);
	EXPECT_EQ(object.CountPoints(), 0u);
}

TEST_F(MainWinTest, AnotherTextFileReloadsTheSameObject)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	VTObject* object = tester.Object(1);
	BView* panel = tester.Panel(1);
	EXPECT_EQ(tester.Count(1), 300u);
	Choose(1, "other.txt");
	// Both pointers stay the same, so the file was read into the object and panel already there;
	// only the count moves, from 300 to 120.
	EXPECT_EQ(tester.Object(1), object);
	EXPECT_EQ(tester.Panel(1), panel);
	EXPECT_EQ(tester.Count(1), 120u);
}

TEST_F(MainWinTest, SlotTwoRevealsTheSliderAndTheWindowFitsBothPanels)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	EXPECT_EQ(fWindow->Bounds().Width(), 350.0f);
	// One set alone gives nothing to morph, so the slider stays hidden and the label keeps its
	// hint until slot 2 is filled.
	EXPECT_TRUE(tester.SliderHidden());
	EXPECT_EQ(tester.Label(), "Use the menu to load objects");

	Choose(2, AddOn("addon-wide"));
	EXPECT_EQ(tester.Label(), "Morphing:");
	// As wide as its text needs, and never narrower than 50.
	EXPECT_GE(tester.LabelWidth(), float(s_MWLabelSize));
	{
		BAutolock lock(fWindow);
		float needed = 0;
		// A throwaway view with the same text tells the width that the text needs in the font in
		// use.
		BStringView(BRect(0, 0, 1, 1), nullptr, "Morphing:")
		    .GetPreferredSize(&needed, nullptr);
		EXPECT_GE(tester.LabelWidth(), needed);
	}
	EXPECT_FALSE(tester.SliderHidden());
	const BRect first = tester.PanelFrame(1);
	const BRect second = tester.PanelFrame(2);
	// Edges of a BRect belong to it, so panels that touch without overlapping differ by one: if
	// the first ends at 199, the second begins at 200.
	EXPECT_EQ(second.top, first.bottom + 1);
	// The add-on's panel is wider than the 350 the window had, and the window grows to fit it.
	EXPECT_EQ(fWindow->Bounds().Width(), 500.0f);
	// Every row of both panels shows, the second's border included.
	EXPECT_EQ(fWindow->Bounds().Height(), second.bottom);
}

TEST_F(MainWinTest, TheControlsKeepTheirGeometryWhateverWidthCameBefore)
{
	// The row and the panels as the window's width gives them: the label
	// from the button to the margin (or as wide as "Morphing:" needs), the
	// slider after it to the margin, panels that follow both sides across.
	const auto expectGeometry = [](MainWinTester& tester, MainWin* window) {
		const float width = window->Bounds().Width();
		const float margin = float(s_MWMargin);
		const BRect label = tester.LabelFrame();
		const BRect slider = tester.SliderFrame();
		EXPECT_EQ(label.left, tester.ButtonRight() + margin);
		// The label has two widths: fitted to its text once there is something to morph, otherwise
		// stretched to the right margin for the longer hint.
		if (tester.Label() == "Morphing:") {
			EXPECT_GE(label.Width(), float(s_MWLabelSize));
			EXPECT_LT(label.Width(), 150.0f);
		} else {
			EXPECT_EQ(label.right, width - margin);
		}
		EXPECT_GE(slider.left, label.left + float(s_MWLabelSize) + margin);
		EXPECT_EQ(slider.right, width - margin);
		// The progress bar of long work lies over the label and the slider.
		{
			BAutolock lock(window);
			const BRect progress = tester.Progress()->Frame();
			EXPECT_EQ(progress.left, label.left);
			EXPECT_EQ(progress.right, width - margin);
		}
		for (int slot : {1, 2}) {
			BView* panel = tester.Panel(slot);
			BAutolock lock(window);
			// An empty slot has no panel, as in the first call below. A panel that does not follow
			// both sides keeps its own width and is passed over.
			if (panel != nullptr
			    && panel->ResizingMode() == B_FOLLOW_LEFT_RIGHT) {
				EXPECT_EQ(panel->Frame().Width(), width) << "slot " << slot;
			}
		}
	};

	// A run that ended 607 units wide.
	Close();
	// Stored after Close(), because a closing window stores its own frame and would overwrite this
	// one.
	BMessage frame('RecP');
	frame.AddRect("rect", BRect(100, 100, 707, 300));
	// Stored as the last run's window did: a lookup, then its store.
	delete g_Preferences->FindPref("Main Window", 0);
	g_Preferences->AddPref(&frame, "Main Window", 0);
	// Has to go into fWindow, as TearDown() closes whatever window that member holds.
	fWindow = new MainWin(BRect(100, 100, 300, 300));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	MainWinTester tester(fWindow);
	// The stored 607 is not taken over: with no panels the window starts at its standard width,
	// and the controls must fit that.
	EXPECT_EQ(fWindow->Bounds().Width(), float(s_MWWidth));
	EXPECT_EQ(tester.Label(), "Use the menu to load objects");
	expectGeometry(tester, fWindow);
	Choose(1, "points.txt");
	Choose(2, "other.txt");
	expectGeometry(tester, fWindow);

	// A wide panel in slot 1, then a narrow one in its place.
	Choose(1, AddOn("addon-wide"));
	EXPECT_EQ(fWindow->Bounds().Width(), 500.0f);
	expectGeometry(tester, fWindow);
	Choose(1, "points.txt");
	// The window shrinks again once the wide panel is gone, so its width follows the panels now in
	// the slots and not the widest so far.
	EXPECT_EQ(fWindow->Bounds().Width(), float(s_MWWidth));
	expectGeometry(tester, fWindow);
	EXPECT_FALSE(tester.SliderHidden());
}

TEST_F(MainWinTest, SlotTwoAloneTakesThePlaceUnderTheControls)
{
	MainWinTester tester(fWindow);
	Choose(2, "points.txt");
	EXPECT_EQ(tester.Object(1), nullptr);
	// Slot 2's panel takes the first place instead of leaving a gap for the empty slot 1.
	EXPECT_EQ(tester.PanelFrame(2).top, tester.FirstPanelTop());
	EXPECT_EQ(fWindow->Bounds().Height(), tester.PanelFrame(2).bottom);
	// Filling slot 2 is what reveals the slider, even with slot 1 empty.
	EXPECT_FALSE(tester.SliderHidden());
}

TEST_F(
    MainWinTest, TheThreeDWindowOpensBesideTheMainWindowUnlessItRemembersAFrame)
{
	MainWinTester tester(fWindow);
	Send(kMsgOpen3D);
	ASSERT_NE(tester.View(), nullptr);
	const BRect main = fWindow->Frame();
	const BRect view = tester.View()->Frame();
	// The main window reaches from x = 100 to 450 here, so the 3D window must start beyond 450,
	// level with its top.
	EXPECT_GT(view.left, main.right);
	EXPECT_EQ(view.top, main.top);
	EXPECT_EQ(view.Width(), 200.0f);
	EXPECT_EQ(view.Height(), 200.0f);
	EXPECT_TRUE(BScreen(fWindow).Frame().Contains(view));
}

TEST_F(MainWinTest, ARememberedThreeDFrameWinsOverThePlaceBeside)
{
	BMessage frame('RecP');
	// 300 by 250 at (30, 40): unlike the default 200 by 200 and unlike the place beside the main
	// window, so both position and size can only come from the store.
	frame.AddRect("rect", BRect(30, 40, 330, 290));
	// As in the geometry test, a lookup comes before the store, and its result is the caller's to
	// delete.
	delete g_Preferences->FindPref("3D View", 0);
	g_Preferences->AddPref(&frame, "3D View", 0);
	MainWinTester tester(fWindow);
	Send(kMsgOpen3D);
	ASSERT_NE(tester.View(), nullptr);
	EXPECT_EQ(tester.View()->Frame(), BRect(30, 40, 330, 290));
}

TEST_F(MainWinTest, TheThreeDWindowOpensOnceAndShowsTheMorph)
{
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	Choose(2, "other.txt");
	Send(kMsgOpen3D);
	ViewWindow* view = tester.View();
	ASSERT_NE(view, nullptr);
	Send(kMsgOpen3D);
	// A second request must find the open window and not make another.
	EXPECT_EQ(tester.View(), view);
	EXPECT_TRUE(tester.UpdateEnabled());
	EXPECT_TRUE(Shown("File")[2].enabled) << "Save result";
	EXPECT_TRUE(Shown("View")[1].enabled) << "Update view";
	{
		BAutolock lock(fWindow);
		ASSERT_NE(view->CurrentPoints(), nullptr);
		// The fixture wrote points.txt and other.txt as circles of 300 and 120 points, so the
		// expected morph can be rebuilt here. The slider has not been moved, hence the 0.0.
		VTPoints a = VTPoints::Circle(300);
		VTPoints b = VTPoints::Circle(120);
		EXPECT_EQ(view->CurrentPoints()->CountPoints(),
		    VTPoints::Morphing(a, b, 0.0f).CountPoints());
	}
}

TEST_F(MainWinTest, SavingWritesTheShownSetOrSaysThereIsNothing)
{
	// Has the fields of a file panel's save message: the folder as a ref and the name as a string.
	// Sending copies it, so the same message serves twice.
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
	// With slot 2 empty, the shown set is slot 1's unchanged, so the saved file must equal
	// points.txt byte for byte.
	Send(kMsgOpen3D);
	ASSERT_EQ(BMessenger(fWindow).SendMessage(&save), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(Read(fRoot / "saved.txt"), Read(fRoot / "points.txt"));
}

TEST_F(MainWinTest, SavingWritesTheFormatTheNameAsksFor)
{
	// The shown set saved under four names; each file reads back, by its
	// content, to the set the 3D window shows.
	MainWinTester tester(fWindow);
	Choose(1, "points.txt");
	Send(kMsgOpen3D);
	std::unique_ptr<VTPoints> shown;
	{
		BAutolock lock(fWindow);
		ASSERT_NE(tester.View()->CurrentPoints(), nullptr);
		// A copy, so that the comparisons below need neither the lock nor the window's own set.
		shown = std::make_unique<VTPoints>(*tester.View()->CurrentPoints());
	}
	// The save panel's menu tells the format it chose (its order: the
	// toolkit's own, PLY, PLY as text, PCD, XYZ), which wins over the name.
	const struct {
		// The extension counts without regard to case, as saved.PCD shows, and a name without one
		// gets the toolkit's own format.
		const char* name;
		// How the file must begin. XYZ has no header, so that case is judged by reading it back.
		const char* start;
		cloud_format format;
		int32 chosen; // -1: no menu
	} cases[] = {
	    {"saved.ply", "ply\nformat binary_little_endian", kCloudPLY, -1},
	    {"saved.PCD", "# .PCD v0.7", kCloudPCD, -1},
	    {"saved.xyz", "", kCloudXYZ, -1},
	    {"saved", "#N", kCloudXYZ, -1},
	    {"scan.dat", "ply\nformat binary_little_endian", kCloudPLY, 1},
	    {"scan.out", "# .PCD v0.7", kCloudPCD, 3},
	    {"scan.ply", "ply\nformat ascii", kCloudPLY, 2},
	};
	entry_ref folder;
	ASSERT_EQ(RefFor(fRoot.c_str(), &folder), B_OK);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BMessage save(kMsgSaveChosen);
		save.AddRef("directory", &folder);
		save.AddString("name", c.name);
		// The field is left out for -1, so that the name alone decides. For scan.ply the choice of
		// PLY as text must win, where saved.ply gives the binary form.
		if (c.chosen >= 0)
			save.AddInt32("format", c.chosen);
		AlertLog alerts;
		ASSERT_EQ(BMessenger(fWindow).SendMessage(&save), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		EXPECT_TRUE(alerts.Seen().empty());
		const std::vector<char> file = Read(fRoot / c.name);
		const std::string bytes(file.begin(), file.end());
		EXPECT_EQ(bytes.substr(0, std::strlen(c.start)), c.start);
		// The toolkit's own format is judged by its start alone; the format given for it in the
		// table is not used.
		if (std::strcmp(c.name, "saved") == 0)
			continue;
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> read(ReadPointCloud(
		    c.format, bytes.data(), bytes.size(), &info, &error));
		ASSERT_NE(read, nullptr) << error;
		// The counts must agree before the bytes are compared, since the length below comes from
		// the shown set.
		ASSERT_EQ(read->CountPoints(), shown->CountPoints());
		// 12 bytes are the three 4-byte floats of a point. The comparison is bit for bit, so XYZ
		// and text PLY must also write enough digits to give back the same floats.
		EXPECT_EQ(std::memcmp(read->Coords(), shown->Coords(),
		              12 * size_t(shown->CountPoints())),
		    0);
	}
}

TEST_F(MainWinTest, AFarScanShowsItsShiftAndIsSavedWhereItIs)
{
	// A scan in a geographic frame: its panel tells the shift, and the
	// result saved as PLY carries it back, in double.
	ForgetCloudShift();
	MainWinTester tester(fWindow);
	std::ofstream(fRoot / "site.xyz") << "5012345.678 4001234.5 312.25\n"
	                                     "5012346.001 4001230.25 10\n";
	Choose(1, "site.xyz");
	ASSERT_NE(dynamic_cast<VTCloudObject*>(tester.Object(1)), nullptr);
	{
		BAutolock lock(fWindow);
		EXPECT_EQ(VTCloudViewTester::Name(tester.Panel(1)), "site.xyz");
		// x and y are cut to whole thousands and the small z is left alone, so the first point is
		// held as 345.678, 1234.5 - 1000 = 234.5 and 312.25. Unshifted, a float near five million
		// moves in steps of 0.5 and would lose the .678.
		EXPECT_EQ(VTCloudViewTester::Shift(tester.Panel(1)),
		    "Shifted by (5012000, 4001000, 0)");
	}
	Send(kMsgOpen3D);
	BMessage save(kMsgSaveChosen);
	entry_ref folder;
	ASSERT_EQ(RefFor(fRoot.c_str(), &folder), B_OK);
	save.AddRef("directory", &folder);
	save.AddString("name", "result.xyz");
	ASSERT_EQ(BMessenger(fWindow).SendMessage(&save), B_OK);
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	const std::vector<char> saved = Read(fRoot / "result.xyz");
	// Where the scan is, to the float it was read to.
	EXPECT_EQ(
	    std::string(saved.begin(), saved.end()).substr(0, 12), "5012345.6780");
	// The shift is kept outside the window and would outlive it, so it is dropped for the tests
	// that follow, as it was at the start for this one.
	ForgetCloudShift();
}

TEST_F(MainWinTest, TheAboutBoxGivesOKToEscape)
{
	int32 escape = -1;
	std::vector<std::string> buttons;
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([&](const BAlert& alert) {
		      // Returning the escape index answers the box as the Escape key would, which must
		      // pick OK and not the help button.
		      escape = alert.EscapeIndex();
		      for (int32 i = 0; i < alert.CountButtons(); i++)
			      buttons.push_back(alert.ButtonLabel(i));
		      return alert.EscapeIndex();
	      });
	Send(B_ABOUT_REQUESTED);
	BPrivate::SetAlertHandler(std::move(previous));
	EXPECT_EQ(buttons, (std::vector<std::string>{"More... (help)", "OK"}));
	EXPECT_EQ(escape, 1);
}

TEST_F(MainWinTest, ClosingKeepsTheFrameAndThePanelFolder)
{
	fWindow->Lock();
	// Away from the (100, 100) that the new window is given below, so that finding it at (140,
	// 160) proves the stored frame was used.
	fWindow->MoveTo(140, 160);
	fWindow->Unlock();
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_EQ(g_FilePanel->SetPanelDirectory(fRoot.c_str()), B_OK);
	Close();
	fWindow = new MainWin(BRect(100, 100, 300, 300));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(140, 160));
	entry_ref shown;
	// The panel is asked after the new window is made, so the folder has to survive the closing of
	// the old one.
	ASSERT_EQ(g_FilePanel->GetPanelDirectory(&shown), B_OK);
	entry_ref expected;
	ASSERT_EQ(RefFor(fRoot.c_str(), &expected), B_OK);
	EXPECT_TRUE(shown == expected);
}

namespace {

// Passes what the window's work tells on to the window, and notes it: the
// busy states, the fractions, and whether the bar showed each time.
class BusyRecorder : public BusyIndicator {
public:
	explicit BusyRecorder(MainWin* window) : fWindow(window) {}

	void ShowBusy(bool busy) override
	{
		{
			// The guard ends before the call is passed on, so fLock is not held while the window
			// does its part.
			std::lock_guard<std::mutex> guard(fLock);
			busyStates.push_back(busy);
		}
		fWindow->ShowBusy(busy);
	}
	void ShowProgress(float fraction) override
	{
		// The window gets the fraction first, because barShown notes what the bar looks like as a
		// result of it.
		fWindow->ShowProgress(fraction);
		std::lock_guard<std::mutex> guard(fLock);
		fractions.push_back(fraction);
		barShown.push_back(!MainWinTester(fWindow).Progress()->IsHidden());
	}

	// Guards the three lists below, and is public because the test takes it too when it reads
	// them. Each ShowProgress() adds to both fractions and barShown, so equal indexes belong
	// together.
	std::mutex fLock;
	std::vector<bool> busyStates;
	std::vector<float> fractions;
	std::vector<bool> barShown;

private:
	MainWin* fWindow;
};

} // namespace

TEST_F(MainWinTest, LongWorkShowsTheBusyCursorAndAProgressBar)
{
	// The cursor is the application's.
	BApplication app("application/x-vnd.AKelmon-Vantrel.BusyTest");
	MainWinTester tester(fWindow);
	fWindow->ShowBusy(true);
	EXPECT_EQ(driver::ShownCursor(), B_CURSOR_ID_PROGRESS);
	fWindow->ShowBusy(false);
	EXPECT_EQ(driver::ShownCursor(), B_CURSOR_ID_SYSTEM_DEFAULT);

	// Loading at once counts as long: a set large enough to tell how far
	// its reading has come.
	WritePoints("large.txt", 300000);
	BusyRecorder recorder(fWindow);
	// With no delay, work counts as long from its first moment, and what it tells goes to the
	// recorder.
	tester.WatchBusy(0, &recorder);
	Choose(1, "large.txt");
	EXPECT_EQ(tester.Count(1), 300000u);
	{
		std::lock_guard<std::mutex> guard(recorder.fLock);
		// One load gives one pair: busy set once and taken back once.
		EXPECT_EQ(recorder.busyStates, (std::vector<bool>{true, false}));
		// At least one step on the way, the full 1.0, and the closing -1.
		ASSERT_GE(recorder.fractions.size(), 3u);
		EXPECT_EQ(recorder.fractions.back(), -1.0f);
		// Stops before the last entry, the -1 that ends the progress, for which neither the range
		// nor the shown bar holds.
		for (size_t i = 0; i + 1 < recorder.fractions.size(); i++) {
			EXPECT_GE(recorder.fractions[i], 0.0f);
			EXPECT_TRUE(recorder.barShown[i]) << i;
			if (i > 0) {
				// The bar may stand still but not run backwards, not even where reading the file
				// gives way to the object's own work.
				EXPECT_GE(recorder.fractions[i], recorder.fractions[i - 1]);
			}
		}
		// Reading the file is the first part, the object's own the rest;
		// the end is always shown.
		EXPECT_GT(recorder.fractions.front(), 0.0f);
		// The small addition allows for rounding in the float.
		EXPECT_LE(recorder.fractions.front(), 0.3f + 1e-6f);
		EXPECT_EQ(recorder.fractions[recorder.fractions.size() - 2], 1.0f);
	}
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	EXPECT_EQ(driver::ShownCursor(), B_CURSOR_ID_SYSTEM_DEFAULT);
	{
		BAutolock lock(fWindow);
		EXPECT_TRUE(tester.Progress()->IsHidden());
	}

	// An update is watched the same way; the default delay lets a quick
	// one show nothing.
	tester.WatchBusy(500000, &recorder);
	// The delay is in microseconds, so work shorter than half a second is not shown as busy.
	Send(kMsgUpdate);
	std::lock_guard<std::mutex> guard(recorder.fLock);
	// Still the two states of the load: the quick update added none.
	EXPECT_EQ(recorder.busyStates.size(), 2u);
	// Null makes the window its own indicator again. The recorder goes with this test's scope,
	// before TearDown() closes the window, so the window must not go on pointing to it.
	tester.WatchBusy(500000, nullptr);
}
