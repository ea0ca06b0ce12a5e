/*
 * Checks which MIME type BNodeInfo reports for a node and how it records one. The expected answers
 * show an order: a well-formed type stored in the "user.mime_type" attribute wins, then the file
 * name, then the contents, and B_ENTRY_NOT_FOUND is the result when none of them tells. Tests
 * write files into the fixture's folder and ask through TypeAt(), which turns an error into text
 * so that types and failures compare alike. Tests that store attributes call AttributesWork()
 * first and skip where the file system has none.
 */
#include <Node.h>
#include <NodeInfo.h>

#include "StorageTestSupport.h"

#include <cstring>
#include <string>
#include <sys/xattr.h>

namespace {

const char* const kExecutable = "application/x-vnd.Be-elfexecutable";

// The start of an ELF header: magic, class, byte order, version, padding,
// then the object kind in the header's byte order.
std::string ElfHeader(bool littleEndian, unsigned kind)
{
	// The literal is split because 'E' is a hexadecimal digit: "\x7fELF" would read it as part of
	// the escape.
	std::string header("\x7f"
	                   "ELF",
	    4);
	header += '\x02';
	header += littleEndian ? '\x01' : '\x02';
	header += '\x01';
	// Four magic bytes, three single bytes and these nine make 16, the offset at which ELF keeps
	// the object kind.
	header.append(9, '\0');
	char low = char(kind & 0xff), high = char(kind >> 8);
	// Kind 3 becomes 03 00 in a little-endian header and 00 03 in a big-endian one.
	header += littleEndian ? low : high;
	header += littleEndian ? high : low;
	// 16 + 2 + 46 gives 64 bytes, the full size of a 64-bit ELF header.
	header.append(46, '\0');
	return header;
}

class NodeInfo : public StorageTest {
protected:
	// The type of a fresh file with the given name and contents, or the
	// error of GetType() as text.
	std::string TypeOf(const std::string& name, const std::string& content)
	{
		WriteText(name, content);
		return TypeAt(At(name));
	}

	static std::string TypeAt(const std::string& path)
	{
		// The info keeps using the node it points to, so the node is declared first and destroyed
		// last.
		BNode node(path.c_str());
		BNodeInfo info(&node);
		char type[B_MIME_TYPE_LENGTH];
		status_t status = info.GetType(type);
		return status == B_OK ? std::string(type)
		                      : "error " + std::to_string(status);
	}

	// Tries a real write, because support for "user." attributes depends on the file system that
	// holds the test folder.
	bool AttributesWork()
	{
		WriteText("probe", "");
		return setxattr(At("probe").c_str(), "user.probe", "x", 1, 0) == 0;
	}

