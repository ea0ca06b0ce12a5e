// The link to the documentation browser, against copies of the stand-in
// browser (StandInBrowser.cpp). The program keeps the user's registry,
// sockets and desktop out of reach: before any test runs, XDG_RUNTIME_DIR
// and XDG_DATA_HOME point into a private temporary folder, and VTL_OPENER
// names a script there that records the files it is asked to open. Each
// test then installs its own browser copy, with its own "Add-ons" folder,
// and plays the toolkit from a folder of its own.
#include "QuorbelCommander.h"

#include "AppLauncher.h"
#include "AppRegistry.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Messenger.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Must match the signature in StandInBrowser.cpp to the letter, since the roster and BMessenger
// find the browser by this string. Its punctuation ("x.vnd-") differs from that of the toolkit's
// signature below ("x-vnd.").
const char kBrowserSignature[] = "application/x.vnd-AKelmon.Quorbel";
const char kToolkitSignature[] = "application/x-vnd.AKelmon-Vantrel.Toolkit";
const char kDocumentation[] = "VTL Toolkit Documentation";
const char kAddOn[] = "QBVTLT";

// The private folder of this test program, set up before main().
const fs::path& Root()
{
	// A function-local static: the folder, the script and the environment are made on the first
	// call, and later calls only return the path.
	static const fs::path root = [] {
		char pattern[] = "/tmp/vtl-quorbel-XXXXXX";
		const char* made = mkdtemp(pattern);
		fs::path path = made != nullptr ? made : "/tmp";
		fs::create_directory(path / "run");
		// The XDG specification asks for a runtime directory that only its owner can access, hence
		// mode 0700.
		fs::permissions(path / "run", fs::perms::owner_all);
		fs::create_directory(path / "data");
		// Appends its first argument as one line to "opened", so the number of lines is the number
		// of files asked for. The temporary stream closes at the end of the statement, which
		// leaves the script complete before anything can run it.
		std::ofstream(path / "opener")
		    << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
		    << (path / "opened").string() << "'\n";
		fs::permissions(path / "opener", fs::perms::owner_all);
		setenv("XDG_RUNTIME_DIR", (path / "run").c_str(), 1);
		setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
		setenv("VTL_OPENER", (path / "opener").c_str(), 1);
		return path;
	}();
	// Registered once `root` is built, so that the removal runs before the
	// path is destroyed at exit, not after.
	static const bool s_removedAtExit = std::atexit([] {
		// With an error code the removal reports failure instead of throwing; an exception leaving
		// an exit handler would terminate the program.
		std::error_code ignored;
		fs::remove_all(Root(), ignored);
	}) == 0;
	(void)s_removedAtExit;
	return root;
}

// Initialized before main(), which forces the first call of Root() and so sets the environment
// before any test or BApplication exists.
const bool s_rootMade = !Root().empty();

// A missing file gives an empty list rather than an error. Opened() and Record() rely on this: no
// file means that nothing was opened or recorded yet.
std::vector<std::string> ReadLines(const fs::path& path)
{
	std::vector<std::string> lines;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line))
		lines.push_back(line);
	return lines;
}

