// Menus, menu bars and menu fields: as models, and on the display server
// driven like a user would.
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <TestDriver.h>
#include <TestDriverMenus.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

// Windows need a display; tests use the one that draws into memory.
const bool s_offscreen = [] {
	// The last argument, 0, keeps a value that is already in the environment, so a run can name
	// another platform from outside. As the initializer of a namespace-scope constant it takes
	// effect before a test body runs, ahead of the first window.
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

// The messages of the main window's menus.
enum {
	// The leading 'M' is what MenuWindow::MessageReceived filters on. A new code that starts with
	// another letter would go to BWindow and be missing from the log, unless the filter names it
	// as it does kOrder.
	kLoad = 'MwLo',
	kLoad2 = 'MwL2',
	kSave = 'MwSv',
	kOpen = 'MwOp',
	kUpdate = 'MwUp',
	kHelpAll = 'MwHl',
	kHelpApp = 'MwHA',
	kHelpImage = 'MwHI',
	kHelpAddOn = 'MwHD',
	kOrder = 'IoOo',
};

// Copies of the messages a handler received, readable from the test.
class MessageLog {
public:
	// Runs in the thread of the receiving looper while the test thread may be reading, hence the
	// lock. The vector stores a copy, so the entry stays readable after the received message is
	// gone.
	void Add(const BMessage& message)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.push_back(message);
	}

	// Returns a copy made under the lock, so a caller can walk it while further messages arrive.
	// It is a snapshot: wait for the display or poll before drawing conclusions from it.
	std::vector<BMessage> Messages() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fMessages;
	}

	// Takes no lock of its own but goes through Messages(). std::mutex is not recursive, so
	// holding fLock here across that call would block the thread on itself.
	std::vector<uint32> Codes() const
	{
		std::vector<uint32> codes;
		for (const BMessage& message : Messages())
			codes.push_back(message.what);
		return codes;
	}

	// Drops what has arrived up to now. A message still under way would land in the emptied log,
	// so wait for earlier input to be delivered before calling this.
	void Clear()
	{
		std::lock_guard<std::mutex> guard(fLock);
		fMessages.clear();
	}

private:
	// Mutable so that the const readers can lock it too.
	mutable std::mutex fLock;
	std::vector<BMessage> fMessages;
};

// Records the messages of the menus' codes that reach the window.
class MenuWindow : public BWindow {
public:
	MenuWindow()
	    : BWindow(BRect(100, 100, 449, 199), "Menus", B_TITLED_WINDOW,
	          B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_ASYNCHRONOUS_CONTROLS)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		// The shift leaves the first character of the code: 'MwLo' >> 24 is 'M'. kOrder starts
		// with 'I' and is therefore compared whole. Codes that match neither test go on to the
		// base class and are not logged.
		if ((message->what >> 24) == 'M' || message->what == kOrder)
			log.Add(*message);
		else
			BWindow::MessageReceived(message);
	}

	MessageLog log;
};

// Logs whatever reaches it, without a filter and without passing anything on to BHandler, so its
// log shows exactly what was sent to this target.
class RecordingHandler : public BHandler {
public:
	RecordingHandler() : BHandler("recorder") {}
	void MessageReceived(BMessage* message) override { log.Add(*message); }

	MessageLog log;
};

// The main window's menu bar, item by item as its menu table gives it.
struct MainMenus {
	// Borrowed pointers: the items belong to the menus they were added to, and the bar to the view
	// it is put in. One of them dangles as soon as its item is deleted, as `update` does when a
	// test deletes the View menu.
	BMenuBar* bar;
	BMenuItem* load2;
	BMenuItem* save;
	BMenuItem* update;
};

// Adds File, View and Help in this order, and the tests reach them as SubmenuAt(0), (1) and (2),
// so a new menu belongs at the end. With helpTopics Help has five rows, without it three, the last
// of them disabled. The caller takes over the bar, and the rest of the tree with it.
MainMenus BuildMainMenus(BRect bounds, bool helpTopics)
{
	MainMenus menus;
	// The final `true` asks the bar to resize itself to fit, so `bounds` is just a starting frame.
	// A caller can pass the full window bounds without the bar covering the window.
	menus.bar = new BMenuBar(bounds, nullptr, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	    B_ITEMS_IN_ROW, true);

	BMenu* file = new BMenu("File", B_ITEMS_IN_COLUMN);
	file->AddItem(new BMenuItem("Load Object", new BMessage(kLoad), 'L'));
	// Shares the letter L with the item before it and differs by the shift key alone. The shortcut
	// tests need this pair to show that modifiers are matched exactly.
	menus.load2 = new BMenuItem(
	    "Load Object n°2", new BMessage(kLoad2), 'L', B_SHIFT_KEY);
	file->AddItem(menus.load2);
	menus.save = new BMenuItem("Save result", new BMessage(kSave), 'S');
	file->AddItem(menus.save);
	// Separators take up an index like other items. File therefore runs 0 Load Object, 1 Load
	// Object n°2, 2 Save result, 3 separator, 4 About, 5 separator, 6 Quit.
	file->AddSeparatorItem();
	file->AddItem(new BMenuItem(
	    "About Vantrel ToolKit", new BMessage(B_ABOUT_REQUESTED), 'B'));
	file->AddSeparatorItem();
	file->AddItem(
	    new BMenuItem("Quit", new BMessage(B_QUIT_REQUESTED), 'Q'));
	menus.bar->AddItem(file);

	BMenu* view = new BMenu("View", B_ITEMS_IN_COLUMN);
	view->AddItem(new BMenuItem("Open 3D Window", new BMessage(kOpen), 'O'));
	menus.update = new BMenuItem("Update view", new BMessage(kUpdate), 'U');
	view->AddItem(menus.update);
	menus.bar->AddItem(view);

	BMenu* help = new BMenu("Help", B_ITEMS_IN_COLUMN);
	help->AddItem(new BMenuItem("All", new BMessage(kHelpAll), 'H'));
	help->AddSeparatorItem();
	if (helpTopics) {
		help->AddItem(
		    new BMenuItem("This Application", new BMessage(kHelpApp)));
		help->AddItem(new BMenuItem("Using bitmaps", new BMessage(kHelpImage)));
		help->AddItem(
		    new BMenuItem("Writing an add-on", new BMessage(kHelpAddOn)));
	} else {
		BMenuItem* none = new BMenuItem("No Quorbel...", nullptr);
		none->SetEnabled(false);
		help->AddItem(none);
	}
	menus.bar->AddItem(help);

	// These three start out disabled. Tests rely on that both for the table they compare and for
	// the picks and shortcuts that must be refused at first.
	menus.load2->SetEnabled(false);
	menus.save->SetEnabled(false);
	menus.update->SetEnabled(false);
	return menus;
}

