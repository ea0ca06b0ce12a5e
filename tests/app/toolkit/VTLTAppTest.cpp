/*
 * Runs the whole toolkit application inside the test process and checks what it leaves behind: its
 * settings file, its alerts, the open panel's folder and the points in its slots. Each test gets a
 * fresh folder that stands in for the user's settings, starts the application, works it by posting
 * messages to its windows or to the application itself, and then quits it. The settings are
 * written on the way out, so a test has to wait for the end before it reads them. Alerts arrive on
 * the application's threads, so their record is shared under a lock.
 */
#include "MainWinFixture.h"
#include "Mainwin.h"
#include "RunningToolkit.h"

#include "../../platform/TestThreads.h"

#include <Alert.h>
#include <AppDefs.h>
#include <AppLauncher.h>
#include <ChosenFile.h>
#include <Entry.h>
#include <File.h>
#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>
#include <Path.h>
#include <TestDriver.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace driver = BPrivate::TestDriver;

namespace {

// The toolkit's application, run on a thread of its own in a settings
// folder of its own, with every alert answered by its first button and
// recorded as "title: text [buttons]".
class VTLTAppTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-app-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		// Copied into a string at once, since the setenv below may invalidate the pointer getenv
		// returned.
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fOldConfig = old != nullptr ? old : "";
		setenv("XDG_CONFIG_HOME", fRoot.c_str(), 1);
		// The handler keeps a pointer to this fixture, so it must be taken out again before the
		// fixture goes. An alert with two buttons A and B is recorded with "[A|B]" at its end.
		fPrevious = BPrivate::SetAlertHandler([this](const BAlert& alert) {
			std::string seen
			    = std::string(alert.Title()) + ": " + alert.Text() + " [";
			for (int32 i = 0; i < alert.CountButtons(); i++)
				seen += std::string(i > 0 ? "|" : "") + alert.ButtonLabel(i);
			std::lock_guard<std::mutex> guard(fLock);
			fAlerts.push_back(seen + "]");
			// The index of the first button. Answering at once keeps the application from waiting
			// for a user.
			return int32(0);
		});
	}

	void TearDown() override
	{
		// Stopped before anything else is undone: a toolkit still running could raise an alert
		// without the handler, or write its settings into a folder being removed.
		EXPECT_TRUE(fToolkit.Stop());
		BPrivate::SetAlertHandler(std::move(fPrevious));
		setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

	bool Start() { return fToolkit.Start(); }
	BWindow* Window(int32 index) { return fToolkit.Window(index); }

	// Asks `target` to quit and waits for the application to end.
	bool QuitThrough(const BMessenger& target)
	{
		// EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
		// method returns a bool.
		EXPECT_EQ(target.SendMessage(B_QUIT_REQUESTED), B_OK);
		return fToolkit.Ended();
	}

	fs::path SettingsFile() const { return fRoot / "Vantrel" / "ToolKit"; }

	// The settings file as a message; its `what` is 0 when it is none.
	BMessage Stored() const
	{
		BMessage stored;
		BFile file(SettingsFile().c_str(), B_READ_ONLY);
		// A message that failed halfway through reading may hold some fields, so a new empty one
		// is returned in its place.
		if (file.InitCheck() != B_OK || stored.Unflatten(&file) != B_OK)
			return BMessage();
		return stored;
	}

	// Returns a copy, so that the caller can compare it without holding the lock.
	std::vector<std::string> Alerts()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fAlerts;
	}

	fs::path fRoot;
	std::string fOldConfig;
	RunningToolkit fToolkit;
	std::mutex fLock;
	std::vector<std::string> fAlerts;
	BPrivate::AlertHandler fPrevious;
};

} // namespace

TEST_F(VTLTAppTest, FirstStartMakesTheFolderAndQuitWritesTheSettings)
{
	ASSERT_FALSE(fs::exists(fRoot / "Vantrel"));
	ASSERT_TRUE(Start());
	EXPECT_TRUE(fs::is_directory(fRoot / "Vantrel"));
	EXPECT_STREQ(Window(0)->Title(), "Vantrel Toolkit");
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));
	EXPECT_TRUE(Alerts().empty());
	const BMessage stored = Stored();
	EXPECT_EQ(stored.what, uint32('Pref'));
	EXPECT_TRUE(stored.HasMessage("Main WindowA"));
	EXPECT_TRUE(stored.HasMessage("FilePanelPathA"));
	EXPECT_TRUE(stored.HasMessage("Do QBA installA"));
	// No 3D window was opened in this run, so there is no entry for one.
	EXPECT_FALSE(stored.HasMessage("3D ViewA"));
}

