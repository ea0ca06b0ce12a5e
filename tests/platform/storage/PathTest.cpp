/*
 * Checks how BPath builds, changes, compares and takes apart absolute paths. Most of this is work
 * on text, and the files named need not exist. When the normalize argument is true, the folder
 * part is resolved on the disk, which brings in links and B_ENTRY_NOT_FOUND. The tests also fix
 * what a failure leaves behind: a failed SetTo() empties the path, while a failed Append() keeps
 * it.
 */
#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include "StorageTestSupport.h"

#include <unistd.h>

namespace {

class Path : public StorageTest {};

} // namespace

TEST_F(Path, SetToTidiesTheTextWithoutTheDisk)
{
	// Extra slashes and "." vanish, and ".." removes the component before it but cannot climb
	// above "/". The leaf is joined before tidying: "/a/" with "../d" becomes "/a/../d" and then
	// "/d".
	struct Case {
		const char* path;
		const char* leaf;
		const char* expected;
	};
	const Case cases[] = {
	    {"/a//b/./c/", nullptr, "/a/b/c"},
	    {"/a/b/../c", nullptr, "/a/c"},
	    {"/..", nullptr, "/"},
	    {"/", nullptr, "/"},
	    {"/a", "b/c", "/a/b/c"},
	    {"/a/", "../d", "/d"},
	    {"/nowhere", "Vantrel/ToolKit", "/nowhere/Vantrel/ToolKit"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BPath path(c.path, c.leaf);
		ASSERT_EQ(path.InitCheck(), B_OK);
		EXPECT_STREQ(path.Path(), c.expected);
	}

	// A relative path is completed with the current working directory, so the result is absolute.
	char cwd[B_PATH_NAME_LENGTH];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	BPath relative("some/file");
	EXPECT_EQ(std::string(relative.Path()), std::string(cwd) + "/some/file");
}

TEST_F(Path, RefusesBadInputAndStaysUnset)
{
	struct Case {
		const char* name;
		const char* path;
		const char* leaf;
		status_t status;
	};
	std::string longPath;
	// Adds 7 letters at a time until the text alone fills B_PATH_NAME_LENGTH, which leaves no room
	// for the NUL.
	while (longPath.size() < B_PATH_NAME_LENGTH)
		longPath += "/folder";
	// Here a single component is too long, which is refused separately from the length of the
	// whole path.
	std::string longLeaf = "/" + std::string(B_FILE_NAME_LENGTH, 'l');
	const Case cases[] = {
	    {"null", nullptr, nullptr, B_BAD_VALUE},
	    {"empty", "", nullptr, B_BAD_VALUE},
	    {"absolute leaf", "/a", "/b", B_BAD_VALUE},
	    {"long path", longPath.c_str(), nullptr, B_NAME_TOO_LONG},
	    {"long leaf", longLeaf.c_str(), nullptr, B_NAME_TOO_LONG},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Starts from a valid path, so that the checks below prove the old text is dropped and not
		// kept after the error.
		BPath path("/was/here");
		EXPECT_EQ(path.SetTo(c.path, c.leaf), c.status);
		EXPECT_EQ(path.InitCheck(), c.status);
		EXPECT_EQ(path.Path(), nullptr);
		EXPECT_EQ(path.Leaf(), nullptr);
	}
}

TEST_F(Path, AppendLeafAndParent)
{
	BPath path("/home/user/.config");
	ASSERT_EQ(path.Append("Vantrel/ToolKit"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Vantrel/ToolKit");
	EXPECT_STREQ(path.Leaf(), "ToolKit");

	// Failed appends leave the path alone; an empty one adds nothing.
	EXPECT_EQ(path.Append("/absolute"), B_BAD_VALUE);
	EXPECT_EQ(path.Append(nullptr), B_BAD_VALUE);
	EXPECT_EQ(path.Append(""), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Vantrel/ToolKit");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/home/user/.config/Vantrel");
	// The same object is source and result here, so GetParent() must cope with overwriting its own
	// path.
	ASSERT_EQ(parent.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/home/user/.config");

	BPath top("/top");
	ASSERT_EQ(top.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	// The root has an empty leaf, not a null one; null is what an unset path gives.
	EXPECT_STREQ(parent.Leaf(), "");
	// The root has no parent, and the result object keeps its former "/top".
	EXPECT_EQ(parent.GetParent(&top), B_ENTRY_NOT_FOUND);
	EXPECT_STREQ(top.Path(), "/top");

	BPath unset;
	EXPECT_EQ(unset.Append("x"), B_NO_INIT);
	EXPECT_EQ(unset.GetParent(&parent), B_NO_INIT);
	// Two unset paths are equal although neither has any text to compare.
	EXPECT_EQ(unset, BPath());
	EXPECT_EQ(BPath("/a/b"), "/a/b");
	EXPECT_NE(BPath("/a/b"), BPath("/a"));
}

TEST_F(Path, NormalizeResolvesTheFolderPartOnTheDisk)
{
	MakeFolder("real");
	MakeLink("real", "link");
	MakeLink("real", "real/self");

	// Without the normalize argument the link stays in the text.
	BPath plain(At("link/file").c_str());
	EXPECT_EQ(std::string(plain.Path()), At("link/file"));

	// Only the folder part is resolved, from "link" to "real". No "file" exists there, so the leaf
	// may be missing.
	BPath normal(At("link").c_str(), "file", true);
	ASSERT_EQ(normal.InitCheck(), B_OK);
	EXPECT_EQ(std::string(normal.Path()), At("real/file"));

	// The leaf itself is kept as written, even when it is a link.
	BPath leafLink(At("real/self").c_str(), nullptr, true);
	EXPECT_EQ(std::string(leafLink.Path()), At("real/self"));

	// The folder part must exist, since there is nothing on the disk to resolve it to otherwise.
	BPath missing(At("missing").c_str(), "file", true);
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	BPath appended(Root());
	EXPECT_EQ(appended.Append("missing/file", true), B_ENTRY_NOT_FOUND);
	// The failed append left the folder's path as it was, unlike a failed SetTo().
	EXPECT_EQ(std::string(appended.Path()), fRoot);
}

TEST_F(Path, BuildsFromRefEntryAndFolder)
{
	MakeFolder("sub");
	entry_ref ref(Root(), "sub");
	BEntry entry(At("sub").c_str());
	BDirectory folder(At("sub").c_str());

	// The text is copied into a string while the temporary BPath still lives.
	EXPECT_EQ(std::string(BPath(&ref).Path()), At("sub"));
	EXPECT_EQ(std::string(BPath(&entry).Path()), At("sub"));
	EXPECT_EQ(std::string(BPath(&folder, "file").Path()), At("sub/file"));

	entry_ref unset;
	BEntry none;
	BDirectory closed;
	// An unset ref, entry or folder gives B_BAD_VALUE, even when a leaf is supplied with the
	// folder.
	EXPECT_EQ(BPath(&unset).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath(&none).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BPath(&closed, "file").InitCheck(), B_BAD_VALUE);
}