// A window showing the main window's menu bar on its background view.
class MainMenusTest : public ::testing::Test {
protected:
	// Puts the whole tree together before Show(), then waits, so a test body starts with the bar
	// already on the display. If the ASSERT fails, gtest skips the body and still runs TearDown().
	void SetUp() override
	{
		window = new MenuWindow();
		// The bar hangs from this view and not from the window itself, so window->ChildAt(0) is
		// the background, which a later test gives the focus.
		BView* background = new BView(window->Bounds(), nullptr,
		    B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		window->AddChild(background);
		menus = BuildMainMenus(window->Bounds(), true);
		background->AddChild(menus.bar);
		window->Show();
		ASSERT_TRUE(TD::WaitIdle(window));
	}

	void TearDown() override
	{
		// Quit() must be called with the looper locked and destroys the window along with its
		// views. That is why no Unlock() follows and why the wait below names no window.
		ASSERT_TRUE(window->Lock());
		window->Quit();
		// The peers go on the display server; the process must not end
		// while it is still deleting them.
		EXPECT_TRUE(TD::WaitIdle());
	}

	// Runs `change` with the window locked, then waits for the display.
	template <class Change> void Locked(Change change)
	{
		// A failed ASSERT returns from this helper and not from the test that called it: the test
		// is marked as failed but carries on with its next statement.
		ASSERT_TRUE(window->Lock());
		change();
		window->Unlock();
		ASSERT_TRUE(TD::WaitIdle(window));
	}

	// Asks the display what it shows, not the model. The path names menus by label, and "" stands
	// for the bar's own row of titles.
	std::vector<TD::ShownMenuItem> Shown(const char* path)
	{
		std::vector<TD::ShownMenuItem> items;
		EXPECT_EQ(TD::GetShownItems(window, path, &items), B_OK) << path;
		return items;
	}

	MenuWindow* window = nullptr;
	// The braces set the four pointers to null until SetUp() fills them in.
	MainMenus menus{};
};

// Turns a separator into "--", so one comparison checks labels, order and the places of the
// separators together, as in {"All", "--", "This Application", ...}.
std::vector<std::string> Labels(const std::vector<TD::ShownMenuItem>& items)
{
	std::vector<std::string> labels;
	for (const TD::ShownMenuItem& item : items)
		labels.push_back(item.separator ? "--" : item.label);
	return labels;
}

// Reads the position that a menu adds to the message of a picked item. It counts within the item's
// own menu, separators included, so "Writing an add-on" in Help comes as 4.
int32 IndexOf(const BMessage& message)
{
	int32 index = -1;
	message.FindInt32("index", &index);
	return index;
}

} // namespace

// Models without a window.

TEST(Menu, AddsItemsInOrderAndRefusesBadOnes)
{
	BMenu menu("Menu");
	BMenuItem* a = new BMenuItem("a", new BMessage('a'));
	BMenuItem* b = new BMenuItem("b", new BMessage('b'));
	BMenuItem* c = new BMenuItem("c", new BMessage('c'));
	EXPECT_TRUE(menu.AddItem(a));
	EXPECT_TRUE(menu.AddItem(b));
	// Inserting at 1 pushes b from 1 to 2, which gives the order a, c, b checked below.
	EXPECT_TRUE(menu.AddItem(c, 1));
	EXPECT_FALSE(menu.AddItem(static_cast<BMenuItem*>(nullptr)));
	EXPECT_FALSE(menu.AddItem(a)); // already in the menu

	// Lives on the stack, so it must never end up in the menu, which would delete it as its own.
	// With three items, 3 is where an append goes, and 4 is already past that. A refused add has
	// to leave Menu() null.
	BMenuItem stray("stray", nullptr);
	EXPECT_FALSE(menu.AddItem(&stray, -1));
	EXPECT_FALSE(menu.AddItem(&stray, 4));
	EXPECT_EQ(stray.Menu(), nullptr);

	ASSERT_EQ(menu.CountItems(), 3);
	EXPECT_EQ(menu.ItemAt(0), a);
	EXPECT_EQ(menu.ItemAt(1), c);
	EXPECT_EQ(menu.ItemAt(2), b);
	EXPECT_EQ(menu.ItemAt(3), nullptr);
	EXPECT_EQ(menu.ItemAt(-1), nullptr);
	EXPECT_EQ(menu.IndexOf(b), 2);
	EXPECT_EQ(menu.IndexOf(&stray), -1);
	EXPECT_EQ(c->Menu(), &menu);
}

TEST(Menu, SubmenusBelongToTheirItems)
{
	BMenuBar bar(BRect(0, 0, 199, 19), "bar");
	BMenu* file = new BMenu("File");
	// Adding a BMenu makes the bar create an item to open it, with the menu's name as label. That
	// item is what Superitem() returns and what ItemAt(0) finds.
	ASSERT_TRUE(bar.AddItem(file));
	BMenu* recent = new BMenu("Recent");
	ASSERT_TRUE(file->AddItem(recent));
	recent->AddItem(new BMenuItem("one.txt", new BMessage('rcnt')));

	BMenuItem* fileItem = bar.ItemAt(0);
	ASSERT_NE(fileItem, nullptr);
	EXPECT_STREQ(fileItem->Label(), "File");
	EXPECT_EQ(fileItem->Submenu(), file);
	EXPECT_EQ(file->Superitem(), fileItem);
	EXPECT_EQ(file->Supermenu(), &bar);
	EXPECT_EQ(recent->Supermenu(), file);
	EXPECT_EQ(bar.SubmenuAt(0), file);
	EXPECT_EQ(bar.IndexOf(file), 0);

	// A menu has one owner, and may not open a menu above it.
	EXPECT_FALSE(bar.AddItem(recent));
	// `file` already has an opener, so this item comes out without a submenu. Deleting it
	// therefore leaves `file` in the bar, where the lookups further down still need it.
	BMenuItem* taken = new BMenuItem(file);
	EXPECT_EQ(taken->Submenu(), nullptr);
	delete taken;
	BMenu* top = new BMenu("top");
	BMenu* child = new BMenu("child");
	top->AddItem(child);
	// `child` hangs under `top`, so an item in `child` that opens `top` would close a ring: top,
	// child, top. The refusal leaves `loop` outside any menu, and the test has to delete it.
	BMenuItem* loop = new BMenuItem(top);
	EXPECT_FALSE(child->AddItem(loop));
	EXPECT_EQ(child->CountItems(), 0);
	delete loop;

	// Found in submenus, depth first, by label and by command.
	EXPECT_EQ(bar.FindItem("one.txt"), recent->ItemAt(0));
	EXPECT_EQ(bar.FindItem(uint32('rcnt')), recent->ItemAt(0));
	EXPECT_EQ(bar.FindItem("Recent"), file->ItemAt(0));
	EXPECT_EQ(bar.FindItem("missing"), nullptr);
	EXPECT_EQ(bar.FindItem(static_cast<const char*>(nullptr)), nullptr);
	EXPECT_EQ(bar.FindItem(uint32('none')), nullptr);
}

