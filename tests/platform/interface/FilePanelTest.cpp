// File panels as models, and as dialogs on the display server chosen in
// through the test driver.
#include <Entry.h>
#include <FilePanel.h>
#include <Looper.h>
#include <Message.h>
#include <Path.h>
#include <TestDriverPanels.h>

#include "../../../platform/interface/server/DisplayServer.h"
#include "../TestThreads.h"
#include "MessageInbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TD = BPrivate::TestDriver;

namespace {

// Dialogs need a display; tests use the one that draws into memory.
const bool s_offscreen = [] {
	// The last argument, 0, keeps a platform already set in the environment, so a run can still be
	// pointed at another one. As a static initializer this runs before main, hence before a test
	// asks for the display server.
	setenv("QT_QPA_PLATFORM", "offscreen", 0);
	return true;
}();

using Inbox = vttest::MessageInbox;

// The ref of a path, as the storage kit makes it.
entry_ref RefOf(const std::string& path)
{
	// The status of GetRef is dropped: a caller that passes a path which is not there gets no
	// error from here, and the call under test has to answer for the ref.
	entry_ref ref;
	BEntry(path.c_str()).GetRef(&ref);
	return ref;
}

// A ref that gives no path yields an empty string, so a comparison with a real path fails plainly
// instead of building a string from null.
std::string PathOf(const entry_ref& ref)
{
	BPath path(&ref);
	return path.InitCheck() == B_OK ? path.Path() : "";
}

// A scratch folder with two files and a subfolder holding a third:
//   root/a.txt  root/b.txt  root/sub/c.txt
class ScratchFolder {
public:
	ScratchFolder()
	{
		// mkdtemp writes the unique name over the X's in place, so the pattern has to be a
		// writable array and not a pointer to a literal.
		char pattern[] = "/tmp/vtl-panel-XXXXXX";
		const char* made = mkdtemp(pattern);
		// The real path, so that it compares equal to what the kit gives.
		fRoot = made != nullptr
		    ? std::filesystem::canonical(made).string()
		    : std::string();
		std::filesystem::create_directory(fRoot + "/sub");
		// The subfolder is made before this loop because fopen creates files but not folders. The
		// files stay empty: the tests look at names and refs, not at contents.
		for (const char* name : {"/a.txt", "/b.txt", "/sub/c.txt"}) {
			if (FILE* file = std::fopen((fRoot + name).c_str(), "w"))
				std::fclose(file);
		}
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		// The overload with an error code reports failure without throwing, which matters in a
		// destructor. Links that tests add are removed as links; what they point to is not
		// followed.
		std::filesystem::remove_all(fRoot, ignored);
	}

