/*
 * Checks the settings store against a real file in a temporary folder. The usual path is a block
 * in which a store takes values and then goes out of scope, since its end is what writes the file;
 * after the block the test reads the file as a raw message or opens a second store on it. An entry
 * lies under its name with the index added as a letter, so index 0 gives A and index 4 gives E. A
 * lookup raises the count of pending work and a store lowers it, and WaitForEnd returns once the
 * count is back at zero.
 */
#include "Preferences.h"

#include <Message.h>
#include <Window.h>

#include <Screen.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A window that exists only as a model: it never runs, and goes with its
// owner.
struct TestWindow {
	BWindow* window;

	// BRect edges are inclusive, so the default frame from 10 to 109 and from 10 to 59 is 100 by
	// 50 pixels.
	explicit TestWindow(BRect frame = BRect(10, 10, 109, 59))
	    : window(new BWindow(frame, "test", B_TITLED_WINDOW, 0))
	{
	}
	~TestWindow()
	{
		// Quit must be called with the window locked, and it destroys the window itself, so no
		// delete follows.
		window->Lock();
		window->Quit();
	}
};

class PreferencesTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp writes the chosen name over the six X in place, so the pattern has to be a
		// writable buffer.
		std::string pattern = "/tmp/vtl-prefs-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		fPath = fFolder + "/ToolKit";
	}

	void TearDown() override
	{
		// With an error code remove_all reports a failure there instead of throwing out of the
		// cleanup.
		std::error_code ignored;
		std::filesystem::remove_all(fFolder, ignored);
	}

	void WriteFile(const std::string& bytes)
	{
		// The stream is a temporary, so the bytes are flushed and the file closed by the end of
		// this statement, before a store opens it.
		std::ofstream(fPath, std::ios::binary) << bytes;
	}

	std::string ReadFile() const
	{
		// A file that does not exist gives an empty string here, so callers that rely on its
		// content check for that themselves.
		std::ifstream in(fPath, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	// The settings message as the file holds it.
	BMessage Stored() const
	{
		std::string bytes = ReadFile();
		BMessage settings;
		// EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
		// return a message.
		EXPECT_EQ(
		    settings.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
		return settings;
	}

	std::string fFolder;
	std::string fPath;
};

} // namespace

// Three lookups meet two stores here, so one lookup is still pending when the store goes; its end
// writes the file all the same.
TEST_F(PreferencesTest, FirstRunGivesDefaultsAndWritesTheFileAtTheEnd)
{
	{
		Preferences store(fPath.c_str());
		EXPECT_EQ(store.Status(), B_OK);
		EXPECT_EQ(store.FindInt(1, "Do QBA install", 0), 1);
		BString* folder = store.FindString("", "FilePanelPath", 0);
		EXPECT_STREQ(folder->String(), "");
		delete folder;
		EXPECT_EQ(store.FindPref("Main Window", 0), nullptr);
		store.AddInt(1, "Do QBA install", 0);
		store.AddString("/home", "FilePanelPath", 0);
		// Values stay in memory until the store is destroyed at the end of this block.
		EXPECT_FALSE(std::filesystem::exists(fPath));
	}

	BMessage settings = Stored();
	EXPECT_EQ(settings.what, uint32('Pref'));
	BMessage entry;
	ASSERT_EQ(settings.FindMessage("Do QBA installA", &entry), B_OK);
	EXPECT_EQ(entry.what, uint32('IntP'));
	EXPECT_EQ(entry.GetInt32("int", 0), 1);
	ASSERT_EQ(settings.FindMessage("FilePanelPathA", &entry), B_OK);
	EXPECT_EQ(entry.what, uint32('StrP'));
	EXPECT_STREQ(entry.GetString("str"), "/home");
	// Nothing is left beside the settings file.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder),
	              std::filesystem::directory_iterator()),
	    1);
}

