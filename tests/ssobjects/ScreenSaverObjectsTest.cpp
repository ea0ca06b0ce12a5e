/*
 * Exercises the add-on's object directly, without the toolkit's window. The tests follow the
 * stored resources through the object's reader into the menu that CreateView() builds, and a
 * choice in that menu through `selection` to the points that Update() returns. The object looks
 * for its module while it is constructed, so the file has to be written or removed before a
 * MyAddOn is made. That file is shared state, which is why the tests that make objects first set
 * it up themselves. Where notifications matter, a MessageInbox is the invoker's target and counts
 * them.
 */
#include "MyAddOn.h"
#include "SSObjectView.h"
#include "resource3D.h"

#include "../app/AlertLog.h"
#include "../platform/interface/MessageInbox.h"
#include "ScreenSaverModule.h"

#include <Autolock.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <String.h>
#include <TestDriver.h>
#include <TestDriverMenus.h>
#include <VTPoints.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace driver = BPrivate::TestDriver;
using vttest::Archive;
using vttest::Count;
using vttest::StoredObject;
using vttest::WriteModule;

namespace {

// What the object's panel lists: the labels of its menu's items.
std::vector<std::string> Listed(BView* panel)
{
	// Null when the panel has no first child or it is another kind of view; the loop then never
	// starts and the list stays empty.
	BMenuField* field = dynamic_cast<BMenuField*>(panel->ChildAt(0));
	std::vector<std::string> labels;
	for (int32 i = 0; field != nullptr && i < field->Menu()->CountItems(); i++)
		labels.push_back(field->Menu()->ItemAt(i)->Label());
	return labels;
}

// The number of points of each stored object as the object gives them.
std::vector<unsigned> Sizes(MyAddOn& object, unsigned count)
{
	std::vector<unsigned> sizes;
	for (unsigned i = 0; i < count; i++) {
		// Sets the index directly, past the menu, so that entries the menu does not list can be
		// asked for too.
		object.selection = i;
		std::unique_ptr<VTPoints> points(object.Update(0));
		// 9999 marks a null result, which must not pass for an empty set of 0 points.
		sizes.push_back(points != nullptr ? points->CountPoints() : 9999);
	}
	object.selection = 0;
	return sizes;
}

// Sizes 8, 5 and 3 and first coordinates 1, 20 and 40 all differ, so a mixed-up object shows in
// both.
const std::vector<StoredObject> s_cubeRingStar = {StoredObject::Whole("Cube", 8, 1),
    StoredObject::Whole("Ring", 5, 20), StoredObject::Whole("Star", 3, 40)};

} // namespace

TEST(ScreenSaverObjects, TheAddOnMakesAFreshObjectEachTime)
{
	WriteModule(Count(3), Archive(s_cubeRingStar));
	EXPECT_EQ(addOnType, 1);
	std::unique_ptr<VTObject> first(InstantiateObject());
	std::unique_ptr<VTObject> second(InstantiateObject());
	ASSERT_NE(dynamic_cast<MyAddOn*>(first.get()), nullptr);
	// Both objects are still alive here, so differing addresses do prove two objects.
	EXPECT_NE(first.get(), second.get());
	EXPECT_EQ(dynamic_cast<MyAddOn*>(first.get())->selection, 0u);
}