	const std::string& Root() const { return fRoot; }
	// Joins the name without looking at the disk, so tests also use it to name entries that are
	// meant to be missing.
	std::string Path(const char* name) const { return fRoot + "/" + name; }

private:
	std::string fRoot;
};

TEST(BFilePanel, KeepsModeTargetAndFolder)
{
	ScratchFolder scratch;
	const entry_ref start = RefOf(scratch.Root());
	// This inbox is never run: nothing is sent in this test, and the looper serves just to give
	// the messenger something to compare.
	Inbox* inbox = new Inbox;
	BMessenger target(inbox);
	BFilePanel save(B_SAVE_PANEL, &target, &start, 0, false);
	EXPECT_EQ(save.PanelMode(), B_SAVE_PANEL);
	EXPECT_EQ(save.Messenger(), target);
	EXPECT_EQ(save.Window(), nullptr);
	EXPECT_TRUE(save.HidesWhenDone());
	entry_ref folder;
	ASSERT_EQ(save.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, start);
	EXPECT_EQ(save.GetPanelDirectory(nullptr), B_BAD_VALUE);

	BFilePanel open;
	EXPECT_EQ(open.PanelMode(), B_OPEN_PANEL);
	EXPECT_FALSE(open.IsShowing());
	// Quit must be called with the looper locked and deletes it, which is why the inbox is made
	// with new and has no delete here.
	inbox->Lock();
	inbox->Quit();
}

TEST(BFilePanel, StartsAtHomeWithoutAFolderOrWithOneThatIsNot)
{
	// Without HOME there is nothing to compare with, and passing the null pointer on to canonical
	// below would be undefined.
	if (std::getenv("HOME") == nullptr)
		GTEST_SKIP() << "no home folder";
	ScratchFolder scratch;
	// Links in the home path are resolved, so the comparison expects the panel to report the
	// resolved folder too.
	const std::string home = std::filesystem::canonical(std::getenv("HOME"));
	const entry_ref file = RefOf(scratch.Path("a.txt"));
	const entry_ref missing = RefOf(scratch.Path("missing"));
	// Three ways of having no usable start: no ref at all, a ref to a file, and a ref to an entry
	// that does not exist. Construction still succeeds in all three, and the folder becomes home.
	const entry_ref* starts[] = {nullptr, &file, &missing};
	for (const entry_ref* start : starts) {
		BFilePanel panel(B_OPEN_PANEL, nullptr, start);
		entry_ref folder;
		ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
		EXPECT_EQ(PathOf(folder), home);
	}
}

TEST(BFilePanel, SetPanelDirectoryRefusesWhatIsNotAFolderAndStays)
{
	ScratchFolder scratch;
	const entry_ref start = RefOf(scratch.Root());
	BFilePanel panel(B_OPEN_PANEL, nullptr, &start);

	const entry_ref unset;
	const entry_ref file = RefOf(scratch.Path("a.txt"));
	const BEntry uninitialised;
	// The casts choose between the overloads for a path, a ref and an entry, as a bare nullptr
	// would be ambiguous.
	EXPECT_EQ(panel.SetPanelDirectory(static_cast<const char*>(nullptr)),
	    B_BAD_VALUE);
	EXPECT_EQ(panel.SetPanelDirectory(""), B_BAD_VALUE);
	EXPECT_EQ(panel.SetPanelDirectory(static_cast<const entry_ref*>(nullptr)),
	    B_BAD_VALUE);
	EXPECT_EQ(panel.SetPanelDirectory(&unset), B_BAD_VALUE);
	EXPECT_EQ(panel.SetPanelDirectory(&uninitialised), B_BAD_VALUE);
	EXPECT_EQ(panel.SetPanelDirectory(scratch.Path("missing").c_str()),
	    B_ENTRY_NOT_FOUND);
	// An entry that exists but is a file has its own error, distinct from B_ENTRY_NOT_FOUND for
	// the missing path above.
	EXPECT_EQ(panel.SetPanelDirectory(&file), B_NOT_A_DIRECTORY);
	entry_ref folder;
	// One look after all seven refusals is enough to show that the panel still stands at its
	// start.
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, start);

	// Each form of a good folder is taken, a trailing slash or a link
	// included.
	const std::string sub = scratch.Path("sub");
	std::filesystem::create_directory_symlink(sub, scratch.Path("link"));
	const BEntry subEntry(sub.c_str());
	const entry_ref subRef = RefOf(sub);
	EXPECT_EQ(panel.SetPanelDirectory(&subEntry), B_OK);
	// Going back to the root between the two calls for the subfolder means the ref form below must
	// really move the panel: sub, root, then sub again.
	EXPECT_EQ(panel.SetPanelDirectory(scratch.Root().c_str()), B_OK);
	EXPECT_EQ(panel.SetPanelDirectory(&subRef), B_OK);
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(PathOf(folder), sub);
	EXPECT_EQ(panel.SetPanelDirectory((scratch.Root() + "/").c_str()), B_OK);
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	// The slash is gone from the stored folder: "root/" goes in and "root" comes out, so folders
	// can be compared as plain strings.
	EXPECT_EQ(PathOf(folder), scratch.Root());
	EXPECT_EQ(panel.SetPanelDirectory(scratch.Path("link").c_str()), B_OK);
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(PathOf(folder), sub);
}

// Checks the state the panel itself keeps, which must follow Show and Hide at once. It does not
// wait for a dialog, so it holds whether or not one has come up.
TEST(BFilePanel, ShowHideAndSettersWorkWithOrWithoutADialog)
{
	BFilePanel panel(B_SAVE_PANEL);
	panel.Show();
	EXPECT_TRUE(panel.IsShowing());
	panel.SetSaveText("result.vtl");
	panel.SetHideWhenDone(false);
	EXPECT_FALSE(panel.HidesWhenDone());
	panel.Hide();
	EXPECT_FALSE(panel.IsShowing());
	BMessage message('MwSf');
	panel.SetMessage(&message);
	// Null is accepted in place of a message. No choice follows, so this checks just that the call
	// returns.
	panel.SetMessage(nullptr);
}