TEST_F(PreferencesTest, AStoreReplacesTheEntryOfItsKey)
{
	{
		Preferences store(fPath.c_str());
		store.AddInt(7, "Do QBA install", 0);
		EXPECT_EQ(store.FindInt(0, "Do QBA install", 0), 7);
		store.AddInt(9, "Do QBA install", 0);
		EXPECT_EQ(store.FindInt(0, "Do QBA install", 0), 9);
		// An entry of another kind gives the default.
		store.AddString("text", "Kind", 4);
		// The entry under KindE is a string, so the integer lookup answers the caller's default of
		// -3, and the string lookup after it shows that the entry was left alone.
		EXPECT_EQ(store.FindInt(-3, "Kind", 4), -3);
		BString* text = store.FindString("", "Kind", 4);
		EXPECT_STREQ(text->String(), "text");
		delete text;
	}
	BMessage settings = Stored();
	type_code type;
	int32 count = 0;
	ASSERT_EQ(settings.GetInfo("Do QBA installA", &type, &count), B_OK);
	EXPECT_EQ(type, type_code(B_MESSAGE_TYPE));
	// A message can hold several values under one name; a count of 1 shows that the 9 took the
	// place of the 7 rather than joining it.
	EXPECT_EQ(count, 1);
	EXPECT_TRUE(settings.HasMessage("KindE"));

	Preferences again(fPath.c_str());
	EXPECT_EQ(again.Status(), B_OK);
	EXPECT_EQ(again.FindInt(0, "Do QBA install", 0), 9);
}

// The store before any lookup takes the count to -1, and two lookups bring it to 1. The second
// finds nothing, so a miss counts as well.
TEST_F(PreferencesTest, FindPrefHandsOutACopyAndCountsEveryLookup)
{
	Preferences store(fPath.c_str());
	BMessage custom('Cust');
	custom.AddFloat("zoom", 1.5f);
	store.AddPref(&custom, "View", 0);
	EXPECT_EQ(custom.what, uint32('Cust')); // the caller keeps its message

	BMessage* found = store.FindPref("View", 0);
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->what, uint32('Cust'));
	EXPECT_EQ(found->GetFloat("zoom", 0.0f), 1.5f);
	delete found;
	EXPECT_EQ(store.FindPref("View", 1), nullptr);
	// One store settled before any lookup; two lookups since.
	EXPECT_EQ(store.CountPending(), 1);
}

TEST_F(PreferencesTest, WindowsGetTheirStoredFrameAndStoreItBack)
{
	{
		BMessage frame('RecP');
		frame.AddRect("rect", BRect(100, 80, 499, 379));
		Preferences store(fPath.c_str());
		store.AddPref(&frame, "Main Window", 0);

		TestWindow main;
		store.SizeWindow("Main Window", main.window);
		EXPECT_EQ(main.window->Frame(), BRect(100, 80, 499, 379));
		EXPECT_EQ(main.window->Bounds(), BRect(0, 0, 399, 299));

		// Moving keeps the size: the 400 by 300 window at (5, 6) ends at 404 and 305, the frame
		// expected in the file below.
		main.window->MoveTo(5, 6);
		store.CloseWindow(main.window);
	}
	BMessage settings = Stored();
	BMessage entry;
	ASSERT_EQ(settings.FindMessage("Main WindowA", &entry), B_OK);
	EXPECT_EQ(entry.what, uint32('RecP'));
	BRect frame;
	ASSERT_EQ(entry.FindRect("rect", &frame), B_OK);
	EXPECT_EQ(frame, BRect(5, 6, 404, 305));
}

TEST_F(PreferencesTest, AFrameKeptOffTheScreensComesBackOnOne)
{
	BMessage frame('RecP');
	// The frame is 200 by 150 pixels and lies wholly off the screens, so the position has to
	// change while the size stays.
	frame.AddRect("rect", BRect(-5000, 9000, -4801, 9149));
	Preferences store(fPath.c_str());
	store.AddPref(&frame, "Main Window", 0);
	TestWindow main;
	store.SizeWindow("Main Window", main.window);
	const BRect placed = main.window->Frame();
	const std::vector<BRect> areas = BPrivate::ScreenAreas();
	ASSERT_FALSE(areas.empty());
	EXPECT_TRUE(areas.front().Contains(placed));
	EXPECT_GT(placed.top, areas.front().top);
	EXPECT_EQ(main.window->Bounds(), BRect(0, 0, 199, 149));
	store.CloseWindow(main.window);
}

