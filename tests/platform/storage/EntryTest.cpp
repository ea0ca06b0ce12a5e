/*
 * Exercises entry_ref, a folder path plus a leaf name, and BEntry, which names a place in the file
 * system that need not exist. The tests make files, folders and links below the fixture's root,
 * point entries at them, and compare the resolved path with what is on disk. Moves and renames are
 * checked from both sides: a success takes the entry along to its new path, and a refusal leaves
 * entry and files as they were.
 */
#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include "StorageTestSupport.h"

#include <cstring>

namespace {

class Entry : public StorageTest {};

// Gives a marker instead of failing when there is no path. The marker does not start with a slash,
// so it matches no absolute path and the caller's comparison shows the error.
std::string PathOf(const BEntry& entry)
{
	BPath path;
	if (entry.GetPath(&path) != B_OK)
		return "<no path>";
	return path.Path();
}

} // namespace

TEST(EntryRef, CopiesCompareAndRefuseBadParts)
{
	entry_ref ref("/home/user", "ToolKit");
	ASSERT_TRUE(ref.IsSet());
	EXPECT_STREQ(ref.directory, "/home/user");
	EXPECT_STREQ(ref.name, "ToolKit");

	entry_ref copy(ref);
	EXPECT_EQ(copy, ref);
	// This compares the two pointers and not their text, since gtest compares char pointers by
	// address here.
	EXPECT_NE(copy.name, ref.name); // a deep copy
	ASSERT_EQ(copy.set_name("Other"), B_OK);
	EXPECT_NE(copy, ref);
	EXPECT_STREQ(ref.name, "ToolKit");
	copy = ref;
	EXPECT_EQ(copy, ref);
	// Assigning a ref to itself must keep its strings; freeing the old name before copying would
	// lose it.
	copy = copy;
	EXPECT_STREQ(copy.name, "ToolKit");

	// Refused parts leave the ref as it was.
	EXPECT_EQ(copy.set_name("a/b"), B_BAD_VALUE);
	EXPECT_EQ(copy.set_name(""), B_BAD_VALUE);
	EXPECT_EQ(copy.set_directory("relative"), B_BAD_VALUE);
	EXPECT_EQ(copy, ref);

	// A constructor has no status to return, so one bad part leaves the whole ref unset.
	EXPECT_FALSE(entry_ref("relative", "x").IsSet());
	EXPECT_FALSE(entry_ref("/dir", nullptr).IsSet());
	EXPECT_EQ(entry_ref(), entry_ref());
	EXPECT_NE(entry_ref(), ref);
}

TEST_F(Entry, ResolvesTheFolderButNotTheLeaf)
{
	MakeFolder("sub");
	MakeFolder("real");
	MakeLink("real", "link");
	WriteText("file", "x");

	struct Case {
		const char* path;
		status_t status;
		const char* resolved; // relative to the test folder
	};
	// The folder part must exist and is fully resolved, with ".", "..", double slashes and links
	// worked out. The leaf may be missing: "link/new" becomes "real/new" although there is no
	// "new". The failing rows fail in the folder part, and their null path skips the comparison
	// below.
	const Case cases[] = {
	    {"sub/../missing", B_OK, "missing"},
	    {"sub//./file", B_OK, "sub/file"},
	    {"link/new", B_OK, "real/new"},
	    {"sub/", B_OK, "sub"},
	    {"sub/.", B_OK, "sub"},
	    {"nowhere/file", B_ENTRY_NOT_FOUND, nullptr},
	    {"file/inside", B_NOT_A_DIRECTORY, nullptr},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BEntry entry(At(c.path).c_str());
		EXPECT_EQ(entry.InitCheck(), c.status);
		if (c.resolved != nullptr) {
			EXPECT_EQ(PathOf(entry), At(c.resolved));
		}
	}
	// A name that cannot be one.
	BEntry tooLong(At(std::string(B_FILE_NAME_LENGTH, 'n')).c_str());
	// A name of B_FILE_NAME_LENGTH characters would leave no room for the terminator in the
	// buffers of that size that GetName() fills.
	EXPECT_EQ(tooLong.InitCheck(), B_NAME_TOO_LONG);
	EXPECT_EQ(
	    BEntry(static_cast<const char*>(nullptr)).InitCheck(), B_BAD_VALUE);
}