// Panels on the display that draws into memory, each with a target looper
// and a scratch folder.
class BFilePanelOnDisplay : public testing::Test {
protected:
	// The display is checked before the inbox is made. A failed assertion here skips the test body
	// but not TearDown, which therefore has to cope with a null inbox. Run starts the looper's
	// thread, so messages are collected while the test does other things.
	void SetUp() override
	{
		ASSERT_TRUE(s_offscreen);
		ASSERT_NE(BPrivate::DisplayServer::Get(), nullptr);
		fInbox = new Inbox;
		fInbox->Run();
		fTarget = BMessenger(fInbox);
		fStart = RefOf(fScratch.Root());
	}

	void TearDown() override
	{
		// Panels that are locals of a test body are gone by now, so the target outlives them. Quit
		// deletes the inbox; the scratch folder, a member, goes after this.
		if (fInbox != nullptr) {
			fInbox->Lock();
			fInbox->Quit();
		}
	}

	// Shows the panel and waits until its dialog is up.
	void ShowAndWait(BFilePanel* panel)
	{
		// Show may return before the server has put the dialog up, so the dialog's own state is
		// polled. A timeout fails the test but leaves just this helper, not the test that called
		// it.
		panel->Show();
		ASSERT_TRUE(vttest::Eventually([&] { return TD::PanelShowing(panel); }));
	}

	// The user types a name and presses Enter, from a thread of its own: a
	// dialog that waited for more input in a nested loop would keep the
	// driver from returning, which fails the test instead of stalling it.
	bool EnterNameReturns(BFilePanel* panel, const std::string& text)
	{
		// The status is shared and the text copied into the thread, because a thread that never
		// finishes would outlive this call and must not refer to its locals. It starts as B_ERROR,
		// so success has to be reported by the driver.
		auto status = std::make_shared<std::atomic<status_t>>(B_ERROR);
		vttest::ThreadGroup typing;
		typing.Run([panel, text, status] {
			*status = TD::EnterName(panel, text.c_str());
		});
		// The join comes first: the status is looked at only once the typing thread has ended.
		return typing.JoinAll() && *status == B_OK;
	}

	// Whether the target got nothing after its first `before` messages: the
	// panel sends before the driver returns, so a marker sent now comes
	// next.
	bool NothingSentSince(size_t before)
	{
		// With `before` at 2, this waits for three messages and wants the marker at index 2; a
		// stray message would sit there instead. The marker stays in the inbox, so later counts in
		// the same test must include it.
		fTarget.SendMessage('MARK');
		const std::vector<BMessage> got = fInbox->WaitFor(before + 1);
		return got.size() > before && got[before].what == 'MARK';
	}

	ScratchFolder fScratch;
	Inbox* fInbox = nullptr;
	BMessenger fTarget;
	entry_ref fStart;
};

TEST_F(BFilePanelOnDisplay, OpenPanelSendsACopyOfItsMessageWithTheRefs)
{
	BMessage message('MlFi');
	// An extra field shows that the panel sends the whole message it was given, not just its code.
	message.AddInt16("Number", 2);
	BFilePanel panel(
	    B_OPEN_PANEL, &fTarget, &fStart, 0, false, &message, nullptr, false, true);
	// The panel copied the message: changing ours changes nothing.
	message.what = 'XXXX';
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseFile(&panel, fScratch.Path("a.txt").c_str()), B_OK);

	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('MlFi'));
	int16 number = 0;
	EXPECT_EQ(got[0].FindInt16("Number", &number), B_OK);
	EXPECT_EQ(number, 2);
	entry_ref ref;
	ASSERT_EQ(got[0].FindRef("refs", &ref), B_OK);
	EXPECT_EQ(ref, RefOf(fScratch.Path("a.txt")));
	// The panel was made for a single selection, so there is no ref at index 1.
	EXPECT_FALSE(got[0].HasRef("refs", 1));

	// Hidden when done, in the model and on screen.
	EXPECT_FALSE(panel.IsShowing());
	// No polling is needed here: the driver has returned, and the dialog must be down by then.
	EXPECT_FALSE(TD::PanelShowing(&panel));
}