TEST(ScreenSaverObjects, TheMenuListsTheObjectsAndAChoiceShowsOne)
{
	WriteModule(Count(3), Archive(s_cubeRingStar));
	MyAddOn object;
	ASSERT_NE(object.reader, nullptr);
	vttest::MessageInbox* owner = new vttest::MessageInbox;
	owner->Run();
	// The invoker takes ownership of the message, so the test does not delete it.
	object.invoker.SetMessage(new BMessage('MwUp'));
	object.invoker.SetTarget(owner);

	// A fresh object gives the first stored object, point for point.
	std::unique_ptr<VTPoints> cube(object.Update(0));
	// Point 7 is the last of the eight and starts at float 21: x is 1 + 7 = 8, y is 8.5, and z
	// stays at -1. Its colour bytes are 7, 8 and 9.
	ASSERT_EQ(cube->CountPoints(), 8u);
	EXPECT_EQ(cube->Coords()[3 * 7], 8.0f);
	EXPECT_EQ(cube->Coords()[3 * 7 + 1], 8.5f);
	EXPECT_EQ(cube->Coords()[3 * 7 + 2], -1.0f);
	EXPECT_EQ(cube->Colors()[7].red, 7);
	EXPECT_EQ(cube->Colors()[7].blue, 9);

	BWindow* window = new BWindow(BRect(100, 100, 500, 200), "panel",
	    B_TITLED_WINDOW, B_NOT_RESIZABLE);
	BView* panel = object.CreateView();
	BMenuField* field = nullptr;
	{
		BAutolock lock(window);
		window->AddChild(panel);
		field = dynamic_cast<BMenuField*>(panel->ChildAt(0));
		ASSERT_NE(field, nullptr);
		// The box as its steps build it.
		EXPECT_EQ(panel->Bounds().Width(), 350);
		EXPECT_EQ(field->Frame().LeftTop(), BPoint(10, 16));
		EXPECT_EQ(field->Divider(), 50);
		EXPECT_EQ(panel->Bounds().Height(), field->Frame().bottom + 10);
		float width;
		float height;
		field->GetPreferredSize(&width, &height);
		EXPECT_LE(width, field->Bounds().Width()) << "the button is cut";
		window->Show();
	}
	ASSERT_TRUE(driver::WaitIdle(window));
	std::string label;
	bool visible = false;
	ASSERT_EQ(driver::GetShownFieldLabel(field, &label, &visible), B_OK);
	EXPECT_EQ(label, "Object:");
	std::vector<driver::ShownMenuItem> items;
	ASSERT_EQ(driver::GetShownItems(field, "", &items), B_OK);
	ASSERT_EQ(items.size(), 3u);
	const char* names[] = {"Cube", "Ring", "Star"};
	for (size_t i = 0; i < items.size(); i++) {
		EXPECT_EQ(items[i].label, names[i]);
		EXPECT_EQ(items[i].marked, i == 0);
	}

	ASSERT_EQ(driver::PickMenuItem(field, "Star"), B_OK);
	ASSERT_TRUE(driver::WaitIdle(window));
	// The inbox runs in its own thread, so an idle window does not yet mean that the notification
	// has arrived.
	EXPECT_EQ(owner->WaitFor(1).size(), 1u);
	EXPECT_EQ(object.selection, 2u);
	std::unique_ptr<VTPoints> star(object.Update(0));
	ASSERT_EQ(star->CountPoints(), 3u);
	EXPECT_EQ(star->Coords()[0], 40.0f);

	// Quit() must be called with the looper locked. The window goes first and takes the panel with
	// it, while the object that the panel changes still exists.
	if (window->Lock())
		window->Quit();
	if (owner->Lock())
		owner->Quit();
}

TEST(ScreenSaverObjects, AChoiceWithoutItsNumberChangesNothing)
{
	WriteModule(Count(3), Archive(s_cubeRingStar));
	MyAddOn object;
	vttest::MessageInbox* owner = new vttest::MessageInbox;
	owner->Run();
	object.invoker.SetMessage(new BMessage('MwUp'));
	object.invoker.SetTarget(owner);
	// No window owns this panel, so the test deletes it; declared after the object, it is
	// destroyed before it.
	std::unique_ptr<BView> panel(object.CreateView());

	BMessage bare('ObjN');
	panel->MessageReceived(&bare);
	EXPECT_EQ(object.selection, 0u);
	BMessage chosen('ObjN');
	chosen.AddInt32("num", 1);
	panel->MessageReceived(&chosen);
	EXPECT_EQ(object.selection, 1u);
	// One notification, for the choice with its number.
	EXPECT_EQ(owner->WaitFor(1).size(), 1u);
	// WaitFor(1) is content with the first message; the pause gives a wrong second one time to
	// arrive before the count.
	snooze(50000);
	EXPECT_EQ(owner->Count(), 1u);
	if (owner->Lock())
		owner->Quit();
}

