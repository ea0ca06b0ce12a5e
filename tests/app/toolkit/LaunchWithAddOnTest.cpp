// Loads the built toolkit into this program, as a launchable add-on does,
// and calls its LaunchWithAddOn() with an object of this program's own.
#include <AppFileInfo.h>
#include <Application.h>
#include <Autolock.h>
#include <File.h>
#include <Message.h>
#include <Roster.h>
#include <StringView.h>
#include <TestDriver.h>
#include <TestDriverMenus.h>
#include <VTObject.h>
#include <VTPoints.h>
#include <View.h>
#include <Window.h>
#include <image.h>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace driver = BPrivate::TestDriver;

namespace {

// Overrides Update() alone and so brings no panel of its own; the search for the placeholder text
// below relies on that.
class RingObject : public VTObject {
public:
	VTPoints* Update(float) override
	{
		return new VTPoints(VTPoints::Circle(64));
	}
};

// Has to be kept equal to the toolkit's LaunchWithAddOn() by hand: the symbol is looked up by name
// and stored through a void**, so the compiler cannot compare the two.
typedef void (*LaunchEntry)(int32 type, VTObject* object);

} // namespace

TEST(LaunchWithAddOn, TheToolkitCarriesItsIdentity)
{
	BFile file(VTL_TOOLKIT, B_READ_ONLY);
	BAppFileInfo info(&file);
	ASSERT_EQ(info.InitCheck(), B_OK);
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetSignature(signature), B_OK);
	EXPECT_STREQ(signature, "application/x-vnd.AKelmon-Vantrel.Toolkit");
	uint32 flags = 0;
	ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
	// Compared as a whole, so any further flag would fail the test as well.
	EXPECT_EQ(flags, uint32(B_SINGLE_LAUNCH));
	version_info version;
	ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
	EXPECT_EQ(version.major, 1u);
	EXPECT_EQ(version.middle, 0u);
	EXPECT_EQ(version.minor, 7u);
	EXPECT_EQ(version.variety, uint32(B_FINAL_VERSION));
	EXPECT_STREQ(version.short_info, "1.07");
	EXPECT_STREQ(version.long_info, "1.07");
	BMessage types;
	ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
	const char* type = nullptr;
	std::vector<std::string> supported;
	// FindString() fails for the first index past the end, which ends the loop.
	for (int32 i = 0; types.FindString("types", i, &type) == B_OK; i++)
		supported.push_back(type);
	EXPECT_EQ(supported, (std::vector<std::string>{"image", "text/plain"}));
}

TEST(LaunchWithAddOn, TypeOneOpensTheMainWindowWithTheObjectAndTypeZeroNothing)
{
	// Windows need a BApplication in the process, and its window count is what the checks below
	// read.
	BApplication application("application/x-vnd.vantrel-launch-test");
	ASSERT_EQ(application.InitCheck(), B_OK);
	const image_id toolkit = load_add_on(VTL_TOOLKIT);
	ASSERT_GE(toolkit, 0) << "the toolkit cannot be loaded as an image";
	LaunchEntry launch = nullptr;
	ASSERT_EQ(get_image_symbol(toolkit, "LaunchWithAddOn", B_SYMBOL_TYPE_TEXT,
	              reinterpret_cast<void**>(&launch)),
	    B_OK);

	// Type 0: the settings store is made, and nothing opens.
	RingObject* refused = new RingObject;
	// With type 0 the object stays the caller's and is deleted here; with type 1 it passes to the
	// window.
	launch(0, refused);
	delete refused;
	EXPECT_EQ(application.CountWindows(), 0);
	// The store is looked for under XDG_CONFIG_HOME, so the test has to be run with that variable
	// set.
	const char* config = std::getenv("XDG_CONFIG_HOME");
	ASSERT_NE(config, nullptr);
	EXPECT_TRUE(std::filesystem::is_directory(
	    std::filesystem::path(config) / "Vantrel"));

	// Type 1: the main window, with the object in slot 1. What the window
	// keeps for the rest of the process (the object, its set, the
	// documentation link) is no leak.
#if defined(__SANITIZE_ADDRESS__)
	__lsan_disable();
#endif
	launch(1, new RingObject);
#if defined(__SANITIZE_ADDRESS__)
	// Allocations are exempt only between the two calls, and only on this thread. Checking resumes
	// at once so that later leaks are still found.
	__lsan_enable();
#endif
	ASSERT_EQ(application.CountWindows(), 1);
	BWindow* window = application.WindowAt(0);
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(driver::WaitIdle(window));
	EXPECT_STREQ(window->Title(), "Vantrel Toolkit");
	std::vector<driver::ShownMenuItem> file;
	ASSERT_EQ(driver::GetShownItems(window, "File", &file), B_OK);
	ASSERT_GE(file.size(), 2u);
	// Item 1 is disabled in a window with empty slots, so its being enabled shows that slot 1 took
	// the object.
	EXPECT_EQ(file[1].label, "Load Object n°2");
	EXPECT_TRUE(file[1].enabled);
	bool placeholder = false;
	{
		// The panels are children of the window's first child, not of the window itself, so the
		// search runs one level down.
		BAutolock lock(window);
		BView* background = window->ChildAt(0);
		for (int32 i = 0;
		     background != nullptr && i < background->CountChildren(); i++) {
			BStringView* text
			    = dynamic_cast<BStringView*>(background->ChildAt(i));
			placeholder = placeholder
			              || (text != nullptr
			                  && std::string(text->Text())
			                         == "This object hasn't any configurable "
			                            "parameters");
		}
	}
	EXPECT_TRUE(placeholder) << "the object's slot shows no panel";
	// The window owns the object now; its image stays for the process.
	ASSERT_TRUE(window->Lock());
	// Quit() must be called with the window locked, and it deletes the window; the pointer is dead
	// afterwards.
	window->Quit();
}
