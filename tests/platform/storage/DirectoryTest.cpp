/*
 * Exercises BDirectory and create_directory() against a real folder tree on disk. Before each test
 * the fixture builds one small tree and opens fFolder on its top, so relative names in the tests
 * resolve there. The walk position lives inside fFolder: one pass leaves it at the end, and a new
 * pass needs Rewind(). The remaining tests cover lookups, creation and a folder that is renamed
 * while open, and check both the returned status and what is on disk.
 */
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include "StorageTestSupport.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// A folder with one of each kind: a file, a folder with a file in it, a
// link to the file and a link to nothing.
class Directory : public StorageTest {
protected:
	void SetUp() override
	{
		StorageTest::SetUp();
		WriteText("file", "x");
		MakeFolder("sub");
		WriteText("sub/inner", "y");
		MakeLink("file", "link");
		MakeLink("gone", "dangling");
		// A fatal failure in SetUp() keeps gtest from running the test body, so no test starts
		// with an unset fFolder.
		ASSERT_EQ(fFolder.SetTo(Root()), B_OK);
	}

	// The paths that a whole walk gives, sorted.
	std::vector<std::string> Walk(bool traverse)
	{
		std::vector<std::string> seen;
		BEntry entry;
		status_t status;
		// The limit of 100 stops a walk that would never end. The loop is then left with status
		// still B_OK, so the check below fails instead of the test hanging.
		while ((status = fFolder.GetNextEntry(&entry, traverse)) == B_OK
		       && seen.size() < 100) {
			BPath path;
			EXPECT_EQ(entry.GetPath(&path), B_OK);
			seen.push_back(path.Path());
		}
		EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
		// Running off the end must also unset the entry, not leave the last one found in it.
		EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
		// The file system promises no order, so the paths are sorted to be compared with a fixed
		// list.
		std::sort(seen.begin(), seen.end());
		return seen;
	}

	BDirectory fFolder;
};

} // namespace