TEST_F(Entry, TraverseFollowsLinksToTheirTarget)
{
	WriteText("file", "x");
	MakeLink("file", "link");
	MakeLink("gone", "dangling");

	BEntry link(At("link").c_str(), false);
	EXPECT_TRUE(link.IsSymLink());
	EXPECT_FALSE(link.IsFile());
	EXPECT_EQ(PathOf(link), At("link"));

	// Traversing replaces the link by its target, so the path is that of "file" and not of "link".
	BEntry target(At("link").c_str(), true);
	EXPECT_TRUE(target.IsFile());
	EXPECT_EQ(PathOf(target), At("file"));

	BEntry dangling(At("dangling").c_str(), false);
	EXPECT_EQ(dangling.InitCheck(), B_OK);
	// Existence is asked of the link itself, so a link to nothing still exists. Only traversing it
	// fails, as there is nothing to arrive at.
	EXPECT_TRUE(dangling.Exists());
	EXPECT_TRUE(dangling.IsSymLink());
	EXPECT_EQ(
	    BEntry(At("dangling").c_str(), true).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(Entry, RefPathNameAndParentAgree)
{
	WriteText("file", "x");
	BEntry entry(At("file").c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);

	entry_ref ref;
	ASSERT_EQ(entry.GetRef(&ref), B_OK);
	EXPECT_STREQ(ref.directory, Root());
	EXPECT_STREQ(ref.name, "file");
	EXPECT_EQ(BEntry(&ref), entry);

	// GetName() is given no size, so the buffer has to hold the longest possible name.
	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "file");

	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_EQ(PathOf(parent), fRoot);
	BDirectory folder;
	ASSERT_EQ(entry.GetParent(&folder), B_OK);
	EXPECT_TRUE(folder.Contains("file"));

	// The parent may be asked for into the entry itself.
	ASSERT_EQ(entry.GetParent(&entry), B_OK);
	EXPECT_EQ(PathOf(entry), fRoot);

	BEntry root("/");
	ASSERT_EQ(root.InitCheck(), B_OK);
	EXPECT_EQ(PathOf(root), "/");
	EXPECT_TRUE(root.IsDirectory());
	// The root is its own special case: it has no parent and no leaf name, yet its ref still leads
	// back to it.
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(root.GetRef(&ref), B_OK);
	EXPECT_EQ(BEntry(&ref), root);
}

TEST_F(Entry, MoveWithoutClobberRefusesAnExistingTarget)
{
	MakeFolder("from");
	MakeFolder("to");
	// Both files have the same name but different text, so the text tells which one is left after
	// each move.
	WriteText("from/QBVTLT", "plug-in");
	WriteText("to/QBVTLT", "installed");
	BEntry entry(At("from/QBVTLT").c_str());
	BDirectory target(At("to").c_str());

	// A null name keeps the entry's own leaf name, which here meets the file already in "to".
	EXPECT_EQ(entry.MoveTo(&target, nullptr, false), B_FILE_EXISTS);
	EXPECT_EQ(ReadText("from/QBVTLT"), "plug-in");
	EXPECT_EQ(ReadText("to/QBVTLT"), "installed");
	EXPECT_EQ(PathOf(entry), At("from/QBVTLT"));

	EXPECT_EQ(entry.MoveTo(&target, nullptr, true), B_OK);
	EXPECT_FALSE(Exists("from/QBVTLT"));
	EXPECT_EQ(ReadText("to/QBVTLT"), "plug-in");
	EXPECT_EQ(PathOf(entry), At("to/QBVTLT"));
}

TEST_F(Entry, MoveAndRenameFollowTheEntry)
{
	MakeFolder("to");
	MakeFolder("folder");
	MakeFolder("other");
	WriteText("file", "x");
	WriteText("taken", "y");
	BDirectory target(At("to").c_str());

	BEntry entry(At("file").c_str());
	ASSERT_EQ(entry.MoveTo(&target), B_OK);
	EXPECT_EQ(ReadText("to/file"), "x");
	ASSERT_EQ(entry.MoveTo(&target, "renamed"), B_OK);
	EXPECT_EQ(PathOf(entry), At("to/renamed"));
	// A relative name is taken from the entry's own folder, giving "to/again". The absolute path
	// further down moves the file out of "to" again.
	ASSERT_EQ(entry.Rename("again"), B_OK);
	EXPECT_EQ(ReadText("to/again"), "x");
	ASSERT_EQ(entry.Rename(At("file").c_str()), B_OK);
	EXPECT_EQ(ReadText("file"), "x");

	EXPECT_EQ(entry.Rename("taken"), B_FILE_EXISTS);
	EXPECT_EQ(ReadText("taken"), "y");
	EXPECT_EQ(entry.Rename("missing/file"), B_ENTRY_NOT_FOUND);
	// Both refused renames must leave the entry on its old path.
	EXPECT_EQ(PathOf(entry), At("file"));

	// Folders move too, and never over another one without clobbering.
	BEntry folder(At("folder").c_str());
	// "other" is empty, and a plain rename() would silently replace an empty folder. The refusal
	// therefore needs a check of its own.
	EXPECT_EQ(folder.Rename("other"), B_FILE_EXISTS);
	EXPECT_EQ(folder.Rename("moved"), B_OK);
	EXPECT_TRUE(BEntry(At("moved").c_str()).IsDirectory());

	BEntry missing(At("nothing").c_str());
	EXPECT_EQ(missing.Rename("something"), B_ENTRY_NOT_FOUND);
	BDirectory closed;
	// An unset target folder is a bad argument, not a B_NO_INIT of the entry, which is itself
	// valid.
	EXPECT_EQ(entry.MoveTo(&closed), B_BAD_VALUE);
}

TEST_F(Entry, RemoveDeletesFilesLinksAndEmptyFolders)
{
	WriteText("file", "x");
	MakeLink("file", "link");
	MakeFolder("empty");
	MakeFolder("full");
	WriteText("full/inside", "y");

	BEntry link(At("link").c_str());
	// Removing works on the link and leaves its target in place.
	EXPECT_EQ(link.Remove(), B_OK);
	EXPECT_FALSE(Exists("link"));
	EXPECT_TRUE(Exists("file"));
	// The entry still names the same place after the removal, so it stays initialised while
	// Exists() turns false.
	EXPECT_EQ(link.InitCheck(), B_OK);
	EXPECT_FALSE(link.Exists());
	EXPECT_EQ(link.Remove(), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(BEntry(At("file").c_str()).Remove(), B_OK);
	EXPECT_EQ(BEntry(At("empty").c_str()).Remove(), B_OK);
	// Removal does not go into folders, so a full one is refused and its content stays.
	EXPECT_EQ(BEntry(At("full").c_str()).Remove(), B_DIRECTORY_NOT_EMPTY);
	EXPECT_FALSE(Exists("file"));
	EXPECT_FALSE(Exists("empty"));
	EXPECT_TRUE(Exists("full/inside"));
}

TEST_F(Entry, UnsetEntryAnswersNoInit)
{
	BEntry entry;
	entry_ref ref;
	BPath path;
	BEntry other;
	char name[B_FILE_NAME_LENGTH];
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
	EXPECT_FALSE(entry.Exists());
	EXPECT_EQ(entry.GetRef(&ref), B_NO_INIT);
	EXPECT_EQ(entry.GetPath(&path), B_NO_INIT);
	EXPECT_EQ(entry.GetName(name), B_NO_INIT);
	EXPECT_EQ(entry.GetParent(&other), B_NO_INIT);
	EXPECT_EQ(entry.Remove(), B_NO_INIT);
	EXPECT_EQ(entry.Rename("x"), B_NO_INIT);
	// The failed GetRef() must not have filled the ref. Two unset entries also count as equal.
	EXPECT_FALSE(ref.IsSet());
	EXPECT_EQ(entry, other);
}