TEST_F(BFilePanelOnDisplay, OpenPanelByDefaultSendsRefsReceivedWithEveryFile)
{
	BFilePanel panel(B_OPEN_PANEL, &fTarget, &fStart);
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseFiles(&panel,
	              {fScratch.Path("a.txt"), fScratch.Path("b.txt")}),
	    B_OK);
	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32(B_REFS_RECEIVED));
	std::vector<std::string> chosen;
	entry_ref ref;
	// FindRef fails at the first index past the last ref, which ends the loop.
	for (int32 i = 0; got[0].FindRef("refs", i, &ref) == B_OK; i++)
		chosen.push_back(PathOf(ref));
	// Sorted because the test does not depend on the order in which the chosen files arrive.
	std::sort(chosen.begin(), chosen.end());
	EXPECT_EQ(chosen, (std::vector<std::string>{
	                      fScratch.Path("a.txt"), fScratch.Path("b.txt")}));
}

TEST_F(BFilePanelOnDisplay, SavePanelSendsTheFolderAndTheName)
{
	BMessage message('MwSf');
	BFilePanel panel(
	    B_SAVE_PANEL, &fTarget, &fStart, 0, false, &message, nullptr, false, true);
	ShowAndWait(&panel);
	// A folder other than the starting one, so that the ref in the message and the panel's new
	// folder cannot be right by accident.
	const std::string sub = fScratch.Path("sub");
	ASSERT_EQ(TD::ChooseSaveName(&panel, sub.c_str(), "morph.vtl"), B_OK);

	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('MwSf'));
	entry_ref directory;
	ASSERT_EQ(got[0].FindRef("directory", &directory), B_OK);
	EXPECT_EQ(directory, RefOf(sub));
	// The empty default turns a missing name into a failed comparison rather than a null string.
	EXPECT_STREQ(got[0].GetString("name", ""), "morph.vtl");
	EXPECT_FALSE(panel.IsShowing());
	// The folder saved into is where the panel now is.
	entry_ref folder;
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, RefOf(sub));
}

TEST_F(BFilePanelOnDisplay, ASavePanelsFormatsGiveTheNameItsExtension)
{
	BMessage message('MwSf');
	BFilePanel panel(B_SAVE_PANEL, &fTarget, &fStart, 0, false, &message,
	    nullptr, false, false);
	panel.SetSaveFormats({{"Text points", ".txt"}, {"PLY", ".ply"},
	    {"PCD", ".pcd"}, {"PLY as text", ".ply"}});
	panel.SetSaveText("morph");
	ShowAndWait(&panel);
	// Each choice of the menu: the name shown after it.
	const struct {
		int32 format;
		const char* shown;
	} choices[] = {{1, "morph.ply"}, {2, "morph.pcd"}, {0, "morph.txt"}};
	for (const auto& c : choices) {
		SCOPED_TRACE(c.shown);
		ASSERT_EQ(TD::ChooseSaveFormat(&panel, c.format), B_OK);
		std::string name;
		ASSERT_EQ(TD::ShownSaveName(&panel, &name), B_OK);
		EXPECT_EQ(name, c.shown);
	}
	// The names taken, and the format each is saved as: by its extension,
	// or the menu's for a name without one, and the menu's when two
	// formats share the name's extension.
	const struct {
		int32 chosen;
		const char* typed;
		const char* name;
		int32 format;
	} taken[] = {{2, "scan.PLY", "scan.PLY", 1}, {2, "plain", "plain.pcd", 2},
	    {2, "notes.txt", "notes.txt", 0}, {3, "text.ply", "text.ply", 3},
	    {1, "binary.ply", "binary.ply", 1}};
	for (size_t i = 0; i < std::size(taken); i++) {
		SCOPED_TRACE(taken[i].typed);
		ASSERT_EQ(TD::ChooseSaveFormat(&panel, taken[i].chosen), B_OK);
		ASSERT_TRUE(EnterNameReturns(&panel, taken[i].typed));
		const std::vector<BMessage> got = fInbox->WaitFor(i + 1);
		ASSERT_EQ(got.size(), i + 1);
		EXPECT_STREQ(got[i].GetString("name", ""), taken[i].name);
		EXPECT_EQ(got[i].GetInt32("format", -1), taken[i].format);
	}
}

TEST_F(BFilePanelOnDisplay, SavePanelByDefaultSendsSaveRequested)
{
	BFilePanel panel(B_SAVE_PANEL, &fTarget, &fStart);
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseSaveName(&panel, fScratch.Root().c_str(), "x.vtl"),
	    B_OK);
	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32(B_SAVE_REQUESTED));
}