TEST_F(Directory, ContainsLooksAtEveryNodeKindWithoutFollowing)
{
	struct Case {
		std::string path;
		int32 flags;
		bool expected;
	};
	// The flags are a set of accepted kinds, tested against the entry itself: "link" is not a
	// B_FILE_NODE although its target is one. Absolute paths and paths that leave and come back
	// count as long as they end up inside. With fRoot "/tmp/abc" the built path is "../abc/file".
	// The folder itself, its parent and "/" are not contained.
	const Case cases[] = {
	    {"file", B_ANY_NODE, true},
	    {"file", B_FILE_NODE, true},
	    {"file", B_DIRECTORY_NODE, false},
	    {"sub", B_DIRECTORY_NODE, true},
	    {"sub", B_FILE_NODE | B_SYMLINK_NODE, false},
	    {"sub/inner", B_FILE_NODE, true},
	    {"dangling", B_ANY_NODE, true},
	    {"dangling", B_SYMLINK_NODE, true},
	    {"dangling", B_FILE_NODE, false},
	    {"link", B_FILE_NODE, false},
	    {"missing", B_ANY_NODE, false},
	    {At("file"), B_ANY_NODE, true},
	    {At("sub/inner"), B_ANY_NODE, true},
	    {"/", B_ANY_NODE, false},
	    {"../" + fRoot.substr(fRoot.rfind('/') + 1) + "/file", B_ANY_NODE,
	        true},
	    {"..", B_ANY_NODE, false},
	    {".", B_ANY_NODE, false},
	    {"", B_ANY_NODE, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(fFolder.Contains(c.path.c_str(), c.flags), c.expected);
	}
	BEntry entry(At("sub/inner").c_str());
	EXPECT_TRUE(fFolder.Contains(&entry));
	// The cast picks the path overload; a bare nullptr would fit the BEntry overload as well.
	EXPECT_FALSE(fFolder.Contains(static_cast<const char*>(nullptr)));
	EXPECT_FALSE(BDirectory().Contains("file"));
}

TEST_F(Directory, GetNextEntryGivesEachEntryOnce)
{
	// Only direct children are given: "sub" is listed, "sub/inner" is not.
	std::vector<std::string> plain = Walk(false);
	EXPECT_EQ(plain, (std::vector<std::string>{
	                     At("dangling"), At("file"), At("link"), At("sub")}));
	// No Rewind() in between, so the second walk starts at the end and finds nothing.
	EXPECT_TRUE(Walk(false).empty());

	// Followed, the link becomes its file, which so comes twice; the
	// dangling link stays itself rather than ending the walk.
	ASSERT_EQ(fFolder.Rewind(), B_OK);
	std::vector<std::string> followed = Walk(true);
	EXPECT_EQ(followed, (std::vector<std::string>{At("dangling"), At("file"),
	                        At("file"), At("sub")}));
	// The count is 4 although the walk position is at the end, and the two links count as entries
	// of their own.
	EXPECT_EQ(fFolder.CountEntries(), 4);
}

TEST_F(Directory, CountingDoesNotDisturbAWalk)
{
	entry_ref ref;
	std::set<std::string> names;
	ASSERT_EQ(fFolder.GetNextRef(&ref), B_OK);
	names.insert(ref.name);
	EXPECT_STREQ(ref.directory, Root());
	// Counting in the middle of a walk has to keep the walk's own position. One name is taken
	// before and the rest after, and together they must make all four.
	EXPECT_EQ(fFolder.CountEntries(), 4);
	while (fFolder.GetNextRef(&ref) == B_OK && names.size() < 10)
		names.insert(ref.name);
	EXPECT_EQ(
	    names, (std::set<std::string>{"file", "sub", "link", "dangling"}));
	EXPECT_EQ(fFolder.GetNextRef(&ref), B_ENTRY_NOT_FOUND);

	BDirectory empty;
	ASSERT_EQ(fFolder.CreateDirectory("empty", &empty), B_OK);
	// A new folder counts as empty, so "." and ".." are left out of both the count and the walk.
	EXPECT_EQ(empty.CountEntries(), 0);
	EXPECT_EQ(empty.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
}

TEST_F(Directory, FindEntryNeedsTheEntryToExist)
{
	BEntry entry;
	ASSERT_EQ(fFolder.FindEntry("sub/inner", &entry), B_OK);
	EXPECT_TRUE(entry.IsFile());
	// With traverse set, the entry becomes the link's target, so it equals an entry made from the
	// path of "file".
	ASSERT_EQ(fFolder.FindEntry("link", &entry, true), B_OK);
	EXPECT_EQ(entry, BEntry(At("file").c_str()));
	ASSERT_EQ(fFolder.FindEntry("dangling", &entry), B_OK);
	EXPECT_TRUE(entry.IsSymLink());

	EXPECT_EQ(fFolder.FindEntry("missing", &entry), B_ENTRY_NOT_FOUND);
	// The entry held "dangling" until the failed search, which has to clear it so that no caller
	// goes on with the old one.
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);
	EXPECT_EQ(fFolder.FindEntry("dangling", &entry, true), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fFolder.FindEntry("", &entry), B_BAD_VALUE);
}

TEST_F(Directory, SetToAcceptsOnlyFolders)
{
	struct Case {
		const char* path;
		status_t status;
	};
	const Case cases[] = {
	    {"sub", B_OK},
	    {"file", B_NOT_A_DIRECTORY},
	    {"missing", B_ENTRY_NOT_FOUND},
	    {"dangling", B_ENTRY_NOT_FOUND},
	};
	// Each path is opened twice, once as an absolute path and once relative to fFolder; both ways
	// must give the same status.
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BDirectory folder(At(c.path).c_str());
		EXPECT_EQ(folder.InitCheck(), c.status);
		BDirectory relative(&fFolder, c.path);
		EXPECT_EQ(relative.InitCheck(), c.status);
	}

	entry_ref ref(Root(), "sub");
	BEntry entry(At("sub").c_str());
	EXPECT_TRUE(BDirectory(&ref).Contains("inner"));
	EXPECT_TRUE(BDirectory(&entry).Contains("inner"));
	EXPECT_TRUE(BDirectory("/").IsRootDirectory());
	EXPECT_FALSE(fFolder.IsRootDirectory());

	BEntry self;
	ASSERT_EQ(fFolder.GetEntry(&self), B_OK);
	EXPECT_EQ(self, BEntry(Root()));
}