TEST(Menu, RemovesItemsAndHandsThemBack)
{
	BMenu menu("Menu");
	for (const char* label : {"a", "b", "c", "d", "e"})
		menu.AddItem(new BMenuItem(label, nullptr));
	menu.AddItem(new BMenu("sub"));

	BMenuItem* b = menu.ItemAt(1);
	// Removal gives the item back to the caller, who must delete it. A second removal of the same
	// item fails because its Menu() is already null.
	EXPECT_TRUE(menu.RemoveItem(b));
	EXPECT_EQ(b->Menu(), nullptr);
	EXPECT_FALSE(menu.RemoveItem(b));
	delete b;

	// The cast chooses the overload that takes an index, since a bare 0 could also be read as a
	// null pointer. Items a to e and sub have lost b by now, so index 0 is a and index 9 is past
	// the end.
	BMenuItem* a = menu.RemoveItem(int32(0));
	ASSERT_NE(a, nullptr);
	EXPECT_STREQ(a->Label(), "a");
	delete a;
	EXPECT_EQ(menu.RemoveItem(int32(9)), nullptr);

	// A range that does not lie inside the menu removes nothing.
	EXPECT_FALSE(menu.RemoveItems(1, 5));
	EXPECT_FALSE(menu.RemoveItems(-1, 1));
	EXPECT_EQ(menu.CountItems(), 4);
	// c, d, e and sub are left at this point. The third argument has the removed items deleted
	// instead of handed back: c and d go, and e moves up to index 0.
	EXPECT_TRUE(menu.RemoveItems(0, 2, true));
	ASSERT_EQ(menu.CountItems(), 2);
	EXPECT_STREQ(menu.ItemAt(0)->Label(), "e");

	EXPECT_TRUE(menu.RemoveItem(menu.SubmenuAt(1)));
	EXPECT_EQ(menu.CountItems(), 1);

	// An item deleted while in a menu leaves it first.
	delete menu.ItemAt(0);
	EXPECT_EQ(menu.CountItems(), 0);
}

TEST(Menu, RadioModeKeepsOneItemMarked)
{
	BMenu menu("Menu");
	for (const char* label : {"a", "b", "c"})
		menu.AddItem(new BMenuItem(label, nullptr));
	BMenuItem* a = menu.ItemAt(0);
	BMenuItem* b = menu.ItemAt(1);
	BMenuItem* c = menu.ItemAt(2);

	// Without radio mode marks are independent.
	a->SetMarked(true);
	b->SetMarked(true);
	// a and b are both marked here, and FindMarked() answers with the first in menu order.
	EXPECT_TRUE(a->IsMarked());
	EXPECT_EQ(menu.FindMarked(), a);

	menu.SetRadioMode(true);
	c->SetMarked(true);
	EXPECT_FALSE(a->IsMarked());
	EXPECT_FALSE(b->IsMarked());
	EXPECT_EQ(menu.FindMarked(), c);

	// A marked item that joins a radio menu takes the mark.
	BMenuItem* d = new BMenuItem("d", nullptr);
	// Marked while in no menu, so nothing else is affected yet. It is AddItem() that has to clear
	// the mark on c.
	d->SetMarked(true);
	menu.AddItem(d);
	EXPECT_FALSE(c->IsMarked());
	EXPECT_EQ(menu.FindMarked(), d);

	// c lost its mark to d already. Unmarking it again must not touch the item that holds the mark
	// now.
	c->SetMarked(false);
	EXPECT_TRUE(d->IsMarked());
}

TEST(Menu, LabelFromMarkedRenamesTheItemThatOpensTheMenu)
{
	BMenu bar("bar");
	BPopUpMenu* popup = new BPopUpMenu("Order");
	EXPECT_TRUE(popup->IsRadioMode());
	EXPECT_TRUE(popup->IsLabelFromMarked());
	bar.AddItem(popup);
	popup->AddItem(new BMenuItem("Horizontal", nullptr));
	popup->AddItem(new BMenuItem("Vertical", nullptr));
	BMenuItem* opener = popup->Superitem();
	// Nothing is marked yet, so the opener carries the menu's own name. From here on the opener's
	// label follows the marked item, including a change of that item's label while it is marked.
	EXPECT_STREQ(opener->Label(), "Order");

	popup->ItemAt(1)->SetMarked(true);
	EXPECT_STREQ(opener->Label(), "Vertical");
	popup->ItemAt(1)->SetLabel("Upright");
	EXPECT_STREQ(opener->Label(), "Upright");

	// Turning radio mode off turns the label-following off with it.
	popup->SetRadioMode(false);
	EXPECT_FALSE(popup->IsLabelFromMarked());
	// The mark moves to "Horizontal", but the opener is no longer tied to it and keeps the last
	// label it was given.
	popup->ItemAt(0)->SetMarked(true);
	EXPECT_STREQ(opener->Label(), "Upright");

	BMenu plain("plain");
	// Label-from-marked needs a single marked item to follow, so switching it on brings radio mode
	// with it.
	plain.SetLabelFromMarked(true);
	EXPECT_TRUE(plain.IsRadioMode());
}

TEST(Menu, OpenerOfAMenuWithAMarkedItemTakesItsLabel)
{
	BMenu bar("bar");
	BPopUpMenu* popup = new BPopUpMenu("Order");
	popup->AddItem(new BMenuItem("Horizontal", nullptr));
	// The mark is set before the popup has an opener, so there is no label to rename at that
	// moment. The bar has to pick it up when it creates the opener, and "Order" is then no longer
	// found as a label.
	popup->ItemAt(0)->SetMarked(true);
	ASSERT_TRUE(bar.AddItem(popup));
	EXPECT_STREQ(bar.ItemAt(0)->Label(), "Horizontal");
	EXPECT_EQ(bar.FindItem("Order"), nullptr);
}