TEST_F(BFilePanelOnDisplay, PanelDirectoryFollowsTheUserAndTheProgram)
{
	BFilePanel panel(B_OPEN_PANEL, &fTarget, &fStart, 0, false);
	ShowAndWait(&panel);
	EXPECT_EQ(TD::PanelDirectory(&panel), fScratch.Root());
	entry_ref folder;
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, fStart);

	// The user goes into the subfolder: no message, the panel is there.
	const std::string sub = fScratch.Path("sub");
	// Both sides are checked after a move: the folder the dialog displays and the one the panel
	// reports to the program.
	ASSERT_EQ(TD::EnterFolder(&panel, sub.c_str()), B_OK);
	EXPECT_EQ(TD::PanelDirectory(&panel), sub);
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, RefOf(sub));
	EXPECT_TRUE(panel.IsShowing());
	EXPECT_EQ(fInbox->Count(), 0u);

	// The program moves it back while it shows.
	ASSERT_EQ(panel.SetPanelDirectory(&fStart), B_OK);
	// A move by the program reaches the dialog through the server some time later, so it is polled
	// for, unlike a move made through the driver.
	EXPECT_TRUE(vttest::Eventually(
	    [&] { return TD::PanelDirectory(&panel) == fScratch.Root(); }));

	// A panel hidden and shown again keeps its folder.
	ASSERT_EQ(TD::EnterFolder(&panel, sub.c_str()), B_OK);
	panel.Hide();
	// Waiting for the dialog to go matters: otherwise ShowAndWait could be satisfied by the old
	// one before it is hidden.
	EXPECT_TRUE(vttest::Eventually([&] { return !TD::PanelShowing(&panel); }));
	ShowAndWait(&panel);
	EXPECT_EQ(TD::PanelDirectory(&panel), sub);
	ASSERT_EQ(panel.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(folder, RefOf(sub));
}

TEST_F(BFilePanelOnDisplay, APanelThatStaysUpSendsEveryChoice)
{
	// The last argument turns off hiding when done, so the second choice below needs no new Show.
	// It also picks a file outside the folder the panel started in.
	BFilePanel panel(B_OPEN_PANEL, &fTarget, &fStart, 0, false, nullptr,
	    nullptr, false, false);
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseFile(&panel, fScratch.Path("a.txt").c_str()), B_OK);
	EXPECT_TRUE(panel.IsShowing());
	EXPECT_TRUE(TD::PanelShowing(&panel));
	ASSERT_EQ(TD::ChooseFile(&panel, fScratch.Path("sub/c.txt").c_str()), B_OK);
	const std::vector<BMessage> got = fInbox->WaitFor(2);
	ASSERT_EQ(got.size(), 2u);
	entry_ref ref;
	ASSERT_EQ(got[1].FindRef("refs", &ref), B_OK);
	EXPECT_EQ(ref, RefOf(fScratch.Path("sub/c.txt")));
}

TEST_F(BFilePanelOnDisplay, CancelSendsCancelWithTheOldWhatAndHides)
{
	struct Case {
		file_panel_mode mode;
		uint32 what; // 0 for the default message
		uint32 oldWhat;
	};
	const Case cases[] = {
	    {B_OPEN_PANEL, 'MlFi', 'MlFi'},
	    {B_OPEN_PANEL, 0, B_REFS_RECEIVED},
	    {B_SAVE_PANEL, 0, B_SAVE_REQUESTED},
	};
	// The inbox is shared by the cases, so the number to wait for grows: the third case waits for
	// three messages and looks at the last.
	size_t count = 0;
	for (const Case& c : cases) {
		BMessage message(c.what);
		BFilePanel panel(c.mode, &fTarget, &fStart, 0, false,
		    c.what != 0 ? &message : nullptr);
		ShowAndWait(&panel);
		ASSERT_EQ(TD::CancelPanel(&panel), B_OK);
		const std::vector<BMessage> got = fInbox->WaitFor(++count);
		ASSERT_EQ(got.size(), count);
		EXPECT_EQ(got.back().what, uint32(B_CANCEL));
		// A reply without the field gives 0, which matches none of the expected codes.
		EXPECT_EQ(got.back().GetInt32("old_what", 0), int32(c.oldWhat));
		EXPECT_FALSE(panel.IsShowing());
		EXPECT_FALSE(TD::PanelShowing(&panel));
	}
}