TEST_F(VTLTAppTest, AMainWindowGoneTheMomentItShowsLeavesTheStartSound)
{
	// The main window is told to quit as soon as its thread runs, and is
	// gone before its maker goes on: the application keeps nothing of it
	// but a messenger that says it is gone, and ends with it.
	std::atomic<bool> gone{false};
	BPrivate::WindowStartHandler previous = BPrivate::SetWindowStartHandler(
	    [&](const BMessenger& window) {
		    // Just the first window to start is told to quit; exchange answers true for any later
		    // one, which is then left alone.
		    if (gone.exchange(true))
			    return;
		    window.SendMessage(B_QUIT_REQUESTED);
		    EXPECT_TRUE(vttest::Eventually([&] { return !window.IsValid(); }));
	    });
	// The application is made and run on this thread group instead of through fToolkit, which
	// stays unstarted. TearDown still expects its Stop() to answer true.
	vttest::ThreadGroup group;
	group.Run([] {
		VTLTApp application;
		application.Run();
	});
	EXPECT_TRUE(group.JoinAll());
	BPrivate::SetWindowStartHandler(std::move(previous));
	EXPECT_TRUE(gone);
	EXPECT_TRUE(Stored().HasMessage("Main WindowA"));
}

TEST_F(VTLTAppTest, EveryWayOfQuittingWaitsForBothWindowsSettings)
{
	for (const bool throughMainWindow : {true, false}) {
		SCOPED_TRACE(throughMainWindow ? "from the main window"
		                               : "from another program");
		std::error_code ignored;
		// Without this, the second pass could find the entries the first one wrote and succeed on
		// those.
		fs::remove(SettingsFile(), ignored);
		ASSERT_TRUE(Start());
		BWindow* main = Window(0);
		ASSERT_EQ(BMessenger(main).SendMessage(kMsgOpen3D), B_OK);
		// The quit must not be sent before the 3D window exists, or there would be no second
		// window to wait for.
		ASSERT_TRUE(vttest::Eventually(
		    [this] { return fToolkit.CountWindows() == 2; }));
		const BMessenger target = throughMainWindow
		                              ? BMessenger(main)
		                              : BMessenger(fToolkit.Application());
		ASSERT_TRUE(QuitThrough(target));
		const BMessage stored = Stored();
		EXPECT_TRUE(stored.HasMessage("Main WindowA"));
		EXPECT_TRUE(stored.HasMessage("3D ViewA"));
		EXPECT_TRUE(stored.HasMessage("FilePanelPathA"));
	}
	EXPECT_TRUE(Alerts().empty());
}

TEST_F(VTLTAppTest, TheVeryFirstOpenPanelShowsTheSamples)
{
	// The program's file in a folder beside its samples.
	fs::create_directories(fRoot / "program" / "samples");
	std::ofstream(fRoot / "program" / "vtltoolkit");
	// Set before the start, because the samples are looked for beside the program's file, and the
	// test's own executable has none there.
	BPrivate::AppLauncher::SetOwnExecutableForTesting(
	    (fRoot / "program" / "vtltoolkit").c_str());
	auto shown = [] {
		entry_ref folder;
		BPath path;
		if (g_FilePanel != nullptr
		    && g_FilePanel->GetPanelDirectory(&folder) == B_OK)
			path.SetTo(&folder);
		return std::string(path.Path() != nullptr ? path.Path() : "");
	};
	ASSERT_TRUE(Start());
	EXPECT_EQ(shown(), (fRoot / "program" / "samples").string());
	// Moves the panel as a user's browsing would. The quit stores this folder, and the next start
	// is expected to prefer it to the samples.
	ASSERT_EQ(g_FilePanel->SetPanelDirectory(fRoot.c_str()), B_OK);
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));

	// Once a folder is stored, that one.
	ASSERT_TRUE(Start());
	EXPECT_EQ(shown(), fRoot.string());
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));
	BPrivate::AppLauncher::SetOwnExecutableForTesting(nullptr);
}

TEST_F(VTLTAppTest, WithoutASettingsFolderTheToolkitSaysSoAndRunsOn)
{
	// The settings folder would have to be made inside a file.
	std::ofstream(fRoot / "file") << "in the way";
	// Replaces the folder set in SetUp. Nothing can be created below a regular file, whatever
	// rights the test runs with.
	setenv("XDG_CONFIG_HOME", (fRoot / "file" / "config").c_str(), 1);
	ASSERT_TRUE(Start());
	EXPECT_EQ(Alerts(),
	    std::vector<std::string>{
	        "VTL Toolkit: Can't find the settings directory! [Too bad]"});
	// Every window still keeps its settings for the run, and the quit
	// ends as usual.
	ASSERT_EQ(BMessenger(Window(0)).SendMessage(kMsgOpen3D), B_OK);
	ASSERT_TRUE(
	    vttest::Eventually([this] { return fToolkit.CountWindows() == 2; }));
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));
	// Still the one alert from the start: quitting without a place for the settings adds no second
	// one.
	EXPECT_EQ(Alerts().size(), 1u);
}