// Polls every 5 ms until the condition holds or the patience runs out. The condition is tested
// before the deadline, so it is tried at least once; the steady clock keeps changes of the system
// time out of the wait.
bool Eventually(const std::function<bool()>& condition,
    std::chrono::milliseconds patience = std::chrono::seconds(10))
{
	auto deadline = std::chrono::steady_clock::now() + patience;
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// What an alert showed, copied inside the alert handler so that a test can check it after
// InstallAddOn() has returned.
struct SeenAlert {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	button_width width;
	alert_type type;
	int32 escape;
};

// Gives each test a fresh browser folder and application folder, and answers alerts in the user's
// place: the handler notes each alert in fAlerts and returns fAnswer as the button pressed.
class QuorbelCommanderTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(s_rootMade);
		// Counts up across the tests of one run, so the folders are "case-1", "case-2" and so on,
		// and no test meets the files of an earlier one.
		static int s_case = 0;
		fCase = Root() / ("case-" + std::to_string(++s_case));
		fBrowserFolder = fCase / "browser";
		fAppFolder = fCase / "app";
		fs::create_directories(fBrowserFolder / "Add-ons");
		fs::create_directories(fAppFolder / "Doc");
		std::ofstream(fAppFolder / "Doc" / "index.html") << "<html></html>\n";
		fBrowser = fBrowserFolder / "StandInBrowser";
		fs::copy_file(VTL_STAND_IN_BROWSER, fBrowser);
		// This file is shared by all tests, unlike the case folders. Removing it when it does not
		// exist is no error.
		fs::remove(Root() / "opened");
		// Ties the signature to this test's copy, so that a launch by signature starts this one.
		ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(
		              kBrowserSignature, fBrowser.c_str()),
		    B_OK);
		// No program is made at this path; what matters is its folder, which holds
		// "Doc/index.html" and, in some tests, the plug-in.
		BPrivate::AppLauncher::SetOwnExecutableForTesting(
		    (fAppFolder / "vtltoolkit").c_str());
		fApp = std::make_unique<BApplication>(kToolkitSignature);
		ASSERT_EQ(fApp->InitCheck(), B_OK);
		// The handler captures `this`, so TearDown() has to put the previous one back before the
		// fixture is destroyed.
		fPrevious = BPrivate::SetAlertHandler([this](const BAlert& alert) {
			SeenAlert seen{alert.Title(), alert.Text(), {}, alert.ButtonWidth(),
			    alert.Type(), alert.EscapeIndex()};
			for (int32 i = 0; i < alert.CountButtons(); i++)
				seen.buttons.push_back(alert.ButtonLabel(i));
			fAlerts.push_back(seen);
			return fAnswer;
		});
	}

	void TearDown() override
	{
		BPrivate::SetAlertHandler(std::move(fPrevious));
		// Before fApp goes, because quitting the browser still uses the roster and messengers.
		TearDownBrowser();
		fApp.reset();
		BPrivate::AppLauncher::SetOwnExecutableForTesting(nullptr);
	}

	// Every browser the test started quits before the next case.
	void TearDownBrowser()
	{
		app_info info;
		// Repeats until the roster knows no browser, in case a test left more than one. Each wait
		// follows the team just asked to quit, not the signature, which another instance could
		// share.
		while (be_roster->GetAppInfo(kBrowserSignature, &info) == B_OK) {
			BMessenger(kBrowserSignature).SendMessage(B_QUIT_REQUESTED);
			EXPECT_TRUE(Eventually([&] {
				app_info now;
				return be_roster->GetRunningAppInfo(info.team, &now) != B_OK;
			})) << "the browser did not quit";
		}
	}

	void Configure(const std::vector<std::string>& lines)
	{
		std::ofstream out(fBrowserFolder / "config");
		for (const std::string& line : lines)
			out << line << "\n";
	}

	void PutAddOnBesideTheApp()
	{
		std::ofstream(fAppFolder / kAddOn) << "plug-in";
	}

	// A commander that knows the plug-in as installed.
	void Install(QuorbelCommander& commander)
	{
		// Puts the file in place directly, so InstallAddOn() finds it there, returns 1 and shows
		// no alert. Show() needs this first; without it, it returns 2 and opens the HTML index.
		std::ofstream(fBrowserFolder / "Add-ons" / kAddOn) << "plug-in";
		ASSERT_EQ(commander.InstallAddOn(), 1);
	}

	std::vector<std::string> Record() const
	{
		return ReadLines(fBrowserFolder / "record");
	}

	std::vector<std::string> Opened() const
	{
		return ReadLines(Root() / "opened");
	}

	std::string IndexPath() const
	{
		return (fAppFolder / "Doc" / "index.html").string();
	}

	// Waits for the first line in the record as well as for a valid messenger. That line is
	// "Ready" without a "Hide" before it, since here the test launches the browser and not the
	// commander.
	void StartBrowser()
	{
		ASSERT_EQ(be_roster->Launch(kBrowserSignature), B_OK);
		ASSERT_TRUE(
		    Eventually([] { return BMessenger(kBrowserSignature).IsValid(); }));
		ASSERT_TRUE(Eventually([this] { return !Record().empty(); }));
	}

	fs::path fCase;
	fs::path fBrowserFolder;
	fs::path fAppFolder;
	fs::path fBrowser;
	std::unique_ptr<BApplication> fApp;
	std::vector<SeenAlert> fAlerts;
	// Index of the button the handler presses: for the installation question 0 is "Yes", 1 "No"
	// and 2 "Don't ask anymore".
	int32 fAnswer = 0;
	BPrivate::AlertHandler fPrevious;
};