TEST_F(BFilePanelOnDisplay, TheLastTargetAndMessageSetBeforeTheChoiceWin)
{
	// One shared panel, two users, as the main window and an object's
	// settings share the open panel.
	Inbox* other = new Inbox;
	other->Run();
	BFilePanel panel(B_OPEN_PANEL, nullptr, &fStart, 0, false);

	BMessage first('MlFi');
	panel.SetMessage(&first);
	panel.SetTarget(BMessenger(other));
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseFile(&panel, fScratch.Path("a.txt").c_str()), B_OK);
	// Waiting for the first message before changing the target makes sure the first choice has
	// been delivered where it belongs.
	ASSERT_EQ(other->WaitFor(1).size(), 1u);

	BMessage second('ToFp');
	panel.SetMessage(&second);
	panel.SetTarget(fTarget);
	EXPECT_EQ(panel.Messenger(), fTarget);
	ShowAndWait(&panel);
	ASSERT_EQ(TD::ChooseFile(&panel, fScratch.Path("b.txt").c_str()), B_OK);
	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('ToFp'));
	// Still one message: the second choice did not also go to the earlier target.
	EXPECT_EQ(other->Count(), 1u);
	// This looper belongs to the test and not to the fixture, so TearDown does not quit it.
	other->Lock();
	other->Quit();
}

TEST_F(BFilePanelOnDisplay, DriverRefusesWhatTheUserCouldNotDo)
{
	// One panel of either mode, so that a driver call meant for one can be tried on the other.
	// That gives B_BAD_VALUE, while a missing entry gives B_ENTRY_NOT_FOUND.
	BFilePanel open(B_OPEN_PANEL, &fTarget, &fStart);
	BFilePanel save(B_SAVE_PANEL, &fTarget, &fStart);
	// Not showing yet.
	EXPECT_EQ(TD::ChooseFile(&open, fScratch.Path("a.txt").c_str()),
	    B_NOT_ALLOWED);
	EXPECT_EQ(TD::CancelPanel(&open), B_NOT_ALLOWED);
	ShowAndWait(&open);
	ShowAndWait(&save);
	EXPECT_EQ(TD::ChooseFile(&open, fScratch.Path("missing").c_str()),
	    B_ENTRY_NOT_FOUND);
	EXPECT_EQ(TD::ChooseFile(&save, fScratch.Path("a.txt").c_str()),
	    B_BAD_VALUE);
	EXPECT_EQ(TD::ChooseSaveName(&open, fScratch.Root().c_str(), "x"),
	    B_BAD_VALUE);
	EXPECT_EQ(TD::ChooseSaveName(&save, fScratch.Path("missing").c_str(), "x"),
	    B_ENTRY_NOT_FOUND);
	// A refused call must leave the dialogs up and, as the count below shows, send nothing.
	EXPECT_TRUE(TD::PanelShowing(&open));
	EXPECT_TRUE(TD::PanelShowing(&save));
	EXPECT_EQ(fInbox->Count(), 0u);
}

TEST_F(BFilePanelOnDisplay, DeletingAShownPanelTellsTheTargetNothing)
{
	BFilePanel* panel = new BFilePanel(B_OPEN_PANEL, &fTarget, &fStart);
	ShowAndWait(panel);
	delete panel;
	// Waits for the server to work through the deletion, so a message caused by it would already
	// be in the inbox ahead of the marker.
	BPrivate::DisplayServer::Get()->Sync();
	// A message would have been posted while the server deleted the
	// dialog, which it has done by now: before the marker.
	fTarget.SendMessage('MARK');
	const std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	EXPECT_EQ(got[0].what, uint32('MARK'));
}