TEST_F(Directory, CreatesFoldersAndFiles)
{
	// The settings folder's first start: no "Vantrel" yet.
	EXPECT_FALSE(fFolder.Contains("Vantrel"));
	BDirectory made;
	ASSERT_EQ(fFolder.CreateDirectory("Vantrel", &made), B_OK);
	EXPECT_TRUE(fFolder.Contains("Vantrel", B_DIRECTORY_NODE));
	EXPECT_EQ(made.InitCheck(), B_OK);
	// An existing name is refused whether a folder or a file holds it. The second argument may be
	// null when the caller does not want the new folder opened.
	EXPECT_EQ(fFolder.CreateDirectory("Vantrel", nullptr), B_FILE_EXISTS);
	EXPECT_EQ(fFolder.CreateDirectory("file", nullptr), B_FILE_EXISTS);

	BFile file;
	ASSERT_EQ(made.CreateFile("ToolKit", &file), B_OK);
	EXPECT_TRUE(file.IsWritable());
	ASSERT_EQ(file.Write("settings", 8), 8);
	// The third argument makes an existing file an error and leaves its text alone. Without it,
	// the call further down succeeds and empties the file.
	EXPECT_EQ(made.CreateFile("ToolKit", nullptr, true), B_FILE_EXISTS);
	EXPECT_EQ(ReadText("Vantrel/ToolKit"), "settings");
	EXPECT_EQ(made.CreateFile("ToolKit", nullptr), B_OK);
	EXPECT_EQ(ReadText("Vantrel/ToolKit"), "");
}

TEST_F(Directory, RelativeCallsFollowTheFolderWhenItMoves)
{
	BDirectory sub(At("sub").c_str());
	// The folder is renamed behind the open object's back. The calls below still work, so they go
	// through the open folder and not through the path it was opened with.
	ASSERT_EQ(rename(At("sub").c_str(), At("moved").c_str()), 0);
	EXPECT_TRUE(sub.Contains("inner"));
	BFile file(&sub, "inner", B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(sub.CreateDirectory("new", nullptr), B_OK);
	EXPECT_TRUE(Exists("moved/new"));
}

TEST_F(Directory, CreateDirectoryMakesEveryMissingParent)
{
	EXPECT_EQ(create_directory(At("a/b/c").c_str(), 0755), B_OK);
	struct stat st;
	ASSERT_EQ(stat(At("a/b/c").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	// A folder that is already there is a success, and a trailing slash changes nothing.
	EXPECT_EQ(create_directory(At("a/b/c/").c_str(), 0755), B_OK);
	EXPECT_EQ(create_directory(At("a/./b/../b/d").c_str(), 0755), B_OK);
	EXPECT_TRUE(Exists("a/b/d"));

	// A file as the last part gives B_FILE_EXISTS, but a file in the middle of the path gives
	// B_NOT_A_DIRECTORY.
	EXPECT_EQ(create_directory(At("file").c_str(), 0755), B_FILE_EXISTS);
	EXPECT_EQ(create_directory(At("file/x").c_str(), 0755), B_NOT_A_DIRECTORY);
	EXPECT_EQ(create_directory(nullptr, 0755), B_BAD_VALUE);
	EXPECT_EQ(create_directory("", 0755), B_BAD_VALUE);
}