TEST(MenuItem, EnabledOnlyWhenEverythingAboveIsEnabled)
{
	struct Case {
		bool item, menu, supermenu, expected;
	};
	// After the row with everything on, one level at a time is switched off: the item, its menu,
	// then the menu above. A single disabled level is enough to disable the item.
	const Case cases[] = {
	    {true, true, true, true},
	    {false, true, true, false},
	    {true, false, true, false},
	    {true, true, false, false},
	};
	for (const Case& c : cases) {
		BMenu top("top");
		BMenu* menu = new BMenu("menu");
		top.AddItem(menu);
		BMenuItem* item = new BMenuItem("item", new BMessage('item'));
		menu->AddItem(item);
		item->SetEnabled(c.item);
		menu->SetEnabled(c.menu);
		top.SetEnabled(c.supermenu);
		EXPECT_EQ(item->IsEnabled(), c.expected)
		    << c.item << c.menu << c.supermenu;
		// A disabled item sends nothing, even when invoked directly.
		if (!c.expected) {
			// The item has no target or window either, which for an enabled item gives
			// B_BAD_PORT_ID, as the next test shows. B_NOT_ALLOWED here means that the enabled
			// state is checked first.
			EXPECT_EQ(item->Invoke(), B_NOT_ALLOWED);
		}
	}

	BSeparatorItem separator;
	// A separator ignores this call and stays disabled.
	separator.SetEnabled(true);
	EXPECT_FALSE(separator.IsEnabled());
	EXPECT_STREQ(separator.Label(), "");
}

TEST(MenuItem, InvokeWithoutTargetOrWindowFails)
{
	BMenu menu("menu");
	BMenuItem* item = new BMenuItem("item", new BMessage('item'), 'i');
	menu.AddItem(item);
	EXPECT_EQ(item->Invoke(), B_BAD_PORT_ID);
	// Lacks a message as well as a target. B_BAD_VALUE, and not B_BAD_PORT_ID, shows that the
	// missing message is reported ahead of the missing target.
	BMenuItem* silent = new BMenuItem("silent", nullptr);
	menu.AddItem(silent);
	EXPECT_EQ(silent->Invoke(), B_BAD_VALUE);

	// Starts at a value that cannot be the answer, so a call that left it alone would be noticed.
	// The result 0 means no extra modifiers: the command key, which the shortcut needs, is not
	// reported.
	uint32 modifiers = 1234;
	EXPECT_EQ(item->Shortcut(&modifiers), 'i');
	EXPECT_EQ(modifiers, 0u);
}

TEST(MenuField, ShowsTheMarkedItemsLabel)
{
	BPopUpMenu* popup = new BPopUpMenu("");
	popup->AddItem(new BMenuItem("XY", nullptr));
	popup->AddItem(new BMenuItem("XZ", nullptr));
	BMenuField field(BRect(0, 0, 119, 19), nullptr, "Plane:", popup);
	EXPECT_EQ(field.Menu(), popup);
	EXPECT_STREQ(field.Label(), "Plane:");
	EXPECT_STREQ(field.ShownLabel(), "");
	EXPECT_GT(field.Divider(), 0.0f);

	popup->ItemAt(0)->SetMarked(true);
	EXPECT_STREQ(field.ShownLabel(), "XY");
	popup->ItemAt(1)->SetMarked(true);
	EXPECT_STREQ(field.ShownLabel(), "XZ");
	// This is the marked item, so no mark is left after it goes, and the field falls back to the
	// menu's own name.
	delete popup->RemoveItem(int32(1));
	EXPECT_STREQ(field.ShownLabel(), "");

	field.SetDivider(45);
	// A negative divider is ignored, and the 45 set just before stays.
	field.SetDivider(-1);
	EXPECT_EQ(field.Divider(), 45.0f);

	// A menu that belongs elsewhere is not taken.
	BMenu owned("owned");
	BPopUpMenu* inner = new BPopUpMenu("inner");
	// Gives `inner` an owner before the field sees it. The field must then leave it alone and end
	// up with some other menu or none. Without a label its divider starts at 0, whereas the
	// labelled field above starts with a positive one.
	owned.AddItem(inner);
	BMenuField other(BRect(0, 0, 99, 19), nullptr, nullptr, inner);
	EXPECT_NE(other.Menu(), inner);
	EXPECT_EQ(other.Label(), nullptr);
	EXPECT_EQ(other.Divider(), 0.0f);
}

TEST(MenuField, ShownLabelFollowsLabelFromMarked)
{
	BPopUpMenu* popup = new BPopUpMenu("Plane");
	popup->AddItem(new BMenuItem("XY", nullptr));
	BMenuField field(BRect(0, 0, 119, 19), nullptr, "Plane:", popup);
	popup->ItemAt(0)->SetMarked(true);
	EXPECT_STREQ(field.ShownLabel(), "XY");

	// Each way of ending label-from-marked gives the menu's name back.
	struct Step {
		const char* change;
		void (*apply)(BMenu* menu);
		const char* shown;
	};
	// The steps run on one popup and build on each other, so their order matters. XY stays marked
	// throughout: step one hides it behind the name "Plane", step two brings "XY" back without
	// marking anything again, and step three drops label-from-marked by way of radio mode.
	const Step steps[] = {
	    {"label from marked off",
	        [](BMenu* menu) { menu->SetLabelFromMarked(false); }, "Plane"},
	    {"label from marked on",
	        [](BMenu* menu) { menu->SetLabelFromMarked(true); }, "XY"},
	    {"radio mode off", [](BMenu* menu) { menu->SetRadioMode(false); },
	        "Plane"},
	};
	for (const Step& step : steps) {
		step.apply(popup);
		EXPECT_STREQ(field.ShownLabel(), step.shown) << step.change;
	}
}

// On the display server.