TEST_F(QuorbelCommanderTest, InstallAddOnAsksMovesAndConfirms)
{
	PutAddOnBesideTheApp();
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	fAnswer = 0;
	EXPECT_EQ(commander.InstallAddOn(), 0);
	// An assertion that ends the test, because the lines below index both alerts: the question,
	// then the confirmation.
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[0].title, "Add-on installation");
	EXPECT_EQ(fAlerts[0].text, "Would you like to install the VTL Toolkit's "
	                           "documentation for Quorbel?");
	EXPECT_EQ(fAlerts[0].buttons,
	    (std::vector<std::string>{"Yes", "No", "Don't ask anymore"}));
	EXPECT_EQ(fAlerts[0].width, B_WIDTH_FROM_LABEL);
	EXPECT_EQ(fAlerts[0].type, B_IDEA_ALERT);
	// Escape or closing the question moves nothing: it answers "No".
	EXPECT_EQ(fAlerts[0].escape, 1);
	EXPECT_EQ(fAlerts[1].title, "Add-on installation");
	EXPECT_EQ(fAlerts[1].text, "Add-on successfully installed!");
	EXPECT_EQ(fAlerts[1].buttons, std::vector<std::string>{"OK"});
	EXPECT_EQ(fAlerts[1].width, B_WIDTH_AS_USUAL);
	EXPECT_EQ(fAlerts[1].type, B_INFO_ALERT);
	// Moved, not copied.
	EXPECT_FALSE(fs::exists(fAppFolder / kAddOn));
	EXPECT_EQ(ReadLines(fBrowserFolder / "Add-ons" / kAddOn),
	    std::vector<std::string>{"plug-in"});

	// The next start finds it there and asks nothing.
	QuorbelCommander next(kDocumentation, kAddOn, "Doc/index.html");
	// A new commander remembers nothing of the first, so the 1 comes from the file in "Add-ons";
	// the alert count stays at 2.
	EXPECT_EQ(next.InstallAddOn(), 1);
	EXPECT_EQ(fAlerts.size(), 2u);
}

TEST_F(QuorbelCommanderTest, InstallAddOnDeclinedMovesNothing)
{
	// "No" gives 6 and "Don't ask anymore" gives 5; either way the file stays beside the
	// application.
	struct Case {
		int32 button;
		int expected;
	} cases[] = {{1, 6}, {2, 5}};
	for (const Case& c : cases) {
		PutAddOnBesideTheApp();
		fAlerts.clear();
		fAnswer = c.button;
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		EXPECT_EQ(commander.InstallAddOn(), c.expected) << c.button;
		EXPECT_EQ(fAlerts.size(), 1u) << "no confirmation after " << c.button;
		EXPECT_TRUE(fs::exists(fAppFolder / kAddOn));
		EXPECT_FALSE(fs::exists(fBrowserFolder / "Add-ons" / kAddOn));
		// Not installed: help opens the HTML index and leaves the browser be.
		fs::remove(Root() / "opened");
		// Returns 2 after both refusals, whichever code InstallAddOn() gave.
		EXPECT_EQ(commander.Show("Summary", "Loading Bitmaps"), 2);
		// The opener is a separate process that may write after Show() has returned, so its line
		// is waited for.
		EXPECT_TRUE(Eventually([&] { return Opened().size() == 1; }));
		EXPECT_EQ(Opened(), std::vector<std::string>{IndexPath()});
		EXPECT_FALSE(be_roster->IsRunning(kBrowserSignature));
	}
}

