/*
 * Exercises BNode: typed attributes with offsets, their layout on disk, error codes, and the
 * questions a node answers about the file it opened. The fixture writes "file" and opens it as
 * fNode before each test, and the attribute tests work through that node. Some of them go around
 * BNode with getxattr() and setxattr(), to pin the stored bytes or to plant a value that
 * WriteAttr() would not produce. Attribute tests skip when AttributesWork() says no.
 */
#include <Directory.h>
#include <Entry.h>
#include <Node.h>

#include "StorageTestSupport.h"

#include <cstring>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Attributes need a file system with extended attributes in the "user."
// namespace; the test folder's may lack them.
class Node : public StorageTest {
protected:
	void SetUp() override
	{
		// The base class goes first, since the file written next lives in the test folder.
		StorageTest::SetUp();
		WriteText("file", "content");
		// A fatal failure in SetUp() keeps googletest from running the test body with an unopened
		// node.
		ASSERT_EQ(fNode.SetTo(At("file").c_str()), B_OK);
	}

	bool AttributesWork()
	{
		// An empty value is enough to find out. The removal below must succeed too, and it leaves
		// the file without the probe attribute.
		if (fNode.WriteAttr("probe", B_RAW_TYPE, 0, "", 0) == B_UNSUPPORTED)
			return false;
		return fNode.RemoveAttr("probe") == B_OK;
	}

	BNode fNode;
};

} // namespace

TEST_F(Node, AttributeKeepsItsTypeAndBytes)
{
	if (!AttributesWork())
		GTEST_SKIP() << "no extended attributes here";
	const char type[] = "text/plain";
	// sizeof counts the NUL, so 11 bytes are stored for the 10 letters.
	ASSERT_EQ(
	    fNode.WriteAttr("MIME", B_MIME_STRING_TYPE, 0, type, sizeof(type)),
	    ssize_t(sizeof(type)));

	attr_info info = {};
	ASSERT_EQ(fNode.GetAttrInfo("MIME", &info), B_OK);
	EXPECT_EQ(info.type, uint32(B_MIME_STRING_TYPE));
	EXPECT_EQ(info.size, off_t(sizeof(type)));

	// The buffer is larger than the value; the read returns the 11 bytes there are, not the 32
	// asked for.
	char buffer[32] = {};
	EXPECT_EQ(
	    fNode.ReadAttr("MIME", B_MIME_STRING_TYPE, 0, buffer, sizeof(buffer)),
	    ssize_t(sizeof(type)));
	EXPECT_STREQ(buffer, type);

	// On disk: "user." before the name, the type code first, little-endian.
	char raw[64];
	ssize_t size = getxattr(At("file").c_str(), "user.MIME", raw, sizeof(raw));
	// 4 bytes of type code and 11 of value make 15. The code is part of the stored attribute but
	// not of the size that GetAttrInfo() reports.
	ASSERT_EQ(size, ssize_t(4 + sizeof(type)));
	EXPECT_EQ(std::string(raw, 4), "SMIM");
	EXPECT_STREQ(raw + 4, type);

	// Another node on the same file sees it; the file's bytes are untouched.
	BNode other(At("file").c_str());
	// The type given here is 0, not the stored one, and the value is read all the same.
	EXPECT_EQ(other.ReadAttr("MIME", 0, 0, buffer, sizeof(buffer)),
	    ssize_t(sizeof(type)));
	EXPECT_EQ(ReadText("file"), "content");
}