TEST_F(MainMenusTest, BarShowsTheMenuTable)
{
	// Resized to fit: as tall as the Qt bar, with the window's width.
	BRect bounds = menus.bar->Bounds();
	EXPECT_GT(bounds.bottom, 0.0f);
	EXPECT_EQ(bounds.Width(), window->Bounds().Width());
	// PeerFrame() reports the size on the display's side. Comparing it with Bounds() catches a
	// view and its peer that have drifted apart after the bar resized itself.
	BRect shown = TD::PeerFrame(menus.bar);
	EXPECT_EQ(shown.Height(), bounds.Height());
	EXPECT_EQ(shown.Width(), bounds.Width());

	EXPECT_EQ(Labels(Shown("")),
	    (std::vector<std::string>{"File", "View", "Help"}));

	struct Row {
		const char* label;
		const char* shortcut;
		bool enabled;
	};
	// An empty label stands for a separator, and the other columns of such a row are not compared.
	// The command key shows as Ctrl, so 'L' with B_SHIFT_KEY is expected as "Ctrl+Shift+L".
	const Row file[] = {
	    {"Load Object", "Ctrl+L", true},
	    {"Load Object n°2", "Ctrl+Shift+L", false},
	    {"Save result", "Ctrl+S", false},
	    {"", "", false},
	    {"About Vantrel ToolKit", "Ctrl+B", true},
	    {"", "", false},
	    {"Quit", "Ctrl+Q", true},
	};
	std::vector<TD::ShownMenuItem> items = Shown("File");
	// Must be an ASSERT: the loop uses the same index for both lists and would run past the end of
	// one if the sizes differed.
	ASSERT_EQ(items.size(), std::size(file));
	for (size_t i = 0; i < items.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(items[i].separator, file[i].label[0] == '\0');
		if (items[i].separator)
			continue;
		EXPECT_EQ(items[i].label, file[i].label);
		EXPECT_EQ(items[i].shortcut, file[i].shortcut);
		EXPECT_EQ(items[i].enabled, file[i].enabled);
		EXPECT_FALSE(items[i].marked);
	}

	items = Shown("View");
	ASSERT_EQ(items.size(), 2u);
	EXPECT_EQ(items[0].label, "Open 3D Window");
	EXPECT_TRUE(items[0].enabled);
	EXPECT_EQ(items[1].shortcut, "Ctrl+U");
	EXPECT_FALSE(items[1].enabled);

	EXPECT_EQ(Labels(Shown("Help")),
	    (std::vector<std::string>{"All", "--", "This Application",
	        "Using bitmaps", "Writing an add-on"}));
	EXPECT_EQ(Shown("Help")[2].shortcut, "");

	// "Edit" does not exist, while "File/Quit" exists but opens no menu. Both give the same error,
	// because a path to list must lead to a menu.
	std::vector<TD::ShownMenuItem> none;
	EXPECT_EQ(TD::GetShownItems(window, "Edit", &none), B_NAME_NOT_FOUND);
	EXPECT_EQ(TD::GetShownItems(window, "File/Quit", &none), B_NAME_NOT_FOUND);
}

TEST_F(MainMenusTest, PickedItemsReachTheWindowWithWhenAndIndex)
{
	// Taken ahead of the first pick, so the "when" of that message must lie between this time and
	// the check below.
	bigtime_t before = system_time();
	ASSERT_EQ(TD::PickMenuItem(window, "File/Load Object"), B_OK);
	ASSERT_EQ(TD::PickMenuItem(window, "View/Open 3D Window"), B_OK);
	ASSERT_EQ(TD::PickMenuItem(window, "Help/Writing an add-on"), B_OK);
	// A pick returns before its message has been handled. Without this wait the log could still be
	// short of entries.
	ASSERT_TRUE(TD::WaitIdle(window));

	std::vector<BMessage> got = window->log.Messages();
	ASSERT_EQ(got.size(), 3u);
	EXPECT_EQ(got[0].what, uint32(kLoad));
	EXPECT_EQ(IndexOf(got[0]), 0);
	EXPECT_EQ(got[1].what, uint32(kOpen));
	EXPECT_EQ(IndexOf(got[1]), 0);
	EXPECT_EQ(got[2].what, uint32(kHelpAddOn));
	EXPECT_EQ(IndexOf(got[2]), 4);
	int64 when = 0;
	ASSERT_EQ(got[0].FindInt64("when", &when), B_OK);
	EXPECT_GE(when, before);
	EXPECT_LE(when, system_time());
	void* source = nullptr;
	// "source" is the address of the item itself, so it is usable only as long as that item lives.
	ASSERT_EQ(got[0].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, menus.bar->SubmenuAt(0)->ItemAt(0));
	ASSERT_EQ(got[2].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, menus.bar->SubmenuAt(2)->ItemAt(4));

	EXPECT_EQ(TD::PickMenuItem(window, "File/Open"), B_NAME_NOT_FOUND);
	// "File" is found on the bar but opens a menu, so it cannot be picked. A null path is told
	// apart from an empty one: B_BAD_VALUE against B_NAME_NOT_FOUND.
	EXPECT_EQ(TD::PickMenuItem(window, "File"), B_NAME_NOT_FOUND);
	EXPECT_EQ(TD::PickMenuItem(window, ""), B_NAME_NOT_FOUND);
	EXPECT_EQ(TD::PickMenuItem(window, nullptr), B_BAD_VALUE);
}

TEST_F(MainMenusTest, DisabledItemsRefuseUntilEnabled)
{
	EXPECT_EQ(TD::PickMenuItem(window, "File/Load Object n°2"), B_NOT_ALLOWED);
	EXPECT_EQ(TD::PickMenuItem(window, "View/Update view"), B_NOT_ALLOWED);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());

	Locked([&] {
		menus.load2->SetEnabled(true);
		menus.update->SetEnabled(true);
	});
	EXPECT_TRUE(Shown("File")[1].enabled);
	ASSERT_EQ(TD::PickMenuItem(window, "File/Load Object n°2"), B_OK);
	ASSERT_EQ(TD::PickMenuItem(window, "View/Update view"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(window->log.Codes(), (std::vector<uint32>{kLoad2, kUpdate}));

	// A whole menu disabled: its title shows it, and nothing in it fires.
	window->log.Clear();
	Locked([&] { menus.bar->SubmenuAt(1)->SetEnabled(false); });
	EXPECT_FALSE(Shown("")[1].enabled);
	// The item itself was enabled a few lines up, so this can only come from its menu. Pick and
	// shortcut are then both tried, since each is a way in of its own.
	EXPECT_FALSE(menus.update->IsEnabled());
	EXPECT_EQ(TD::PickMenuItem(window, "View/Open 3D Window"), B_NOT_ALLOWED);
	ASSERT_EQ(TD::PressKey(window, 'O', B_COMMAND_KEY), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());
}

TEST_F(MainMenusTest, ShortcutsFireWithAndWithoutShift)
{
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY), B_OK);
	// Disabled: Ctrl+Shift+L must neither fire "Load Object n°2" nor fall
	// back to "Load Object".
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY | B_SHIFT_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'U', B_COMMAND_KEY), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	// Of the three key presses one gets through: "Update view", behind Ctrl+U, is disabled too.
	EXPECT_EQ(window->log.Codes(), (std::vector<uint32>{kLoad}));

	window->log.Clear();
	Locked([&] { menus.load2->SetEnabled(true); });
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY | B_SHIFT_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'H', B_COMMAND_KEY), B_OK);
	// Without the command key a letter is only typed.
	ASSERT_EQ(TD::PressKey(window, 'L'), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	std::vector<BMessage> got = window->log.Messages();
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[0].what, uint32(kLoad2));
	EXPECT_EQ(IndexOf(got[0]), 1);
	EXPECT_EQ(got[1].what, uint32(kHelpAll));

	// A changed shortcut is the one that works.
	window->log.Clear();
	// Moves the item from Ctrl+Shift+L to Ctrl+K. The old combination must then do nothing, and
	// again must not fall back to "Load Object" on plain Ctrl+L.
	Locked([&] { menus.load2->SetShortcut('K', 0); });
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY | B_SHIFT_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'K', B_COMMAND_KEY), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(window->log.Codes(), (std::vector<uint32>{kLoad2}));
}