TEST_F(QuorbelCommanderTest, InstallAddOnWithoutBrowserOrFolderOrFile)
{
	PutAddOnBesideTheApp();
	// The plug-in missing beside the application: 2, silently.
	{
		fs::path away = fCase / "elsewhere";
		// Only set aside, and moved back at the end of the block, because the last check expects
		// the plug-in beside the application.
		fs::rename(fAppFolder / kAddOn, away);
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		EXPECT_EQ(commander.InstallAddOn(), 2);
		// A link whose target is gone is no plug-in either.
		fs::create_symlink(fCase / "gone", fBrowserFolder / "Add-ons" / kAddOn);
		EXPECT_EQ(commander.InstallAddOn(), 2);
		fs::remove(fBrowserFolder / "Add-ons" / kAddOn);
		fs::rename(away, fAppFolder / kAddOn);
	}
	// A link to a plug-in counts as installed.
	{
		std::ofstream(fCase / "target") << "plug-in";
		// The plug-in also lies beside the application here, yet nothing is asked: a link with an
		// existing target is enough for 1.
		fs::create_symlink(
		    fCase / "target", fBrowserFolder / "Add-ons" / kAddOn);
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		EXPECT_EQ(commander.InstallAddOn(), 1);
		fs::remove(fBrowserFolder / "Add-ons" / kAddOn);
	}
	// No "Add-ons" folder, or a file of that name: 4.
	fs::remove_all(fBrowserFolder / "Add-ons");
	{
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		EXPECT_EQ(commander.InstallAddOn(), 4);
		std::ofstream(fBrowserFolder / "Add-ons") << "not a folder";
		EXPECT_EQ(commander.InstallAddOn(), 4);
	}
	// No browser registered, nor any in the folders searched: 4.
	fs::remove(fBrowser);
	{
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		EXPECT_EQ(commander.InstallAddOn(), 4);
	}
	// None of these cases gets as far as the question, so results 1, 2 and 4 come without an
	// alert.
	EXPECT_TRUE(fAlerts.empty());
	EXPECT_TRUE(fs::exists(fAppFolder / kAddOn));
}

TEST_F(QuorbelCommanderTest, InstallAddOnMoveFailureIsSilent)
{
	// A move between two file systems cannot be a rename; with the
	// "Add-ons" folder on another one the move fails.
	fs::path other = "/dev/shm";
	struct stat here, there;
	// On the same device a rename would succeed and there would be no failure to test, so the test
	// is skipped then, as it is when either folder cannot be examined.
	if (stat(fCase.c_str(), &here) != 0 || stat(other.c_str(), &there) != 0
	    || here.st_dev == there.st_dev)
		GTEST_SKIP() << "needs " << other << " on a file system of its own";
	char pattern[] = "/dev/shm/vtl-addons-XXXXXX";
	// Replaces the X's in `pattern` itself, so the later uses of `pattern` name the folder that
	// was made.
	ASSERT_NE(mkdtemp(pattern), nullptr);
	fs::remove_all(fBrowserFolder / "Add-ons");
	// The link passes as the "Add-ons" folder, but a rename into it crosses to the other file
	// system and fails. The question is still asked and answered "Yes", which leads to result 3.
	fs::create_directory_symlink(pattern, fBrowserFolder / "Add-ons");
	PutAddOnBesideTheApp();
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	fAnswer = 0;
	EXPECT_EQ(commander.InstallAddOn(), 3);
	EXPECT_EQ(fAlerts.size(), 1u) << "no confirmation after a failed move";
	EXPECT_TRUE(fs::exists(fAppFolder / kAddOn));
	EXPECT_FALSE(fs::exists(fs::path(pattern) / kAddOn));
	// This folder lies outside Root(), and the removal at exit deletes links without following
	// them, so it has to be removed here.
	fs::remove_all(pattern);
	// Still not installed: help opens the HTML index (waited for, so that
	// the opener's late line never lands in the next test's record).
	EXPECT_EQ(commander.Show(nullptr, nullptr), 2);
	EXPECT_TRUE(Eventually([&] { return Opened().size() == 1; }));
}