TEST_F(PreferencesTest, WindowsOfOneNameTakeTheFirstFreeOfFiveIndexes)
{
	Preferences store(fPath.c_str());
	TestWindow windows[6];
	for (int i = 0; i < 5; i++)
		store.SizeWindow("3D View", windows[i].window);
	EXPECT_EQ(store.CountPending(), 5);

	// The sixth keeps its frame, counts nothing and stores nothing.
	BRect builtIn = windows[5].window->Frame();
	store.SizeWindow("3D View", windows[5].window);
	EXPECT_EQ(store.CountPending(), 5);
	store.CloseWindow(windows[5].window);
	EXPECT_EQ(store.CountPending(), 5);
	EXPECT_EQ(windows[5].window->Frame(), builtIn);

	// Closing the first frees index 0 (letter A) for the next window.
	windows[0].window->MoveTo(300, 200);
	store.CloseWindow(windows[0].window);
	EXPECT_EQ(store.CountPending(), 4);
	store.SizeWindow("3D View", windows[5].window);
	EXPECT_EQ(windows[5].window->Frame().LeftTop(), BPoint(300, 200));
	// Window 0 was closed before and no longer holds an index, so closing it again counts nothing;
	// windows 1 to 5 take the count from 5 to 0.
	for (TestWindow& window : windows)
		store.CloseWindow(window.window);
	EXPECT_EQ(store.CountPending(), 0);
}

TEST_F(PreferencesTest, WaitForEndReturnsOnceEveryLookupIsStoredBack)
{
	Preferences store(fPath.c_str());
	TestWindow main;
	// What the main window does while it is built.
	store.SizeWindow("Main Window", main.window);
	store.FindInt(1, "Do QBA install", 0);
	store.AddInt(1, "Do QBA install", 0);
	delete store.FindString("", "FilePanelPath", 0);
	EXPECT_EQ(store.CountPending(), 2);

	std::atomic<bool> ended{false};
	// The result does not depend on when this thread gets to run: if it starts after the last
	// store, the count is already zero and WaitForEnd returns at once.
	std::thread waiter([&] {
		store.WaitForEnd();
		ended = true;
	});
	// What the main window's destructor does; only its last store brings
	// the count to zero and lets the waiter go.
	store.CloseWindow(main.window);
	EXPECT_EQ(store.CountPending(), 1);
	store.AddString("/tmp", "FilePanelPath", 0);
	EXPECT_EQ(store.CountPending(), 0);
	waiter.join();
	EXPECT_TRUE(ended);
}

TEST_F(PreferencesTest, WaitForEndBlocksWhileALookupIsOutstanding)
{
	Preferences store(fPath.c_str());
	delete store.FindString("", "FilePanelPath", 0);

	std::atomic<bool> ended{false};
	std::thread waiter([&] {
		store.WaitForEnd();
		ended = true;
	});
	// Gives the waiter 50 ms to return too early; the flag must still be false, as the string
	// lookup has not been stored back.
	snooze(50000);
	EXPECT_FALSE(ended);
	store.AddString("/tmp", "FilePanelPath", 0);
	waiter.join();
	EXPECT_TRUE(ended);
}