TEST_F(Node, OffsetsReadAndPatchPartOfAValue)
{
	if (!AttributesWork())
		GTEST_SKIP() << "no extended attributes here";
	ASSERT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 0, "abcdef", 6), 6);
	char buffer[16] = {};
	EXPECT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 2, buffer, 3), 3);
	EXPECT_EQ(std::string(buffer, 3), "cde");
	// Reading at the end (6) or far past it (100) gives 0 bytes, not an error.
	EXPECT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 6, buffer, 3), 0);
	EXPECT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 100, buffer, 3), 0);

	// A later offset keeps the rest; a gap is filled with zeros.
	ASSERT_EQ(fNode.WriteAttr("a", B_RAW_TYPE, 4, "XYZ", 3), 3);
	EXPECT_EQ(fNode.ReadAttr("a", B_RAW_TYPE, 0, buffer, sizeof(buffer)), 7);
	EXPECT_EQ(std::string(buffer, 7), "abcdXYZ");
	// The attribute does not exist yet, so bytes 0 and 1 are the gap and the value is 3 bytes
	// long.
	ASSERT_EQ(fNode.WriteAttr("gap", B_RAW_TYPE, 2, "!", 1), 1);
	EXPECT_EQ(fNode.ReadAttr("gap", B_RAW_TYPE, 0, buffer, sizeof(buffer)), 3);
	EXPECT_EQ(std::string(buffer, 3), std::string("\0\0!", 3));

	// Offset 0 replaces the whole value.
	ASSERT_EQ(fNode.WriteAttr("a", B_INT32_TYPE, 0, "12", 2), 2);
	attr_info info = {};
	ASSERT_EQ(fNode.GetAttrInfo("a", &info), B_OK);
	EXPECT_EQ(info.size, 2);
	EXPECT_EQ(info.type, uint32(B_INT32_TYPE));
}

TEST_F(Node, MissingOrBadAttributesFailCleanly)
{
	if (!AttributesWork())
		GTEST_SKIP() << "no extended attributes here";
	char buffer[4];
	// The sevens are markers: a failed GetAttrInfo() must leave the caller's type as it was.
	attr_info info = {7, 7};
	EXPECT_EQ(
	    fNode.ReadAttr("none", B_RAW_TYPE, 0, buffer, 4), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(fNode.GetAttrInfo("none", &info), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(info.type, 7u);
	EXPECT_EQ(fNode.RemoveAttr("none"), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(fNode.WriteAttr(nullptr, B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
	// Negative offsets are refused in both directions, before it matters that no attribute "x"
	// exists.
	EXPECT_EQ(fNode.WriteAttr("x", B_RAW_TYPE, -1, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(fNode.ReadAttr("x", B_RAW_TYPE, -1, buffer, 1), B_BAD_VALUE);

	// A value too short to hold a type code was not written here.
	ASSERT_EQ(setxattr(At("file").c_str(), "user.short", "ab", 2, 0), 0);
	EXPECT_EQ(fNode.GetAttrInfo("short", &info), B_BAD_DATA);

	ASSERT_EQ(fNode.WriteAttr("gone", B_RAW_TYPE, 0, "x", 1), 1);
	EXPECT_EQ(fNode.RemoveAttr("gone"), B_OK);
	EXPECT_EQ(fNode.GetAttrInfo("gone", &info), B_ENTRY_NOT_FOUND);
}

TEST_F(Node, DescribesWhatItOpened)
{
	// Replaces the fixture's 7-byte text with 5 bytes, the size expected through the link below.
	WriteText("file", "12345");
	MakeFolder("folder");
	MakeLink("file", "link");

	BNode file(At("file").c_str());
	BNode folder(At("folder").c_str());
	BNode link(At("link").c_str());
	EXPECT_TRUE(file.IsFile());
	EXPECT_TRUE(folder.IsDirectory());
	// Opening follows the link, where an entry would not.
	EXPECT_TRUE(link.IsFile());
	EXPECT_TRUE(BEntry(At("link").c_str()).IsSymLink());

	off_t size = 0;
	EXPECT_EQ(link.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	time_t modified = 0;
	EXPECT_EQ(file.GetModificationTime(&modified), B_OK);
	EXPECT_GT(modified, 0);

	// The node keeps describing its file after a rename.
	ASSERT_EQ(rename(At("file").c_str(), At("moved").c_str()), 0);
	EXPECT_TRUE(file.IsFile());

	BNode missing(At("missing").c_str());
	// InitCheck() keeps the reason why opening failed, while the other calls report just
	// B_NO_INIT.
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(missing.GetSize(&size), B_NO_INIT);
	EXPECT_FALSE(missing.IsFile());
	char buffer[1];
	EXPECT_EQ(missing.ReadAttr("a", B_RAW_TYPE, 0, buffer, 1), B_NO_INIT);
	EXPECT_EQ(missing.WriteAttr("a", B_RAW_TYPE, 0, "x", 1), B_NO_INIT);
	// Still the size read through the link: the failed GetSize() did not touch the variable.
	EXPECT_EQ(size, 5);

	// With a folder given, the name is looked up inside that folder, not in the working directory.
	BDirectory here(Root());
	BNode relative(&here, "folder");
	EXPECT_TRUE(relative.IsDirectory());
}