TEST_F(VTLTAppTest, HelpWithoutTheBrowsersPlugInOpensTheHtmlIndex)
{
	fs::create_directories(fRoot / "program" / "Doc");
	std::ofstream(fRoot / "program" / "vtltoolkit");
	std::ofstream(fRoot / "program" / "Doc" / "index.html")
	    << "<html></html>\n";
	std::ofstream(fRoot / "opener") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
	                                << (fRoot / "opened").string() << "'\n";
	fs::permissions(fRoot / "opener", fs::perms::owner_all);
	const char* old = std::getenv("VTL_OPENER");
	const std::string oldOpener = old != nullptr ? old : "";
	setenv("VTL_OPENER", (fRoot / "opener").c_str(), 1);
	BPrivate::AppLauncher::SetOwnExecutableForTesting(
	    (fRoot / "program" / "vtltoolkit").c_str());

	ASSERT_TRUE(Start());
	ASSERT_EQ(BMessenger(Window(0)).SendMessage(kMsgHelpAll), B_OK);
	auto opened = [this] {
		std::ifstream in(fRoot / "opened");
		std::string line;
		std::getline(in, line);
		return line;
	};
	// The script runs as a process of its own, so its output is polled for. Until the file exists,
	// the lambda reads an empty line.
	EXPECT_TRUE(vttest::Eventually([&] { return !opened().empty(); }));
	EXPECT_EQ(opened(), (fRoot / "program" / "Doc" / "index.html").string());
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));

	BPrivate::AppLauncher::SetOwnExecutableForTesting(nullptr);
	// A variable that was not set before is removed again, not left behind as an empty one.
	if (old != nullptr)
		setenv("VTL_OPENER", oldOpener.c_str(), 1);
	else
		unsetenv("VTL_OPENER");
}

TEST_F(VTLTAppTest, GarbageSettingsAreSaidThenReplacedByValidOnes)
{
	// Made by hand, since no toolkit has run in this folder yet to make it.
	fs::create_directory(fRoot / "Vantrel");
	std::ofstream(SettingsFile()) << "not a settings file";
	ASSERT_TRUE(Start());
	EXPECT_EQ(
	    Alerts(), std::vector<std::string>{
	                  "VTL Toolkit: Can't open settings file! [Too bad]"});
	ASSERT_TRUE(QuitThrough(BMessenger(Window(0))));
	EXPECT_EQ(Stored().what, uint32('Pref'));
}

TEST_F(VTLTAppTest, FilesNamedAtStartLoadIntoTheSlotsInTurn)
{
	ASSERT_TRUE(Start());
	ASSERT_EQ(WriteTextPointFile(
	              (fRoot / "first.txt").c_str(), VTPoints::Circle(300)),
	    B_OK);
	ASSERT_EQ(WriteTextPointFile(
	              (fRoot / "second.txt").c_str(), VTPoints::Circle(120)),
	    B_OK);
	// As a later start of the program hands its command line over: a
	// relative name, one that is not there, an absolute one.
	BMessage argv(B_ARGV_RECEIVED);
	const std::string second = (fRoot / "second.txt").string();
	const char* arguments[]
	    = {"vtltoolkit", "first.txt", "missing.txt", second.c_str()};
	// The count includes the program's own name, which comes first as in any argv and is not
	// loaded.
	argv.AddInt32("argc", 4);
	for (const char* argument : arguments)
		argv.AddString("argv", argument);
	// The folder against which "first.txt" is resolved; the test's own working folder is another
	// one.
	argv.AddString("cwd", fRoot.c_str());
	ASSERT_EQ(BMessenger(fToolkit.Application()).SendMessage(&argv), B_OK);
	MainWinTester tester(static_cast<MainWin*>(Window(0)));
	// Circles of different sizes tell the slots apart: 300 points in slot 1 and 120 in slot 2 show
	// that the missing file between them used up no slot.
	EXPECT_TRUE(vttest::Eventually(
	    [&] { return tester.Count(1) == 300 && tester.Count(2) == 120; }));
	EXPECT_TRUE(Alerts().empty());
	EXPECT_TRUE(fToolkit.Stop());
}