TEST_F(PreferencesTest, AFileOfGarbageGivesAnErrorAndIsReplacedAtTheEnd)
{
	// The length is given because the bytes hold a zero, at which a plain C string would end.
	WriteFile(std::string("\x13\x37 not a message at all \x00\xff", 26));
	{
		Preferences store(fPath.c_str());
		EXPECT_NE(store.Status(), B_OK);
		EXPECT_EQ(store.FindInt(4, "Do QBA install", 0), 4);
		store.AddInt(5, "Do QBA install", 0);
	}
	Preferences again(fPath.c_str());
	EXPECT_EQ(again.Status(), B_OK);
	EXPECT_EQ(again.FindInt(0, "Do QBA install", 0), 5);
}

TEST_F(PreferencesTest, AFailedWriteKeepsThePreviousFileWhole)
{
	{
		Preferences store(fPath.c_str());
		store.AddString("first run", "FilePanelPath", 0);
	}
	const std::string before = ReadFile();
	ASSERT_FALSE(before.empty());

	// A file size limit below the new settings makes the write fail the
	// way a full disk does.
	struct sigaction ignore = {}, previous;
	// Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
	// write return an error instead.
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGXFSZ, &ignore, &previous);
	rlimit limit, saved;
	getrlimit(RLIMIT_FSIZE, &saved);
	limit = saved;
	// Only the soft limit is lowered, so the saved one can be set again below. Sixteen bytes over
	// the old file is far too little for the 4096-character string.
	limit.rlim_cur = before.size() + 16;
	{
		Preferences store(fPath.c_str());
		ASSERT_EQ(store.Status(), B_OK);
		store.AddString(std::string(4096, 'x').c_str(), "FilePanelPath", 0);
		// Set last in the block, so that the limit is in force when the store's end writes the
		// file.
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	setrlimit(RLIMIT_FSIZE, &saved);
	sigaction(SIGXFSZ, &previous, nullptr);

	EXPECT_EQ(ReadFile(), before);
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fFolder),
	              std::filesystem::directory_iterator()),
	    1);
}

// A file that is not there counts as a first run, so the status is B_OK even though its folder is
// missing too.
TEST_F(PreferencesTest, AnUnwritableFolderLosesTheSettingsSilently)
{
	std::string path = fFolder + "/missing/ToolKit";
	{
		Preferences store(path.c_str());
		EXPECT_EQ(store.Status(), B_OK);
		store.AddInt(3, "Do QBA install", 0);
	}
	EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PreferencesTest,
    ATargetThatCannotBeWrittenIsLeftAsItIsAndNeverBlocksTheQuit)
{
	const struct {
		const char* name;
		std::function<void(const std::string&)> make;
	} cases[] = {
	    {"a read-only file",
	        [](const std::string& path) {
		        std::ofstream(path) << "kept";
		        chmod(path.c_str(), 0444);
	        }},
	    {"a pipe nobody reads",
	        [](const std::string& path) { mkfifo(path.c_str(), 0600); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(fPath);
		c.make(fPath);
		struct stat before;
		ASSERT_EQ(stat(fPath.c_str(), &before), 0);
		std::atomic<bool> ended{false};
		// The store lives on a thread of its own, so that a save that hangs fails the test instead
		// of stopping it.
		std::thread quit([&] {
			{
				Preferences store(fPath.c_str());
				store.AddInt(3, "Do QBA install", 0);
			}
			ended = true;
		});
		// Waits up to 500 times 10 ms, about five seconds.
		for (int i = 0; i < 500 && !ended; i++)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		EXPECT_TRUE(ended) << "the store's end waits on its file";
		if (!ended) {
			// Lets a save that waits for a reader go on.
			const int reader = open(fPath.c_str(), O_RDONLY | O_NONBLOCK);
			// The reader stays open until the thread has ended, since writing to a pipe without a
			// reader raises SIGPIPE.
			quit.join();
			close(reader);
			continue;
		}
		quit.join();
		struct stat after;
		ASSERT_EQ(stat(fPath.c_str(), &after), 0);
		// The same inode shows that no new file was moved over the target, which would have left
		// the name and changed the file behind it.
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_mode, before.st_mode);
		if (S_ISREG(after.st_mode)) {
			EXPECT_EQ(ReadFile(), "kept");
		}
	}
}