TEST_F(QuorbelCommanderTest, ShowAllLaunchesTheHiddenBrowser)
{
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	Install(commander);
	ASSERT_FALSE(be_roster->IsRunning(kBrowserSignature));
	EXPECT_EQ(commander.Show(nullptr, nullptr), 0);
	EXPECT_TRUE(commander.IsValid());
	std::vector<std::string> expected = {"Hide", "Ready",
	    "Open VTL Toolkit Documentation", "PSET Active true", "PGET Book",
	    "PSET Book VTL Toolkit Documentation"};
	EXPECT_EQ(Record(), expected);

	// The messenger is kept: a second request asks no 'Open'.
	EXPECT_EQ(commander.Show("Summary", "Doing an add-on"), 0);
	// The browser now reports the book set by the first request, so it is not set again and only
	// index and topic follow.
	expected.insert(
	    expected.end(), {"PSET Active true", "PGET Book", "PSET Index Summary",
	                        "PSET Topic Doing an add-on"});
	EXPECT_EQ(Record(), expected);
	EXPECT_TRUE(Opened().empty());
}

TEST_F(QuorbelCommanderTest, ShowWhileTheBookIsShownSetsIndexThenTopic)
{
	// The browser reports this book from the start, so the expected record has no 'PSET Book'.
	Configure({"book VTL Toolkit Documentation"});
	StartBrowser();
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	Install(commander);
	EXPECT_EQ(commander.Show("Summary", "Loading Bitmaps"), 0);
	EXPECT_EQ(Record(),
	    (std::vector<std::string>{"Ready", "Open VTL Toolkit Documentation",
	        "PSET Active true", "PGET Book", "PSET Index Summary",
	        "PSET Topic Loading Bitmaps"}));
}

TEST_F(QuorbelCommanderTest, BrowserThatQuitIsLaunchedAndAskedAgain)
{
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	Install(commander);
	ASSERT_EQ(commander.CheckMessenger(), 0);
	EXPECT_EQ(commander.CheckMessenger(), 0);
	app_info info;
	ASSERT_EQ(be_roster->GetAppInfo(kBrowserSignature, &info), B_OK);
	BMessenger(kBrowserSignature).SendMessage(B_QUIT_REQUESTED);
	// The quit is asynchronous. Waiting until the kept messenger is invalid makes sure that Show()
	// below has to launch a new browser.
	ASSERT_TRUE(Eventually([&] { return !commander.IsValid(); }));
	fs::remove(fBrowserFolder / "record");

	// A null index is skipped while the topic is still set. The new browser has no book, so the
	// book is set again.
	EXPECT_EQ(commander.Show(nullptr, "Using the application"), 0);
	EXPECT_EQ(
	    Record(), (std::vector<std::string>{"Hide", "Ready",
	                  "Open VTL Toolkit Documentation", "PSET Active true",
	                  "PGET Book", "PSET Book VTL Toolkit Documentation",
	                  "PSET Topic Using the application"}));
	app_info again;
	ASSERT_EQ(be_roster->GetAppInfo(kBrowserSignature, &again), B_OK);
	// A different team proves that a new process answered, not the old one.
	EXPECT_NE(again.team, info.team);
}

