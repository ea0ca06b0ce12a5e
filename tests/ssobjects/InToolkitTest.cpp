// The built add-on chosen in the toolkit's main window, as a user chooses
// any add-on file.
#include "../app/toolkit/MainWinFixture.h"
#include "ScreenSaverModule.h"

#include <Box.h>
#include <MenuField.h>
#include <Node.h>
#include <NodeInfo.h>

namespace {

// Chooses the add-on through the main window and checks what the window then holds: its alerts,
// slot 1's point count and the menu in slot 1's panel. ObjectField() finds that menu under the
// window's lock and gives null when the panel is not built as expected, so both tests assert on it
// first. One test puts the sample module in place before choosing, the other removes it, so
// neither depends on what an earlier test left there.
class ScreenSaverInToolkit : public MainWinFixture {
protected:
	BMenuField* ObjectField()
	{
		BAutolock lock(fWindow);
		BBox* box = dynamic_cast<BBox*>(MainWinTester(fWindow).Panel(1));
		if (box == nullptr)
			return nullptr;
		EXPECT_STREQ(box->Label(), "Vantrel screen saver objects");
		return dynamic_cast<BMenuField*>(box->ChildAt(0));
	}
};

} // namespace

TEST_F(ScreenSaverInToolkit, LoadsLikeAnyAddOnAndItsMenuChangesTheSet)
{
	// Without overwrite_existing, copy_file() would fail on a module already at this path.
	fs::create_directories(vttest::ModulePath().parent_path());
	fs::copy_file(VTL_SAMPLE_MODULE, vttest::ModulePath(),
	    fs::copy_options::overwrite_existing);
	BNode node(VTL_SSOBJECTS);
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(BNodeInfo(&node).GetType(type), B_OK);
	EXPECT_STREQ(type, "application/x-vnd.Be-elfexecutable");

	MainWinTester tester(fWindow);
	{
		AlertLog alerts;
		Choose(1, std::string(VTL_SSOBJECTS));
		EXPECT_TRUE(alerts.Seen().empty());
	}
	EXPECT_GE(tester.Image(1), 0);
	// The first stored object, the sphere.
	EXPECT_EQ(tester.Count(1), 20000u);
	BMenuField* field = ObjectField();
	ASSERT_NE(field, nullptr);
	std::vector<driver::ShownMenuItem> items;
	ASSERT_EQ(driver::GetShownItems(field, "", &items), B_OK);
	const std::vector<std::string> names
	    = {"Sphere", "Torus", "Double helix", "Cube", "Spiral galaxy"};
	ASSERT_EQ(items.size(), names.size());
	for (size_t i = 0; i < items.size(); i++) {
		EXPECT_EQ(items[i].label, names[i]);
		EXPECT_EQ(items[i].marked, i == 0);
	}

	// The choice notifies the window, which asks for the new set at once.
	ASSERT_EQ(driver::PickMenuItem(field, "Cube"), B_OK);
	// A pick takes two messages, the menu's own and then the notification to the window, so the
	// window is waited for twice before the count is read.
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	ASSERT_TRUE(driver::WaitIdle(fWindow));
	// 9261 points, so a set still showing the sphere's 20000 fails here.
	EXPECT_EQ(tester.Count(1), 21u * 21u * 21u);
}

TEST_F(ScreenSaverInToolkit, WithoutTheModuleTheObjectSaysWhereAndStaysEmpty)
{
	std::error_code ignored;
	fs::remove(vttest::ModulePath(), ignored);
	MainWinTester tester(fWindow);
	{
		AlertLog alerts;
		Choose(1, std::string(VTL_SSOBJECTS));
		EXPECT_EQ(alerts.Seen(),
		    std::vector<std::string>{"Vantrel Toolkit: Failed to find Vantrel.\n"
		                             "It should be at "
		                             + vttest::ModulePath().string()});
	}
	// The alert does not undo the load: the slot keeps an object, only one without points.
	ASSERT_NE(tester.Object(1), nullptr);
	EXPECT_EQ(tester.Count(1), 0u);
	BMenuField* field = ObjectField();
	ASSERT_NE(field, nullptr);
	std::vector<driver::ShownMenuItem> items;
	ASSERT_EQ(driver::GetShownItems(field, "", &items), B_OK);
	EXPECT_TRUE(items.empty());
}