TEST_F(BFilePanelOnDisplay, LinksStandForWhatTheyPointTo)
{
	std::filesystem::create_symlink(
	    fScratch.Path("a.txt"), fScratch.Path("linked.txt"));
	std::filesystem::create_directory_symlink(
	    fScratch.Path("sub"), fScratch.Path("link"));
	const std::string link = fScratch.Path("link");

	BFilePanel open(B_OPEN_PANEL, &fTarget, &fStart, 0, false);
	ShowAndWait(&open);
	ASSERT_EQ(TD::ChooseFile(&open, fScratch.Path("linked.txt").c_str()), B_OK);
	// The ref is expected to name the file behind the link, not the link itself.
	std::vector<BMessage> got = fInbox->WaitFor(1);
	ASSERT_EQ(got.size(), 1u);
	entry_ref ref;
	ASSERT_EQ(got[0].FindRef("refs", &ref), B_OK);
	EXPECT_EQ(PathOf(ref), fScratch.Path("a.txt"));

	// The user goes into a linked folder: the panel is in the folder.
	ShowAndWait(&open);
	ASSERT_EQ(TD::EnterFolder(&open, link.c_str()), B_OK);
	entry_ref folder;
	ASSERT_EQ(open.GetPanelDirectory(&folder), B_OK);
	EXPECT_EQ(PathOf(folder), fScratch.Path("sub"));

	BFilePanel save(B_SAVE_PANEL, &fTarget, &fStart);
	ShowAndWait(&save);
	ASSERT_EQ(TD::ChooseSaveName(&save, link.c_str(), "x.vtl"), B_OK);
	// Entering a folder sends nothing, so the save is the second message, at index 1, after the
	// opened file.
	got = fInbox->WaitFor(2);
	ASSERT_EQ(got.size(), 2u);
	entry_ref directory;
	ASSERT_EQ(got[1].FindRef("directory", &directory), B_OK);
	EXPECT_EQ(PathOf(directory), fScratch.Path("sub"));
	EXPECT_STREQ(got[1].GetString("name", ""), "x.vtl");
}

TEST_F(BFilePanelOnDisplay, ANameWithFoldersSavesIntoAFolderThatIsThereOnly)
{
	struct Case {
		const char* typed;
		const char* folder; // under the scratch root; null when refused
		const char* name;
	};
	// The typed text is taken relative to the panel's folder: "sub/x.vtl" becomes folder sub and
	// name x.vtl. One missing folder along the way is enough for a refusal, even when the first
	// part exists.
	const Case cases[] = {
	    {"sub/x.vtl", "sub", "x.vtl"},
	    {"missing/x.vtl", nullptr, nullptr},
	    {"sub/missing/x.vtl", nullptr, nullptr},
	    {"missing/", nullptr, nullptr},
	};
	for (const Case& c : cases) {
		// Made anew for every case, since a successful save hides the panel and leaves it in the
		// folder saved into, which would change what the next relative name means.
		BFilePanel panel(B_SAVE_PANEL, &fTarget, &fStart);
		ShowAndWait(&panel);
		// Counts the markers of refused cases as well. The first case leaves one message, so the
		// second starts at 1 and, with its marker, the third starts at 2.
		const size_t before = fInbox->Count();
		ASSERT_TRUE(EnterNameReturns(&panel, c.typed)) << c.typed;
		if (c.folder == nullptr) {
			EXPECT_TRUE(NothingSentSince(before)) << c.typed;
			EXPECT_TRUE(panel.IsShowing()) << c.typed;
			EXPECT_TRUE(TD::PanelShowing(&panel)) << c.typed;
			continue;
		}
		const std::vector<BMessage> got = fInbox->WaitFor(before + 1);
		ASSERT_EQ(got.size(), before + 1) << c.typed;
		entry_ref directory;
		ASSERT_EQ(got.back().FindRef("directory", &directory), B_OK);
		EXPECT_EQ(PathOf(directory), fScratch.Path(c.folder)) << c.typed;
		EXPECT_STREQ(got.back().GetString("name", ""), c.name) << c.typed;
	}
}

TEST_F(BFilePanelOnDisplay, AnOpenPanelKeepsANameThatIsNotThere)
{
	BFilePanel panel(B_OPEN_PANEL, &fTarget, &fStart);
	ShowAndWait(&panel);
	ASSERT_TRUE(EnterNameReturns(&panel, "missing.txt"));
	EXPECT_TRUE(NothingSentSince(0));
	EXPECT_TRUE(TD::PanelShowing(&panel));
	// A name that is not there must not raise an alert either; the dialog simply stays.
	EXPECT_EQ(TD::CountAlerts(), 0);
}