TEST_F(QuorbelCommanderTest, BrowserAnswersDecideTheResult)
{
	const std::vector<std::string> start
	    = {"Ready", "Open VTL Toolkit Documentation"};
	const std::vector<std::string> asked = {"Ready",
	    "Open VTL Toolkit Documentation", "PSET Active true", "PGET Book"};
	struct Case {
		const char* name;
		std::vector<std::string> config;
		int expected;
		bool indexOpened;
		std::vector<std::string> lastLines; // what follows `asked`
		// True when the conversation ends with the answer to 'Open'; the record is then compared
		// with `start` instead of `asked`.
		bool stopsAtOpen;
	} cases[] = {
	    {"unknown documentation", {"known Other Documentation"}, 7, false, {},
	        true},
	    {"reply without messenger", {"nomessenger"}, 10, false, {}, true},
	    {"no current book", {"noresult"}, 7, true, {}, false},
	    {"book refused", {"refuse Book"}, 10, false,
	        {"PSET Book VTL Toolkit Documentation"}, false},
	    {"index refused", {"refuse Index"}, 8, false,
	        {"PSET Book VTL Toolkit Documentation", "PSET Index Summary"},
	        false},
	    {"topic refused", {"refuse Topic"}, 9, false,
	        {"PSET Book VTL Toolkit Documentation", "PSET Index Summary",
	            "PSET Topic Loading Bitmaps"},
	        false},
	    {"replies without error", {"noerror"}, 0, false,
	        {"PSET Book VTL Toolkit Documentation", "PSET Index Summary",
	            "PSET Topic Loading Bitmaps"},
	        false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		Configure(c.config);
		// Otherwise the lines of the previous round would stay in front of this one's, and
		// StartBrowser() would take them for a sign that the browser is ready.
		fs::remove(fBrowserFolder / "record");
		fs::remove(Root() / "opened");
		StartBrowser();
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		Install(commander);
		EXPECT_EQ(commander.Show("Summary", "Loading Bitmaps"), c.expected);
		// For "index refused" this gives the four lines of `asked` plus the book and index lines,
		// six in all.
		std::vector<std::string> expected = c.stopsAtOpen ? start : asked;
		expected.insert(expected.end(), c.lastLines.begin(), c.lastLines.end());
		EXPECT_EQ(Record(), expected);
		if (c.indexOpened) {
			EXPECT_TRUE(Eventually([&] { return Opened().size() == 1; }));
		} else {
			// There is no event to wait for when nothing should open, so a wrongly started opener
			// gets a moment to leave its line before the count.
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		EXPECT_EQ(Opened().size(), c.indexOpened ? 1u : 0u);
		// The next round's configuration takes effect only in a newly started browser.
		TearDownBrowser();
	}
}

TEST_F(QuorbelCommanderTest, SilentBrowserTimesOut)
{
	for (const char* muted : {"Open", "Book", "Topic"}) {
		SCOPED_TRACE(muted);
		Configure({std::string("mute ") + muted});
		StartBrowser();
		QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
		Install(commander);
		auto started = std::chrono::steady_clock::now();
		int result = commander.Show(nullptr, "Loading Bitmaps");
		auto waited = std::chrono::steady_clock::now() - started;
		// A silent 'Open' is a browser that cannot be reached, and a silent
		// 'PGET Book' counts as no book reported: both open the HTML index.
		const std::string mute = muted;
		// With "Book" muted it is already the 'PGET' that gets no answer, hence 7. With "Topic"
		// muted the book is read and set first, and only the last step fails, with 9.
		int expected = mute == "Open" ? 4 : mute == "Book" ? 7 : 9;
		EXPECT_EQ(result, expected);
		EXPECT_LT(waited, std::chrono::seconds(7));
		const size_t opened = mute == "Topic" ? 0u : 1u;
		if (opened > 0) {
			EXPECT_TRUE(Eventually([&] { return Opened().size() == opened; }));
		}
		EXPECT_EQ(Opened().size(), opened);
		fs::remove(Root() / "opened");
		TearDownBrowser();
	}
}

TEST_F(QuorbelCommanderTest, MissingBrowserOpensTheIndex)
{
	QuorbelCommander commander(kDocumentation, kAddOn, "Doc/index.html");
	Install(commander);
	// Removed only after Install(), so the commander counts the plug-in as installed and Show()
	// reports the missing browser (4), not a missing plug-in (2).
	fs::remove(fBrowser);
	EXPECT_EQ(commander.CheckMessenger(), 4);
	EXPECT_EQ(commander.Show("Summary", "Loading Bitmaps"), 4);
	EXPECT_TRUE(Eventually([&] { return Opened().size() == 1; }));
	EXPECT_EQ(Opened(), std::vector<std::string>{IndexPath()});

	// A missing index opens nothing, and nothing fails visibly.
	fs::remove(Root() / "opened");
	fs::remove(fAppFolder / "Doc" / "index.html");
	EXPECT_EQ(commander.Show(nullptr, nullptr), 4);
	// An opener started by mistake would write late, so the check for an empty list waits a
	// little.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	EXPECT_TRUE(Opened().empty());
	EXPECT_TRUE(fAlerts.empty());
}

} // namespace