	static std::string NoType()
	{
		return "error " + std::to_string(B_ENTRY_NOT_FOUND);
	}
};

TEST_F(NodeInfo, GetTypeFromNameAndContent)
{
	// The length is given because the bytes contain NULs: 8 of signature, 4 of chunk length and 4
	// of chunk name.
	const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
	struct Case {
		const char* name;
		std::string content;
		std::string type;
	} cases[] = {
	    {"picture.png", "not a picture at all", "image/png"},
	    {"notes.txt", "#N 3\n", "text/plain"},
	    {"picture", png, "image/png"},
	    {"points", "some plain words\nand more\n", "text/plain"},
	    {"noise", std::string("\x01\x02\x03\xff\xfe\0\0\x9c", 8), NoType()},
	};
	for (const Case& c : cases)
		EXPECT_EQ(TypeOf(c.name, c.content), c.type) << c.name;
}

TEST_F(NodeInfo, GetTypeOfElfObjects)
{
	// Kinds 2 (executable) and 3 (shared object) count as programs, while 1 (relocatable) and 4
	// (core dump) do not. The last case ends after 6 bytes, before the kind at offset 16, so there
	// is nothing to decide by.
	struct Case {
		const char* name;
		std::string content;
		bool executable;
	} cases[] = {
	    {"program", ElfHeader(true, 2), true},
	    {"library.so", ElfHeader(true, 3), true},
	    {"big-endian", ElfHeader(false, 3), true},
	    {"object.o", ElfHeader(true, 1), false},
	    {"core", ElfHeader(true, 4), false},
	    {"short",
	        std::string("\x7f"
	                    "ELF\x02\x01",
	            6),
	        false},
	};
	// For the negative cases any other answer passes, an error text included.
	for (const Case& c : cases)
		EXPECT_EQ(TypeOf(c.name, c.content) == kExecutable, c.executable)
		    << c.name;
	// A real program, which is a position-independent (shared) object.
	EXPECT_EQ(TypeAt("/proc/self/exe"), kExecutable);
}

TEST_F(NodeInfo, RecordedTypeWinsOverNameAndContent)
{
	if (!AttributesWork())
		GTEST_SKIP() << "no user extended attributes here";
	WriteText("tool.png", ElfHeader(true, 2));
	// The length 10 covers "text/x-vtl" without a terminating NUL, the same form that SetType()
	// stores.
	ASSERT_EQ(
	    setxattr(At("tool.png").c_str(), "user.mime_type", "text/x-vtl", 10, 0),
	    0);
	EXPECT_EQ(TypeAt(At("tool.png")), "text/x-vtl");

	// Writers that store the terminating NUL are understood too.
	WriteText("nul", "");
	// "image/gif" has 9 letters, so a length of 10 stores its NUL as well.
	ASSERT_EQ(
	    setxattr(At("nul").c_str(), "user.mime_type", "image/gif", 10, 0), 0);
	EXPECT_EQ(TypeAt(At("nul")), "image/gif");

	// A malformed recorded type is no type: the contents decide.
	WriteText("bad.txt", "words\n");
	// The text has blanks and no slash. Both the .txt name and the words lead to text/plain, so
	// the result shows that the record was passed over.
	ASSERT_EQ(
	    setxattr(At("bad.txt").c_str(), "user.mime_type", "not a type", 10, 0),
	    0);
	EXPECT_EQ(TypeAt(At("bad.txt")), "text/plain");
}

TEST_F(NodeInfo, SetTypeRecordsPlainString)
{
	if (!AttributesWork())
		GTEST_SKIP() << "no user extended attributes here";
	WriteText("data", "plain words\n");
	BNode node(At("data").c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.InitCheck(), B_OK);

	ASSERT_EQ(info.SetType("image/x-vtl"), B_OK);
	// Zeroed so that the 11 bytes read back, which include no NUL, still form a C string.
	char raw[64] = {};
	ASSERT_EQ(
	    getxattr(At("data").c_str(), "user.mime_type", raw, sizeof(raw)), 11);
	EXPECT_STREQ(raw, "image/x-vtl");
	char type[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "image/x-vtl");

	// A bad type changes nothing; null removes the record, so the contents
	// decide again.
	EXPECT_EQ(info.SetType("no type"), B_BAD_VALUE);
	// A text of B_MIME_TYPE_LENGTH letters leaves no room for the NUL in a buffer of that size,
	// and it has no slash either.
	EXPECT_EQ(info.SetType(std::string(B_MIME_TYPE_LENGTH, 'a').c_str()),
	    B_BAD_VALUE);
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "image/x-vtl");
	EXPECT_EQ(info.SetType(nullptr), B_OK);
	// Removing a record that is already gone counts as success.
	EXPECT_EQ(info.SetType(nullptr), B_OK);
	ASSERT_EQ(info.GetType(type), B_OK);
	EXPECT_STREQ(type, "text/plain");
}

TEST_F(NodeInfo, FailuresLeaveBufferAlone)
{
	WriteText("noise", std::string("\x01\x02\x03\xff\xfe\0\0\x9c", 8));
	BNode node(At("noise").c_str());
	BNodeInfo info(&node);
	char type[B_MIME_TYPE_LENGTH];
	// Fills the buffer with a known letter, so that a write by the failing call would show.
	memset(type, 'x', sizeof(type));
	EXPECT_EQ(info.GetType(type), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(type[0], 'x');
	EXPECT_EQ(info.GetType(nullptr), B_BAD_VALUE);
}

TEST_F(NodeInfo, UnsetObjectAndNode)
{
	char type[B_MIME_TYPE_LENGTH];
	BNodeInfo unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.GetType(type), B_NO_INIT);
	EXPECT_EQ(unset.SetType("text/plain"), B_NO_INIT);
	EXPECT_EQ(unset.SetTo(nullptr), B_BAD_VALUE);

	BNode missing(At("missing").c_str());
	BNodeInfo onMissing(&missing);
	// The exact error is left open here; what matters is that GetType() passes on the same one.
	EXPECT_NE(onMissing.InitCheck(), B_OK);
	EXPECT_EQ(onMissing.GetType(type), onMissing.InitCheck());

	// A node unset after the fact is noticed.
	WriteText("file", "words\n");
	BNode node(At("file").c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.InitCheck(), B_OK);
	// The info was valid a moment ago, so this shows that InitCheck() asks the node again instead
	// of remembering its first answer.
	node.Unset();
	EXPECT_EQ(info.InitCheck(), B_NO_INIT);
	EXPECT_EQ(info.GetType(type), B_NO_INIT);
}

TEST_F(NodeInfo, FolderHasFolderType)
{
	MakeFolder("folder");
	EXPECT_EQ(TypeAt(At("folder")), "inode/directory");
}

} // namespace