TEST_F(MainMenusTest, DisplayFollowsAddedRemovedAndRelabelledItems)
{
	BMenu* help = menus.bar->SubmenuAt(2);
	Locked([&] {
		// The Help menu of a start without the documentation plug-in.
		help->RemoveItems(2, 3, true);
		BMenuItem* none = new BMenuItem("No Quorbel...", nullptr);
		none->SetEnabled(false);
		help->AddItem(none);
		// Removing three rows from index 2 left All and the separator, and the disabled item
		// became row 2. Inserting at 1 now gives All, Index, --, No Quorbel..., which moves the
		// last one to 3.
		help->AddItem(new BMenuItem("Index", new BMessage('Mwix')), 1);
		// Qt takes a single & in a menu title as the mark of an access key. The label has to come
		// back with the & still in it.
		menus.bar->ItemAt(1)->SetLabel("Display & View");
	});
	std::vector<TD::ShownMenuItem> items = Shown("Help");
	EXPECT_EQ(Labels(items),
	    (std::vector<std::string>{"All", "Index", "--", "No Quorbel..."}));
	EXPECT_FALSE(items[3].enabled);
	EXPECT_EQ(Labels(Shown("")),
	    (std::vector<std::string>{"File", "Display & View", "Help"}));
	EXPECT_EQ(
	    TD::PickMenuItem(window, "Help/Using bitmaps"), B_NAME_NOT_FOUND);
	// An item that is there but disabled gives B_NOT_ALLOWED, while one that has been removed,
	// like "Using bitmaps" above, gives B_NAME_NOT_FOUND.
	EXPECT_EQ(TD::PickMenuItem(window, "Help/No Quorbel..."), B_NOT_ALLOWED);

	// The index sent is the item's place at the time it is picked.
	ASSERT_EQ(TD::PickMenuItem(window, "Help/Index"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	std::vector<BMessage> got = window->log.Messages();
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('Mwix'));
	EXPECT_EQ(IndexOf(got[0]), 1);

	// A removed item's shortcut goes with it.
	window->log.Clear();
	// RemoveItem() hands "Load Object" back, and the test deletes it. This is done under the
	// window lock like the other changes to the menus.
	Locked([&] { delete menus.bar->SubmenuAt(0)->RemoveItem(int32(0)); });
	EXPECT_EQ(Shown("File")[0].label, "Load Object n°2");
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());
}

namespace {

// A window with the "Order:" menu field of the image settings panel.
class MenuFieldTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		window = new MenuWindow();
		popup = new BPopUpMenu("");
		const char* options[] = {"Horizontal", "Vertical", "Diagonal"};
		for (int32 i = 0; i < 3; i++) {
			BMessage* message = new BMessage(kOrder);
			// Data of the item's own, next to the fields the menu adds. It must arrive unchanged
			// with the pick, which lets a test check the message and not just its code.
			message->AddInt32("number", i);
			popup->AddItem(new BMenuItem(options[i], message));
		}
		popup->ItemAt(0)->SetMarked(true);
		field = new BMenuField(
		    BRect(10, 10, 130, 20), nullptr, "Order:", popup);
		window->AddChild(field);
		field->ResizeToPreferred();
		field->SetDivider(45);
		window->Show();
		ASSERT_TRUE(TD::WaitIdle(window));
	}

	void TearDown() override
	{
		ASSERT_TRUE(window->Lock());
		// AddHandler() does not pass on ownership, so the fixture deletes the handler. This has to
		// happen before Quit(), while the window still exists and is locked.
		if (handler != nullptr) {
			window->RemoveHandler(handler);
			delete handler;
		}
		window->Quit();
		// The peers go on the display server; the process must not end
		// while it is still deleting them.
		EXPECT_TRUE(TD::WaitIdle());
	}

	// Asks the display for the text it shows, whereas field->ShownLabel() answers from the model.
	// Tests check both to see that they agree.
	std::string ShownLabel()
	{
		std::string label;
		bool enabled = false;
		EXPECT_EQ(TD::GetShownField(field, &label, &enabled), B_OK);
		return label;
	}

	MenuWindow* window = nullptr;
	BPopUpMenu* popup = nullptr;
	BMenuField* field = nullptr;
	// Null unless a test installs one. Keeping it in the fixture lets TearDown() free it even when
	// an ASSERT ends the test early.
	RecordingHandler* handler = nullptr;
};

} // namespace