TEST_F(BFilePanelOnDisplay, SavingOverAFileAsksFirstWithoutStoppingTheServer)
{
	BFilePanel panel(B_SAVE_PANEL, &fTarget, &fStart);
	ShowAndWait(&panel);

	// Cancel keeps the panel up and tells nobody.
	ASSERT_TRUE(EnterNameReturns(&panel, "a.txt"));
	TD::AlertView view;
	// The typing call has already returned while the question is still open, so the dialog does
	// not wait for the answer in a nested loop.
	ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
	EXPECT_NE(view.text.find("\"a.txt\""), std::string::npos) << view.text;
	// The positions matter below: answer 0 is Cancel, which Escape also picks, and answer 1 is
	// Replace.
	EXPECT_EQ(view.buttons, (std::vector<std::string>{"Cancel", "Replace"}));
	EXPECT_EQ(view.escapeButton, 0);
	ASSERT_EQ(TD::AnswerNextAlert(0), B_OK);
	EXPECT_TRUE(NothingSentSince(0));
	EXPECT_TRUE(TD::PanelShowing(&panel));

	// Replace saves (after the marker).
	ASSERT_TRUE(EnterNameReturns(&panel, "a.txt"));
	ASSERT_EQ(TD::AnswerNextAlert(1), B_OK);
	// The marker from the cancelled attempt is message one, so the save is the second, at index 1.
	const std::vector<BMessage> got = fInbox->WaitFor(2);
	ASSERT_EQ(got.size(), 2u);
	EXPECT_EQ(got[1].what, uint32(B_SAVE_REQUESTED));
	entry_ref directory;
	ASSERT_EQ(got[1].FindRef("directory", &directory), B_OK);
	EXPECT_EQ(directory, fStart);
	EXPECT_STREQ(got[1].GetString("name", ""), "a.txt");
	EXPECT_FALSE(panel.IsShowing());
}

TEST_F(BFilePanelOnDisplay, HidingOrDeletingAPanelThatAsksTakesTheQuestionAlong)
{
	// Each pass leaves one marker behind, so the second pass expects its own marker at index 1.
	size_t sent = 0;
	for (const bool deleting : {false, true}) {
		BFilePanel* panel = new BFilePanel(B_SAVE_PANEL, &fTarget, &fStart);
		ShowAndWait(panel);
		ASSERT_TRUE(EnterNameReturns(panel, "a.txt"));
		TD::AlertView view;
		// Makes sure the question is really open before the panel goes; otherwise a count of zero
		// alerts would prove nothing.
		ASSERT_EQ(TD::ReadNextAlert(&view), B_OK);
		if (deleting) {
			delete panel;
			// Makes the delete at the end of the pass do nothing here, while in the hiding pass
			// that delete frees the panel.
			panel = nullptr;
		} else {
			panel->Hide();
			// Hiding is carried out by the server, so the alerts are counted after it has caught
			// up.
			BPrivate::DisplayServer::Get()->Sync();
		}
		EXPECT_EQ(TD::CountAlerts(), 0) << deleting;
		EXPECT_TRUE(NothingSentSince(sent++)) << deleting;
		delete panel;
	}
}

} // namespace

TEST_F(BFilePanelOnDisplay, APanelClosedFromTheKeyboardLeavesNothingOnScreen)
{
	// Typed key by key, a name brings up the field's completions; Enter
	// then closes the panel, and nothing of it may stay: no list on
	// screen, nothing that holds the keyboard or the mouse.
	const struct {
		const char* name;
		file_panel_mode mode;
		std::string typed;
	} cases[] = {
	    {"open, a name", B_OPEN_PANEL, "a.txt"},
	    {"open, a whole path", B_OPEN_PANEL, fScratch.Path("a.txt")},
	    {"save, a new name", B_SAVE_PANEL, "a.tx"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		BFilePanel panel(c.mode, &fTarget, &fStart, 0, false, nullptr, nullptr, false, true);
		ShowAndWait(&panel);
		const size_t before = fInbox->Count();
		ASSERT_EQ(TD::TypeKeysAndEnter(&panel, c.typed.c_str()), B_OK);
		ASSERT_TRUE(vttest::Eventually([&] { return !TD::PanelShowing(&panel); }));
		// The list shows from the file model's thread: give it its time.
		snooze(300000);
		bool grabbing = true;
		EXPECT_EQ(TD::CountPanelLeftovers(&panel, &grabbing), 0);
		EXPECT_FALSE(grabbing);
		EXPECT_EQ(fInbox->WaitFor(before + 1).size(), before + 1);
	}
}