TEST(ScreenSaverObjects, DamagedModulesReadAsFarAsTheyAreSound)
{
	const StoredObject a = StoredObject::Whole("A", 4, 1);
	const StoredObject b = StoredObject::Whole("B", 6, 10);
	const StoredObject c = StoredObject::Whole("C", 2, 30);
	StoredObject partial = StoredObject::Whole("A", 3, 1);
	// 3 points of 12 bytes and 5 more make 41 bytes, of which 3 whole points are expected.
	partial.coords->append("\x01\x02\x03\x04\x05", 5);
	StoredObject fewColors = StoredObject::Whole("A", 5, 1);
	// Keeps 3 colours of 4 bytes for 5 points; the shorter of the two decides, so 3 points remain.
	fewColors.colors->resize(3 * 4);
	StoredObject moreColors = StoredObject::Whole("A", 2, 1);
	moreColors.colors->append(std::string(12, '\x7f'));
	// Without colours the object is still listed but gives 0 points; without coordinates it is not
	// even listed.
	StoredObject noColors = StoredObject::Whole("B", 6, 10);
	noColors.colors.reset();
	StoredObject noCoords = StoredObject::Whole("B", 6, 10);
	noCoords.coords.reset();

	// An absent count or archive leaves that resource out, and `raw` replaces the whole file. The
	// menu ends at the count or at the last object found, whichever comes first: a count of 4 over
	// two objects lists two, a count of 1 lists one. Read in little-endian order, the bytes 0, 0,
	// 0, 3 are 50331648, yet the three objects are still listed.
	struct Case {
		const char* name;
		std::optional<std::string> count;
		std::optional<std::string> archive;
		std::optional<std::string> raw;
		std::vector<std::string> listed;
		// Its length sets how many indexes are asked for, so trailing zeros check that an index
		// past the objects gives an empty set, not null.
		std::vector<unsigned> sizes;
	} cases[] = {
	    {"a whole module", Count(2), Archive({a, b}), {}, {"A", "B"}, {4, 6}},
	    {"not a resource file", {}, {}, std::string("just some text\n"), {}, {0}},
	    {"no 'ULNG'", {}, Archive({a, b}), {}, {}, {0}},
	    {"no 'RAWT'", Count(2), {}, {}, {}, {0, 0}},
	    {"a 'RAWT' that is no message", Count(2), std::string("not flattened"),
	        {}, {}, {0, 0}},
	    {"a count larger than the objects", Count(4), Archive({a, b}), {},
	        {"A", "B"}, {4, 6, 0, 0}},
	    {"a count of all ones", Count(0xFFFFFFFF), Archive({a, b}), {}, {"A", "B"},
	        {4, 6, 0}},
	    {"a count of 3 in the other byte order", std::string("\0\0\0\x03", 4),
	        Archive({a, b, c}), {}, {"A", "B", "C"}, {4, 6, 2}},
	    {"a count smaller than the objects", Count(1), Archive({a, b}), {},
	        {"A"}, {4}},
	    {"a 'ULNG' of two bytes", std::string("\x02\x00", 2), Archive({a, b}),
	        {}, {"A", "B"}, {4, 6}},
	    {"coordinates of 12 n + 5 bytes", Count(1), Archive({partial}), {},
	        {"A"}, {3}},
	    {"fewer colours than points", Count(1), Archive({fewColors}), {},
	        {"A"}, {3}},
	    {"more colours than points", Count(1), Archive({moreColors}), {},
	        {"A"}, {2}},
	    {"the last object without colours", Count(2), Archive({a, noColors}),
	        {}, {"A", "B"}, {4, 0}},
	    {"an object without coordinates", Count(2), Archive({a, noCoords}), {},
	        {"A"}, {4, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		WriteModule(c.count, c.archive, c.raw);
		// Has to exist before the object, whose constructor is what could raise an alert.
		AlertLog alerts;
		MyAddOn object;
		EXPECT_TRUE(alerts.Seen().empty());
		// A damaged module still gets a reader; a missing one leaves it null, as the next test
		// shows.
		ASSERT_NE(object.reader, nullptr);
		std::unique_ptr<BView> panel(object.CreateView());
		EXPECT_EQ(Listed(panel.get()), c.listed);
		EXPECT_EQ(Sizes(object, unsigned(c.sizes.size())), c.sizes);
	}
}

TEST(ScreenSaverObjects, WithoutTheModuleEachObjectSaysWhereItShouldBe)
{
	// remove() does not treat a missing file as an error, so this also works when no earlier test
	// wrote a module.
	std::filesystem::remove(vttest::ModulePath());
	AlertLog alerts;
	MyAddOn first;
	MyAddOn second;
	const std::string expected = "Vantrel Toolkit: Failed to find Vantrel.\nIt "
	                             "should be at "
	                             + vttest::ModulePath().string();
	// Two objects give two alerts: the message is not held back after the first.
	EXPECT_EQ(alerts.Seen(), (std::vector<std::string>{expected, expected}));
	EXPECT_EQ(first.reader, nullptr);
	// Even without a reader Update() returns a set, an empty one, so callers get no null here.
	std::unique_ptr<VTPoints> points(first.Update(0));
	EXPECT_EQ(points->CountPoints(), 0u);
	std::unique_ptr<BView> panel(first.CreateView());
	EXPECT_TRUE(Listed(panel.get()).empty());
	// An empty list could also mean that there is no field, so the first child is checked
	// separately.
	ASSERT_NE(panel->ChildAt(0), nullptr);
}

TEST(ScreenSaverObjects, APanelWithoutAnObjectIsTheBareBox)
{
	SSObjectView panel(nullptr);
	EXPECT_EQ(panel.CountChildren(), 0);
	EXPECT_STREQ(panel.Label(), "Vantrel screen saver objects");
}