TEST_F(MenuFieldTest, PickMarksTheItemAndTheFieldShowsIt)
{
	EXPECT_EQ(ShownLabel(), "Horizontal");
	// With a field in place of a window, the path starts inside the field's own menu, so the label
	// alone is enough.
	ASSERT_EQ(TD::PickMenuItem(field, "Diagonal"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));

	EXPECT_TRUE(popup->ItemAt(2)->IsMarked());
	EXPECT_FALSE(popup->ItemAt(0)->IsMarked());
	EXPECT_STREQ(field->ShownLabel(), "Diagonal");
	EXPECT_EQ(ShownLabel(), "Diagonal");
	std::vector<TD::ShownMenuItem> items;
	ASSERT_EQ(TD::GetShownItems(field, "", &items), B_OK);
	ASSERT_EQ(items.size(), 3u);
	EXPECT_FALSE(items[0].marked);
	EXPECT_TRUE(items[2].marked);

	// Without a target of their own the items speak to the window.
	std::vector<BMessage> got = window->log.Messages();
	ASSERT_EQ(got.size(), 1u);
	int32 number = -1;
	EXPECT_EQ(got[0].FindInt32("number", &number), B_OK);
	EXPECT_EQ(number, 2);
	EXPECT_EQ(IndexOf(got[0]), 2);

	// Picking the marked item again keeps it marked.
	ASSERT_EQ(TD::PickMenuItem(field, "Diagonal"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(popup->ItemAt(2)->IsMarked());
	ASSERT_EQ(TD::GetShownItems(field, "", &items), B_OK);
	EXPECT_TRUE(items[2].marked);
}

TEST_F(MenuFieldTest, ItemsGoToTheTargetSetForThem)
{
	handler = new RecordingHandler();
	ASSERT_TRUE(window->Lock());
	// Has to come before SetTargetForItems(): a handler becomes a valid target by belonging to a
	// looper, as the refusal of `loose` shows.
	window->AddHandler(handler);
	EXPECT_EQ(popup->SetTargetForItems(handler), B_OK);
	// A handler in no looper cannot be a target, and changes nothing.
	RecordingHandler loose;
	EXPECT_EQ(popup->SetTargetForItems(&loose), B_BAD_VALUE);
	window->Unlock();

	ASSERT_EQ(TD::PickMenuItem(field, "Vertical"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());
	EXPECT_EQ(handler->log.Codes(), (std::vector<uint32>{kOrder}));
	void* source = nullptr;
	ASSERT_EQ(handler->log.Messages()[0].FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, popup->ItemAt(1));

	// The messenger form: back to the window.
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(popup->SetTargetForItems(BMessenger(window)), B_OK);
	window->Unlock();
	ASSERT_EQ(TD::PickMenuItem(field, "Horizontal"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_EQ(window->log.Codes(), (std::vector<uint32>{kOrder}));
	// Still the one message from "Vertical": the second pick went to the window alone.
	EXPECT_EQ(handler->log.Codes().size(), 1u);
}

TEST_F(MenuFieldTest, SizeDividerAndDisabling)
{
	float width = 0;
	float height = 0;
	field->GetPreferredSize(&width, &height);
	EXPECT_GT(height, 0.0f);
	EXPECT_EQ(field->Divider(), 45.0f);
	// The preferred width leaves room for the label and the button.
	EXPECT_GT(field->Bounds().Width(), 45.0f);
	BRect shown = TD::PeerFrame(field);
	EXPECT_EQ(shown.Width(), field->Bounds().Width());

	ASSERT_TRUE(window->Lock());
	field->SetEnabled(false);
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));
	std::string label;
	bool enabled = true;
	ASSERT_EQ(TD::GetShownField(field, &label, &enabled), B_OK);
	EXPECT_FALSE(enabled);
	// Disabling the field reaches down to its items, although none of them was disabled itself.
	EXPECT_FALSE(popup->ItemAt(1)->IsEnabled());
	EXPECT_EQ(TD::PickMenuItem(field, "Vertical"), B_NOT_ALLOWED);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());
	// The refused pick must leave the mark where SetUp() put it, not just hold back the message.
	EXPECT_TRUE(popup->ItemAt(0)->IsMarked());
}


TEST_F(MainMenusTest, ShortcutsReachLateItemsAndWorkWhileAViewHasFocus)
{
	Locked([&] {
		// Filled with a submenu and items before it joins the bar, and the bar is already on the
		// display. The shortcuts of the whole branch must be taken up when it is attached, down to
		// "Deep item" two levels below.
		BMenu* tools = new BMenu("Tools");
		BMenu* deep = new BMenu("Deep");
		deep->AddItem(new BMenuItem("Deep item", new BMessage('MwDp'), 'D'));
		tools->AddItem(deep);
		// Declared with a small 't' and pressed as 'T' below: the case of the letter makes no
		// difference, and shift counts only as a modifier.
		tools->AddItem(
		    new BMenuItem("Tool", new BMessage('MwTl'), 't', B_SHIFT_KEY));
		menus.bar->AddItem(tools);
		// A plain item in the bar itself is picked at once.
		menus.bar->AddItem(new BMenuItem("Now", new BMessage('MwNw'), 'N'));
		window->ChildAt(0)->MakeFocus(true);
	});
	ASSERT_EQ(TD::PressKey(window, 'D', B_COMMAND_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'T', B_COMMAND_KEY | B_SHIFT_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'N', B_COMMAND_KEY), B_OK);
	ASSERT_EQ(TD::PressKey(window, 'L', B_COMMAND_KEY), B_OK);
	ASSERT_EQ(TD::PickMenuItem(window, "Now"), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	// 'MwNw' is expected twice, once from Ctrl+N and once from the pick, with the codes in the
	// order of the input.
	EXPECT_EQ(window->log.Codes(),
	    (std::vector<uint32>{'MwDp', 'MwTl', 'MwNw', kLoad, 'MwNw'}));
}

TEST_F(MainMenusTest, DeletingASubmenuLeavesAPlainItem)
{
	BMenuItem* opener = menus.bar->ItemAt(1);
	// Deletes the menu directly and not through its opener. The item must notice, drop its submenu
	// and keep its place in the bar. menus.update dangles from here on.
	Locked([&] { delete menus.bar->SubmenuAt(1); });
	EXPECT_EQ(opener->Submenu(), nullptr);
	EXPECT_EQ(menus.bar->ItemAt(1), opener);

	std::vector<TD::ShownMenuItem> items = Shown("");
	EXPECT_EQ(Labels(items),
	    (std::vector<std::string>{"File", "View", "Help"}));
	ASSERT_EQ(items.size(), 3u);
	EXPECT_FALSE(items[1].submenu);
	std::vector<TD::ShownMenuItem> none;
	EXPECT_EQ(TD::GetShownItems(window, "View", &none), B_NAME_NOT_FOUND);
	// The deleted items' shortcuts went with them.
	ASSERT_EQ(TD::PressKey(window, 'O', B_COMMAND_KEY), B_OK);
	ASSERT_TRUE(TD::WaitIdle(window));
	EXPECT_TRUE(window->log.Codes().empty());
}

TEST_F(MenuFieldTest, DeletingTheMenuEmptiesTheField)
{
	ASSERT_TRUE(window->Lock());
	delete popup;
	// Keeps the fixture from holding a pointer to the deleted menu. The field, which still exists,
	// must have let go of it by itself.
	popup = nullptr;
	EXPECT_EQ(field->Menu(), nullptr);
	EXPECT_STREQ(field->ShownLabel(), "");
	window->Unlock();
	ASSERT_TRUE(TD::WaitIdle(window));

	// Both values start as the opposite of what is expected, so a call that returned B_OK without
	// filling them in would fail the checks below.
	std::string label = "unset";
	bool enabled = true;
	ASSERT_EQ(TD::GetShownField(field, &label, &enabled), B_OK);
	EXPECT_EQ(label, "");
	EXPECT_FALSE(enabled);
	std::vector<TD::ShownMenuItem> items;
	// B_NO_INIT says that there is no menu at all, unlike B_NAME_NOT_FOUND for a path that leads
	// nowhere in an existing one.
	EXPECT_EQ(TD::GetShownItems(field, "", &items), B_NO_INIT);
	// The emptied field cannot be opened.
	EXPECT_EQ(TD::PickMenuItem(field, "Vertical"), B_NOT_ALLOWED);
}

TEST_F(MenuFieldTest, LabelShowsAsTextOnlyWhileThereIsOne)
{
	struct Case {
		const char* label;
		bool visible;
	};
	// The middle label looks like markup, which a Qt label may render as rich text on its own
	// accord. It must come back letter for letter, tags included.
	const Case cases[] = {
	    {"", false},
	    {"<b>Sort</b> by:", true},
	    {"Order:", true},
	};
	for (const Case& c : cases) {
		ASSERT_TRUE(window->Lock());
		field->SetLabel(c.label);
		window->Unlock();
		ASSERT_TRUE(TD::WaitIdle(window));
		std::string text;
		// Starts as the opposite of the expected value, so the check proves that the call wrote
		// it.
		bool visible = !c.visible;
		ASSERT_EQ(TD::GetShownFieldLabel(field, &text, &visible), B_OK);
		EXPECT_EQ(visible, c.visible) << c.label;
		if (c.visible) {
			EXPECT_EQ(text, c.label);
		}
	}
}

// #pragma mark - pop-up menus opened on their own

namespace {

// A looper to send the picks to, with what it got.
class PickTarget : public BLooper {
public:
	// Starts the message loop at once. `log` is already constructed when the constructor body
	// runs, so a message can be recorded from the start. Create it with new: the tests end it by
	// Lock() and Quit(), and Quit() deletes the looper.
	PickTarget() : BLooper("pick target") { Run(); }
	void MessageReceived(BMessage* message) override { log.Add(*message); }
	MessageLog log;
};

// Three rows: an item, a submenu with one item, and a disabled item. The two false arguments turn
// off radio mode and label-from-marked, so a pick leaves no mark. SetTargetForItems() covers the
// direct items of a menu, which is why `more` needs a call of its own.
BPopUpMenu* ContextMenu(BLooper* target)
{
	BPopUpMenu* menu = new BPopUpMenu("context", false, false);
	menu->AddItem(new BMenuItem("First", new BMessage('ctx1')));
	BMenu* more = new BMenu("More");
	more->AddItem(new BMenuItem("Deep", new BMessage('ctx2')));
	menu->AddItem(more);
	BMenuItem* off = new BMenuItem("Off", new BMessage('ctx3'));
	off->SetEnabled(false);
	menu->AddItem(off);
	menu->SetTargetForItems(BMessenger(target));
	more->SetTargetForItems(BMessenger(target));
	return menu;
}

// Polls, because the menu opens at some point after Go() was called. snooze() counts microseconds,
// so 500 rounds of 10000 give up after about 5 seconds.
bool PopUpOpens()
{
	std::vector<TD::ShownMenuItem> items;
	for (int i = 0; i < 500; i++) {
		if (TD::GetShownPopUpItems("", &items) == B_OK)
			return true;
		snooze(10000);
	}
	return false;
}

} // namespace

TEST(PopUpMenuGo, WithoutWaitingAPickSendsTheItemAsItWasWhenTheMenuOpened)
{
	PickTarget* target = new PickTarget;
	for (const char* path : {"First", "More/Deep"}) {
		SCOPED_TRACE(path);
		target->log.Clear();
		BPopUpMenu* menu = ContextMenu(target);
		// The arguments ask for messages to be sent and for Go() to return without waiting. It
		// therefore cannot report a pick and returns null; the pick shows up at the target
		// instead.
		EXPECT_EQ(menu->Go(BPoint(200, 200), true, false, true), nullptr);
		// The menu may go at once: the open one shows what it was.
		delete menu;
		ASSERT_TRUE(PopUpOpens());
		std::vector<TD::ShownMenuItem> items;
		ASSERT_EQ(TD::GetShownPopUpItems("", &items), B_OK);
		ASSERT_EQ(items.size(), 3u);
		EXPECT_TRUE(items[1].submenu);
		EXPECT_FALSE(items[2].enabled);
		// The refusal must leave the menu open, or the pick that follows would find nothing to
		// pick from.
		EXPECT_EQ(TD::PickPopUpItem("Off"), B_NOT_ALLOWED);
		ASSERT_EQ(TD::PickPopUpItem(path), B_OK);
		// The target handles messages in its own thread, so the test polls for up to about 5
		// seconds and stops at the first message.
		for (int i = 0; i < 500 && target->log.Messages().empty(); i++)
			snooze(10000);
		std::vector<BMessage> got = target->log.Messages();
		ASSERT_EQ(got.size(), 1u);
		EXPECT_EQ(got[0].what, std::string(path) == "First" ? uint32('ctx1')
		                                                  : uint32('ctx2'));
		int64 when = 0;
		EXPECT_EQ(got[0].FindInt64("when", &when), B_OK);
		// 0 for both paths, since "Deep" is counted within "More" and not within the menu that was
		// opened.
		EXPECT_EQ(got[0].GetInt32("index", -1), 0);
		EXPECT_EQ(TD::GetShownPopUpItems("", &items), B_NO_INIT);
	}
	target->Lock();
	target->Quit();
}

TEST(PopUpMenuGo, WaitingReturnsThePickedItemOrNullWhenDismissed)
{
	PickTarget* target = new PickTarget;
	BPopUpMenu* menu = ContextMenu(target);
	for (const bool pick : {true, false}) {
		SCOPED_TRACE(pick);
		target->log.Clear();
		// Neither null nor an item, so a result that Go() never assigned cannot pass for either
		// outcome.
		BMenuItem* result = reinterpret_cast<BMenuItem*>(1);
		// Go() blocks here until the menu closes, so it needs a thread of its own while the test
		// thread picks or dismisses.
		std::thread caller([&] { result = menu->Go(BPoint(50, 60), true); });
		ASSERT_TRUE(PopUpOpens());
		ASSERT_EQ(pick ? TD::PickPopUpItem("First") : TD::ClosePopUp(), B_OK);
		// The join comes before `result` is read: it makes sure that Go() has returned and that
		// its value is visible to this thread.
		caller.join();
		EXPECT_EQ(result, pick ? menu->ItemAt(0) : nullptr);
		// Waits, for up to about a second, only in the round with a pick, where a message is due.
		// After a dismissal the log is read at once and should be empty.
		for (int i = 0; i < 100 && pick && target->log.Messages().empty(); i++)
			snooze(10000);
		EXPECT_EQ(target->log.Messages().size(), pick ? 1u : 0u);
	}
	// Has to outlive both rounds, because the returned item is compared with one that belongs to
	// this menu.
	delete menu;
	target->Lock();
	target->Quit();
}
