// The toolkit's Help menu, the plug-in and the documentation browser
// together: the main window moves the built plug-in into the browser's
// "Add-ons" folder, the stand-in browser (another program) loads it and
// builds its tree from the toolkit's help, and every Help topic is asked
// of the browser and found in that tree.
#include "../app/toolkit/MainWinFixture.h"
#include "QuorbelCommander.h"

#include <AppLauncher.h>
#include <Application.h>
#include <AppRegistry.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const char kBrowserSignature[] = "application/x.vnd-AKelmon.Quorbel";
const char kToolkitSignature[] = "application/x-vnd.AKelmon-Vantrel.Toolkit";

class HelpThroughTheBrowser : public MainWinFixture {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-help-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fCase = pattern;
		// The browser, with its empty "Add-ons" folder.
		fs::create_directories(fCase / "browser" / "Add-ons");
		fs::copy_file(VTL_STAND_IN_BROWSER, fCase / "browser" / "StandInBrowser");
		ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(kBrowserSignature,
		              (fCase / "browser" / "StandInBrowser").c_str()),
		    B_OK);
		// The toolkit as installed: its program, its help and the plug-in
		// beside it. The main window takes this folder for its own.
		fs::create_directories(fCase / "app");
		fs::copy_file(VTL_TOOLKIT, fCase / "app" / "vtltoolkit");
		fs::copy(VTL_HELP, fCase / "app" / "Doc", fs::copy_options::recursive);
		fs::copy_file(VTL_QBVTLT, fCase / "app" / "QBVTLT");
		ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(
		              kToolkitSignature, (fCase / "app" / "vtltoolkit").c_str()),
		    B_OK);
		BPrivate::AppLauncher::SetOwnExecutableForTesting(
		    (fCase / "app" / "vtltoolkit").c_str());
		fApp = std::make_unique<BApplication>(kToolkitSignature);
		ASSERT_EQ(fApp->InitCheck(), B_OK);
		// Anything opened instead of asking the browser is recorded.
		std::ofstream(fCase / "opener") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '"
		                                << (fCase / "opened").string() << "'\n";
		fs::permissions(fCase / "opener", fs::perms::owner_all);
		setenv("VTL_OPENER", (fCase / "opener").c_str(), 1);
		// "Yes" to moving the plug-in, "OK" to its news.
		fPrevious = BPrivate::SetAlertHandler([this](const BAlert& alert) {
			fAlerts.push_back(alert.Title() + std::string(": ") + alert.Text());
			return int32(0);
		});
		MainWinFixture::SetUp();
	}
	void TearDown() override
	{
		MainWinFixture::TearDown();
		fApp.reset();
		BPrivate::SetAlertHandler(std::move(fPrevious));
		BMessenger(kBrowserSignature).SendMessage(B_QUIT_REQUESTED);
		std::error_code ignored;
		fs::remove_all(fCase, ignored);
	}

	std::vector<std::string> Record() const
	{
		std::vector<std::string> lines;
		std::ifstream in(fCase / "browser" / "record");
		for (std::string line; std::getline(in, line);)
			lines.push_back(line);
		return lines;
	}
	bool Recorded(const std::string& line) const
	{
		const std::vector<std::string> lines = Record();
		return std::find(lines.begin(), lines.end(), line) != lines.end();
	}

	fs::path fCase;
	std::unique_ptr<BApplication> fApp;
	std::vector<std::string> fAlerts;
	BPrivate::AlertHandler fPrevious;
};

} // namespace

TEST_F(HelpThroughTheBrowser, EveryTopicReachesTheBrowserAndIsInThePluginsTree)
{
	// Moved, not copied, when the window started.
	EXPECT_TRUE(fs::exists(fCase / "browser" / "Add-ons" / "QBVTLT"));
	EXPECT_FALSE(fs::exists(fCase / "app" / "QBVTLT"));
	ASSERT_EQ(fAlerts.size(), 2u);

	const char* topics[][2] = {{"Help/All", nullptr},
	    {"Help/This Application", "Using the application"},
	    {"Help/Using bitmaps", "Loading Bitmaps"},
	    {"Help/Writing an add-on", "Doing an add-on"}};
	for (const auto& [item, topic] : topics) {
		SCOPED_TRACE(item);
		ASSERT_EQ(driver::PickMenuItem(fWindow, item), B_OK);
		ASSERT_TRUE(driver::WaitIdle(fWindow));
		if (topic != nullptr) {
			EXPECT_TRUE(vttest::Eventually(
			    [&] { return Recorded(std::string("PSET Topic ") + topic); }));
		}
	}
	EXPECT_TRUE(Recorded("Plugin VTL Toolkit Documentation"));
	EXPECT_TRUE(Recorded("Open VTL Toolkit Documentation"));
	EXPECT_TRUE(Recorded("PSET Index Summary"));
	for (const std::string& line : Record())
		EXPECT_NE(line.rfind("Refused", 0), 0u) << line;
	EXPECT_FALSE(fs::exists(fCase / "opened")) << "the index was opened instead";

	// The browser takes what its tree holds, and only that.
	QuorbelCommander commander(
	    "VTL Toolkit Documentation", "QBVTLT", "Doc/index.html");
	EXPECT_EQ(commander.InstallAddOn(), 1) << "already in the browser's folder";
	EXPECT_EQ(commander.Show("Classes", "VTPoints"), 0);
	EXPECT_EQ(commander.Show("Summary", "Nowhere"), 9);
	EXPECT_TRUE(Recorded("Refused Topic Nowhere"));
	EXPECT_EQ(commander.Show("Chapters", nullptr), 8);
}
