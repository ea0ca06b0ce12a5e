/*
 * Tests BResources, which keeps typed, numbered and optionally named data in a block at the end of
 * a file or stream, and the command-line tool that edits such blocks. The usual path is SetTo() to
 * read, AddResource() or RemoveResource() to change the set in memory, and WriteTo() to store it,
 * after which a second object reads the result. Memory streams let the tests damage single bytes
 * of a block. The fixture's tests use real files and run the tool through the shell.
 */
#include "StorageTestSupport.h"

#include <DataIO.h>
#include <Errors.h>
#include <File.h>
#include <Resources.h>
#include <StorageDefs.h>
#include <image.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// The tool tests name these types by the same four letters on the command line.
const type_code kString = 'CSTR';
const type_code kCount = 'ULNG';
const type_code kRaw = 'RAWT';

// Takes the size explicitly, so NULs inside the data or at its end are compared too.
std::string Bytes(const void* data, size_t size)
{
	return std::string(static_cast<const char*>(data), size);
}

// A stream's bytes, and a stream made from bytes.
std::string Contents(const BMallocIO& stream)
{
	return Bytes(stream.Buffer(), stream.BufferLength());
}

void Fill(BMallocIO& stream, const std::string& bytes)
{
	// Emptied first, or a shorter text would leave the tail of the former one, where the trailer
	// of a block is looked for.
	stream.SetSize(0);
	stream.WriteAt(0, bytes.data(), bytes.size());
}

// A resource's bytes, or "<none>".
std::string Load(BResources& resources, type_code type, int32 id)
{
	size_t size = 0;
	const void* data = resources.LoadResource(type, id, &size);
	// An empty resource gives "", since its pointer is not null, and so differs from a missing
	// one.
	return data != nullptr ? Bytes(data, size) : "<none>";
}

std::string Load(BResources& resources, type_code type, const char* name)
{
	size_t size = 0;
	const void* data = resources.LoadResource(type, name, &size);
	return data != nullptr ? Bytes(data, size) : "<none>";
}

void PutUInt32(std::string& bytes, size_t at, uint32 value)
{
	// Lowest byte first whatever the host's order: 1000 (0x3e8) is stored as e8 03 00 00.
	for (int i = 0; i < 4; i++)
		bytes[at + i] = char(value >> (8 * i));
}

void PutUInt64(std::string& bytes, size_t at, uint64 value)
{
	// The low half comes first, so all 8 bytes are little-endian.
	PutUInt32(bytes, at, uint32(value));
	PutUInt32(bytes, at + 4, uint32(value >> 32));
}

int RunTool(const std::string& arguments)
{
	// The tool's path is quoted for the shell, the arguments are not: callers quote their own file
	// names with Quote(). The tool's output is thrown away and just its exit status counts.
	std::string command = std::string("'") + VTL_RESCOMP + "' " + arguments
	                      + " >/dev/null 2>&1";
	int status = system(command.c_str());
	// Gives -1 when the command did not exit normally, which no expected status equals, so a crash
	// cannot pass for a refusal.
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& text)
{
	// Protects blanks and other special characters from the shell. The text itself must not
	// contain a single quote.
	return "'" + text + "'";
}

class ResourcesTest : public StorageTest {
protected:
	// Reads the resources of a file in the test folder.
	status_t Open(const std::string& relative, BResources& resources)
	{
		// The file closes when this returns, yet callers go on loading resources, so SetTo() must
		// have read everything by then.
		BFile file(At(relative).c_str(), B_READ_ONLY);
		return resources.SetTo(&file);
	}
};

} // namespace

TEST(Resources, FindsEveryResourceByIdNameIndexAndPointer)
{
	BMallocIO stream;
	BResources writer;
	// An empty stream is valid and holds no resources; SetTo() is needed all the same before
	// anything can be added.
	ASSERT_EQ(writer.SetTo(&stream), B_OK);
	uint32 count = 5;
	ASSERT_EQ(writer.AddResource(kCount, 0, &count, sizeof(count)), B_OK);
	// Size 5 includes the NUL of "text". Ids may be negative.
	ASSERT_EQ(writer.AddResource(kString, -7, "text", 5, "label"), B_OK);
	// Null data is accepted together with size 0; with any other size it is an error, as the next
	// test shows.
	ASSERT_EQ(writer.AddResource(kString, 3, nullptr, 0, "empty"), B_OK);
	ASSERT_EQ(writer.AddResource(kRaw, 0, "\0\1\2", 3), B_OK);
	ASSERT_EQ(writer.WriteTo(&stream), B_OK);

	// The cast picks the BFile constructor, since a bare nullptr would fit several. The failed
	// object can be used again after a successful SetTo().
	BResources resources(static_cast<BFile*>(nullptr));
	EXPECT_EQ(resources.InitCheck(), B_BAD_VALUE);
	ASSERT_EQ(resources.SetTo(&stream), B_OK);
	ASSERT_EQ(resources.CountResources(), 4);

	size_t size = 0;
	const void* data = resources.LoadResource(kCount, 0, &size);
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(size, 4u);
	uint32 read;
	// Copied out because the returned pointer is untyped and need not be aligned for a uint32.
	memcpy(&read, data, 4);
	EXPECT_EQ(read, 5u);
	data = resources.LoadResource(kString, "label", &size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Bytes(data, size), std::string("text", 5));
	data = resources.LoadResource(kString, 3, &size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(size, 0u);
	// An empty resource still points at one readable NUL, so it can be used as a C string.
	EXPECT_EQ(static_cast<const char*>(data)[0], '\0');
	data = resources.LoadResource(kRaw, 0, &size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Bytes(data, size), std::string("\0\1\2", 3));

	// Lookups that must miss: another type, another id, no name.
	EXPECT_EQ(resources.LoadResource(kRaw, -7, &size), nullptr);
	// Names are compared with regard to case.
	EXPECT_EQ(resources.LoadResource(kString, "Label", &size), nullptr);
	// The raw resource has no name, and asking for an empty name must not find it.
	EXPECT_EQ(resources.LoadResource(kRaw, "", &size), nullptr);
	EXPECT_FALSE(resources.HasResource(kCount, 1));
	// The cast selects the lookup by name; a null name finds nothing.
	EXPECT_FALSE(
	    resources.HasResource(kString, static_cast<const char*>(nullptr)));
	EXPECT_TRUE(resources.HasResource(kString, -7));
	EXPECT_TRUE(resources.HasResource(kString, "empty"));

	// By index, in the order they were added.
	type_code type;
	int32 id;
	const char* name;
	EXPECT_TRUE(resources.GetResourceInfo(1, &type, &id, &name, &size));
	EXPECT_EQ(type, kString);
	EXPECT_EQ(id, -7);
	EXPECT_STREQ(name, "label");
	EXPECT_EQ(size, 5u);
	EXPECT_TRUE(resources.GetResourceInfo(3, &type, &id, &name, &size));
	// A resource without a name reports an empty string, not null.
	EXPECT_STREQ(name, "");
	EXPECT_FALSE(resources.GetResourceInfo(4, &type, &id, &name, &size));
	EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, &name, &size));

	// By index within a type, by id, by name, by pointer.
	EXPECT_TRUE(resources.GetResourceInfo(kString, 1, &id, &name, &size));
	EXPECT_EQ(id, 3);
	EXPECT_STREQ(name, "empty");
	EXPECT_FALSE(resources.GetResourceInfo(kString, 2, &id, &name, &size));
	EXPECT_TRUE(resources.GetResourceInfo(kString, -7, &name, &size));
	EXPECT_STREQ(name, "label");
	EXPECT_TRUE(resources.GetResourceInfo(kString, "empty", &id, &size));
	EXPECT_EQ(id, 3);
	// A resource is recognised by the address that LoadResource() returned, not by its contents.
	// The variable "read" holds the same value and is still unknown.
	data = resources.LoadResource(kCount, 0, nullptr);
	EXPECT_TRUE(resources.GetResourceInfo(data, &type, &id, &size, &name));
	EXPECT_EQ(type, kCount);
	EXPECT_FALSE(resources.GetResourceInfo(&read, &type, &id, &size, &name));
	// Every out argument may be null; the call then just tells whether the index exists.
	EXPECT_TRUE(
	    resources.GetResourceInfo(0, nullptr, nullptr, nullptr, nullptr));
}

TEST(Resources, AddReplacesAndRemoveForgets)
{
	BResources resources;
	// Before SetTo() there is no set to add to.
	EXPECT_EQ(resources.AddResource(kRaw, 0, "x", 1), B_NO_INIT);
	BMallocIO stream;
	ASSERT_EQ(resources.SetTo(&stream), B_OK);
	ASSERT_EQ(resources.AddResource(kRaw, 0, "old", 3, "name"), B_OK);
	ASSERT_EQ(resources.AddResource(kRaw, 1, "other", 5), B_OK);
	// A resource may be replaced by its own bytes.
	size_t size;
	const void* old = resources.LoadResource(kRaw, 0, &size);
	// The source lies in the resource being replaced, so the new bytes must be copied before the
	// old ones are freed. Taking 2 of the 3 bytes gives "ol", and the name changes along with
	// them.
	ASSERT_EQ(resources.AddResource(kRaw, 0, old, 2, "renamed"), B_OK);
	EXPECT_EQ(resources.CountResources(), 2);
	EXPECT_EQ(Load(resources, kRaw, "renamed"), "ol");
	EXPECT_FALSE(resources.HasResource(kRaw, "name"));

	// A name belongs to one id of a type, but may repeat in another type.
	EXPECT_EQ(resources.AddResource(kRaw, 1, "x", 1, "renamed"), B_BAD_VALUE);
	EXPECT_EQ(Load(resources, kRaw, 1), "other");
	EXPECT_EQ(resources.AddResource(kString, 1, "x", 1, "renamed"), B_OK);
	EXPECT_EQ(resources.AddResource(kRaw, 2, nullptr, 1), B_BAD_VALUE);

	const void* other = resources.LoadResource(kRaw, 1, nullptr);
	EXPECT_EQ(resources.RemoveResource(other), B_OK);
	// After the removal the pointer no longer stands for a resource, so the second call is an
	// error.
	EXPECT_EQ(resources.RemoveResource(other), B_BAD_VALUE);
	EXPECT_EQ(resources.RemoveResource(kRaw, 0), B_OK);
	EXPECT_EQ(resources.RemoveResource(kRaw, 0), B_BAD_VALUE);
	// Left over is the string with id 1; both raw resources are gone.
	EXPECT_EQ(resources.CountResources(), 1);
}

TEST(Resources, WritingReplacesTheBlockAndKeepsWhatIsBeforeIt)
{
	const std::string program = "\x7f"
	                            "ELF and the code of a program";
	BMallocIO stream;
	Fill(stream, program);
	BResources resources;
	ASSERT_EQ(resources.SetTo(&stream), B_OK);
	EXPECT_EQ(resources.CountResources(), 0);
	// The temporary string dies with this statement, so AddResource() has to keep a copy for the
	// write below.
	ASSERT_EQ(
	    resources.AddResource(kRaw, 0, std::string(1000, 'a').data(), 1000),
	    B_OK);
	ASSERT_EQ(resources.WriteTo(&stream), B_OK);
	size_t large = stream.BufferLength();

	ASSERT_EQ(resources.AddResource(kRaw, 0, "b", 1), B_OK);
	ASSERT_EQ(resources.WriteTo(&stream), B_OK);
	// The 1-byte resource replaces one of 1000 bytes. The stream must get shorter, or the old
	// trailer would remain at its end.
	EXPECT_LT(stream.BufferLength(), large);
	EXPECT_EQ(Contents(stream).substr(0, program.size()), program);
	BResources reread;
	ASSERT_EQ(reread.SetTo(&stream), B_OK);
	ASSERT_EQ(reread.CountResources(), 1);
	EXPECT_EQ(Load(reread, kRaw, 0), "b");

	// Writing none takes the block away again.
	ASSERT_EQ(reread.RemoveResource(kRaw, 0), B_OK);
	ASSERT_EQ(reread.WriteTo(&stream), B_OK);
	// Compared in full: neither an empty block nor padding may stay behind the program.
	EXPECT_EQ(Contents(stream), program);
}

TEST(Resources, ClobberStartsEmptyAndReplacesEverything)
{
	BMallocIO stream;
	BResources first;
	ASSERT_EQ(first.SetTo(&stream), B_OK);
	ASSERT_EQ(first.AddResource(kRaw, 0, "a", 1), B_OK);
	ASSERT_EQ(first.WriteTo(&stream), B_OK);

	BResources clobbered;
	// The second argument makes the object start empty without reading the block. The stream still
	// holds the old resource until WriteTo().
	ASSERT_EQ(clobbered.SetTo(&stream, true), B_OK);
	EXPECT_EQ(clobbered.CountResources(), 0);
	ASSERT_EQ(clobbered.AddResource(kString, 1, "b", 1), B_OK);
	ASSERT_EQ(clobbered.WriteTo(&stream), B_OK);

	BResources reread;
	ASSERT_EQ(reread.SetTo(&stream), B_OK);
	EXPECT_EQ(reread.CountResources(), 1);
	EXPECT_FALSE(reread.HasResource(kRaw, 0));
	EXPECT_TRUE(reread.HasResource(kString, 1));
	reread.Unset();
	EXPECT_EQ(reread.InitCheck(), B_NO_INIT);
	EXPECT_EQ(reread.CountResources(), 0);
}

TEST(Resources, MalformedBlocksGiveAnErrorAndNoResources)
{
	// One resource named "n" holding "abcd", as the writer lays it out:
	// header 0..16, its entry 16..40, the name at 40, the data at 48, the
	// block's end at 56 and the trailer 56..80.
	BMallocIO stream;
	BResources writer;
	ASSERT_EQ(writer.SetTo(&stream), B_OK);
	ASSERT_EQ(writer.AddResource(kRaw, 9, "abcd", 4, "n"), B_OK);
	ASSERT_EQ(writer.WriteTo(&stream), B_OK);
	// A correct block serves as the pattern, and each case below changes one field in a fresh copy
	// of it.
	const std::string valid = Contents(stream);
	ASSERT_EQ(valid.size(), 80u);

	// The header has its magic at 0, version at 4, count at 8 and a reserved field at 12. In the
	// entry, the name's offset is at 24 and its length at 28, the data's offset at 32 and size at
	// 36. A count of 2 would stretch the table to 16 + 2 * 24 = 64, past the end at 56. A data
	// size of 9 ends at 48 + 9 = 57, one byte too far, and 0xffffffff added to 48 wraps to 47 in
	// 32 bits. A name at 55 would have its NUL at 56, in the trailer.
	struct Case {
		const char* name;
		size_t at;
		int width; // 4 or 8 bytes
		uint64 value;
		// Used by the two cases about NULs: byte 41 is the NUL after "n", and byte 40 is the "n"
		// itself.
		int patchAt = -1; // one more byte to change, if any
		char patch = 0;
	} cases[] = {
	    {"block magic", 0, 4, 0x53525457},
	    {"version", 4, 4, 2},
	    {"reserved", 12, 4, 1},
	    {"count past the block", 8, 4, 2},
	    {"count overflowing", 8, 4, 0xffffffff},
	    {"name in the table", 24, 4, 16},
	    {"name past the end", 24, 4, 1000},
	    {"name without its NUL", 28, 4, 1, 41, 'x'},
	    {"name with a NUL inside", 28, 4, 2, 40, '\0'},
	    {"name reaching the trailer", 24, 4, 55},
	    {"data in the header", 32, 4, 0},
	    {"data past the end", 32, 4, 57},
	    {"size past the end", 36, 4, 100},
	    {"size overflowing", 36, 4, 0xffffffff},
	    {"offset and size overflowing", 32, 4, 0xfffffff0},
	    {"data overlapping the trailer", 36, 4, 8 + 1},
	    {"trailer offset past the end", 56, 8, 1000},
	    {"trailer offset wrapping", 56, 8, ~uint64(0)},
	    {"trailer size too large", 64, 8, 57},
	    {"trailer size too small", 64, 8, 55},
	    {"trailer size wrapping", 64, 8, ~uint64(0) - 10},
	};
	for (const Case& c : cases) {
		std::string bytes = valid;
		if (c.width == 4)
			PutUInt32(bytes, c.at, uint32(c.value));
		else
			PutUInt64(bytes, c.at, c.value);
		if (c.patchAt >= 0)
			bytes[size_t(c.patchAt)] = c.patch;
		Fill(stream, bytes);
		BResources resources;
		// The call's result, InitCheck() and the empty set must agree, so a caller who ignores the
		// result still finds no half-read resources.
		EXPECT_EQ(resources.SetTo(&stream), B_BAD_DATA) << c.name;
		EXPECT_EQ(resources.InitCheck(), B_BAD_DATA) << c.name;
		EXPECT_EQ(resources.CountResources(), 0) << c.name;
		EXPECT_EQ(resources.LoadResource(kRaw, 9, nullptr), nullptr) << c.name;
		// A block that cannot be read is not overwritten either.
		BResources other;
		// Starting empty works even on a damaged block, because its contents are not read at this
		// point.
		ASSERT_EQ(other.SetTo(&stream, true), B_OK);
		ASSERT_EQ(other.AddResource(kRaw, 1, "x", 1), B_OK);
		// From 56 on the damage is in the trailer, which tells the writer where the block begins.
		// Without it the place to write is unknown, so the write must fail and change nothing.
		if (c.at >= 56) {
			EXPECT_EQ(other.WriteTo(&stream), B_BAD_DATA) << c.name;
			EXPECT_EQ(Contents(stream), bytes) << c.name;
		}
	}
}

TEST(Resources, DuplicateEntriesAreRefused)
{
	BMallocIO stream;
	BResources writer;
	ASSERT_EQ(writer.SetTo(&stream), B_OK);
	ASSERT_EQ(writer.AddResource(kRaw, 1, "a", 1, "one"), B_OK);
	ASSERT_EQ(writer.AddResource(kRaw, 2, "b", 1, "two"), B_OK);
	ASSERT_EQ(writer.WriteTo(&stream), B_OK);
	const std::string valid = Contents(stream);

	// The second entry starts at 40: its id at 44, its name at 48.
	std::string sameId = valid;
	// AddResource() replaces a resource with the same id and refuses a repeated name, so such
	// blocks have to be made by changing bytes.
	PutUInt32(sameId, 44, 1);
	std::string sameName = valid;
	// Both names have 3 letters, so the offsets and lengths in the block stay right and the
	// repeated name is its sole defect.
	sameName.replace(sameName.find("two"), 3, "one");
	for (const std::string& bytes : {sameId, sameName}) {
		Fill(stream, bytes);
		BResources resources;
		EXPECT_EQ(resources.SetTo(&stream), B_BAD_DATA);
		EXPECT_EQ(resources.CountResources(), 0);
	}
}

TEST(Resources, CutAndDamagedCopiesNeverCrash)
{
	BMallocIO stream;
	BResources writer;
	ASSERT_EQ(writer.SetTo(&stream), B_OK);
	ASSERT_EQ(writer.AddResource(kRaw, 1, "abc", 3, "one"), B_OK);
	ASSERT_EQ(writer.AddResource(kString, 2, "de", 2), B_OK);
	ASSERT_EQ(writer.WriteTo(&stream), B_OK);
	const std::string valid = Contents(stream);

	// Every proper prefix, the empty one included, lacks the end of the trailer. It may pass as
	// data without a block or be refused, but it must not yield a resource.
	for (size_t length = 0; length < valid.size(); length++) {
		Fill(stream, valid.substr(0, length));
		BResources resources;
		status_t status = resources.SetTo(&stream);
		EXPECT_TRUE(status == B_OK || status == B_BAD_DATA) << length;
		EXPECT_EQ(resources.CountResources(), 0) << length;
	}
	// Every byte of the block flipped in turn: either refused, or read as
	// a well-formed block whose resources can all be loaded.
	for (size_t at = 0; at < valid.size(); at++) {
		std::string bytes = valid;
		// XOR with a value other than 0 is sure to change the byte.
		bytes[at] = char(bytes[at] ^ 0xa5);
		Fill(stream, bytes);
		BResources resources;
		status_t status = resources.SetTo(&stream);
		if (status != B_OK) {
			EXPECT_EQ(status, B_BAD_DATA) << at;
			EXPECT_EQ(resources.CountResources(), 0) << at;
			continue;
		}
		type_code type;
		int32 id;
		for (int32 i = 0;
		     resources.GetResourceInfo(i, &type, &id, nullptr, nullptr); i++) {
			// Asks with the type and id just reported, since the changed byte may belong to either
			// of them.
			EXPECT_NE(resources.LoadResource(type, id, nullptr), nullptr) << at;
		}
	}
}

TEST_F(ResourcesTest, FilesWithoutABlockHaveNoResources)
{
	WriteText("points.txt", "#N1\n#P0 0 0 1 1 1\n");
	WriteText("empty", "");
	// Eight bytes are fewer than the 24 of a trailer, so these cannot be a block although they
	// look like a part of one.
	WriteText("short", "VTRSEND1");
	for (const char* name : {"points.txt", "empty", "short"}) {
		BResources resources;
		EXPECT_EQ(Open(name, resources), B_OK) << name;
		EXPECT_EQ(resources.CountResources(), 0) << name;
	}
	BResources resources;
	// The BFile could not be opened, and SetTo() refuses such a file instead of treating it as
	// empty.
	EXPECT_EQ(Open("missing", resources), B_BAD_VALUE);
	// A file opened just for writing cannot be searched for a block.
	BFile writeOnly(At("empty").c_str(), B_WRITE_ONLY);
	EXPECT_EQ(resources.SetTo(&writeOnly), B_BAD_VALUE);
	EXPECT_EQ(resources.InitCheck(), B_BAD_VALUE);
}

TEST_F(ResourcesTest, ToolAddsReplacesAndRemoves)
{
	WriteText("program", "the program's own bytes");
	WriteText("payload.bin", std::string("\0\1\2\3", 4));
	std::string file = Quote(At("program"));
	// One run carries out several actions. "-" in place of the name means no name, as the empty
	// name read back below confirms.
	ASSERT_EQ(
	    RunTool(file + " --add CSTR 1 title --string 'Vantrel Toolkit'"
	            + " --add ULNG 0 - --int32 -2" + " --add RAWT 5 payload --file "
	            + Quote(At("payload.bin"))),
	    0);

	BResources resources;
	ASSERT_EQ(Open("program", resources), B_OK);
	ASSERT_EQ(resources.CountResources(), 3);
	size_t size;
	const void* data = resources.LoadResource(kString, "title", &size);
	ASSERT_NE(data, nullptr);
	// --string stores the NUL as well: 15 letters and 1 make 16 bytes.
	EXPECT_EQ(Bytes(data, size), std::string("Vantrel Toolkit", 16));
	data = resources.LoadResource(kCount, 0, &size);
	ASSERT_NE(data, nullptr);
	// -2 as a 32-bit number, lowest byte first.
	EXPECT_EQ(Bytes(data, size), std::string("\xfe\xff\xff\xff", 4));
	data = resources.LoadResource(kRaw, 5, &size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Bytes(data, size), std::string("\0\1\2\3", 4));
	type_code type;
	int32 id;
	const char* name;
	ASSERT_TRUE(resources.GetResourceInfo(1, &type, &id, &name, &size));
	EXPECT_EQ(type, kCount);
	EXPECT_STREQ(name, "");

	// Replacing rewrites the one block: the file only grows by the change.
	off_t before;
	BFile(At("program").c_str(), B_READ_ONLY).GetSize(&before);
	ASSERT_EQ(
	    RunTool(file + " --add CSTR 1 title --string 'Vantrel Toolkit'"), 0);
	off_t after;
	BFile(At("program").c_str(), B_READ_ONLY).GetSize(&after);
	// The same resource is written again, so the size must not change; a second block appended to
	// the first would show here.
	EXPECT_EQ(after, before);
	// Of the three resources one is replaced and one removed, which leaves two.
	ASSERT_EQ(RunTool(file + " --add ULNG 0 - --int32 7 --remove RAWT 5"), 0);
	ASSERT_EQ(Open("program", resources), B_OK);
	EXPECT_EQ(resources.CountResources(), 2);
	data = resources.LoadResource(kCount, 0, &size);
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(Bytes(data, size), std::string("\7\0\0\0", 4));
	// The 23 bytes of the program come before the block and must survive each rewrite.
	EXPECT_EQ(ReadText("program").substr(0, 23), "the program's own bytes");

	ASSERT_EQ(RunTool(file + " --clear"), 0);
	EXPECT_EQ(ReadText("program"), "the program's own bytes");
}

TEST_F(ResourcesTest, ToolRefusesBadCommandsAndLeavesTheFile)
{
	WriteText("program", "bytes");
	ASSERT_EQ(RunTool(Quote(At("program")) + " --add RAWT 1 - --string x"), 0);
	// Taken after a resource was added, so the comparisons below cover the block as well as the
	// program's bytes.
	const std::string original = ReadText("program");
	std::string file = Quote(At("program"));
	// Status 2 stands for a command line that cannot be understood: no file, a type that is not
	// four letters, a number with other characters in it or beyond 32 bits (4294967296 is 2^32), a
	// missing value or an unknown option. Status 1 stands for a well-formed command that fails
	// when carried out.
	struct Case {
		std::string arguments;
		int status;
	} cases[] = {
	    {"", 2},
	    {"--add RAWT 1 - --string x", 2},
	    {file + " --add RAW 1 - --string x", 2},
	    {file + " --add RAWTT 1 - --string x", 2},
	    {file + " --add RAWT one - --string x", 2},
	    {file + " --add RAWT 4294967296 - --string x", 2},
	    {file + " --add RAWT 1 - --int32 12x", 2},
	    {file + " --add RAWT 1 - --double 1", 2},
	    {file + " --add RAWT 1 -", 2},
	    {file + " --frobnicate", 2},
	    {file + " --add RAWT 2 - --string y --remove RAWT 3", 1},
	    {file + " --add RAWT 2 - --file " + Quote(At("missing")), 1},
	    {file + " --add CSTR 1 a --string x --add CSTR 2 a --string y", 1},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(RunTool(c.arguments), c.status) << c.arguments;
		// In the status 1 cases a valid --add comes before the failing action or fails itself, so
		// the file may be written only after all actions have succeeded.
		EXPECT_EQ(ReadText("program"), original) << c.arguments;
	}
	EXPECT_EQ(RunTool("--help"), 0);

	// A damaged block is reported, not replaced, unless asked to.
	std::string damaged = original;
	// find() gives the first match, the magic at the start of the block; the trailer's similar
	// text stays intact and still points to it.
	damaged[original.find("VTRS")] = 'X';
	WriteText("program", damaged);
	EXPECT_EQ(RunTool(file + " --add RAWT 2 - --string y"), 1);
	EXPECT_EQ(ReadText("program"), damaged);
}

TEST_F(ResourcesTest, ToolMakesAFileOnlyToWriteResourcesIntoIt)
{
	const std::string missing = Quote(At("missing"));
	// Listing or removing needs a file that exists. The last case begins with a valid --add, yet
	// the unknown option after it must be noticed before the file is made.
	struct Case {
		std::string arguments;
		int status;
	} cases[] = {
	    {missing, 1},
	    {missing + " --list", 1},
	    {missing + " --remove RAWT 1", 1},
	    {missing + " --frobnicate", 2},
	    {missing + " --add RAWT 1 - --string x --frobnicate", 2},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(RunTool(c.arguments), c.status) << c.arguments;
		EXPECT_FALSE(Exists("missing")) << c.arguments;
	}
	// --list is accepted here because the --add in the same run creates the file.
	EXPECT_EQ(RunTool(missing + " --add RAWT 1 - --string x --list"), 0);
	EXPECT_TRUE(Exists("missing"));
	// --clear makes the file too, even though there is nothing to remove.
	EXPECT_EQ(RunTool(Quote(At("cleared")) + " --clear"), 0);
	EXPECT_TRUE(Exists("cleared"));
}

TEST_F(ResourcesTest, ExecutableWithResourcesStillLoadsAsAnImage)
{
	// Works on a copy, because the test rewrites the file and the built add-on must stay as it is.
	std::filesystem::copy_file(VTL_TEST_ADDON, At("addon"));
	// The build attached two resources to the add-on.
	BResources resources;
	ASSERT_EQ(Open("addon", resources), B_OK);
	size_t size;
	const void* data = resources.LoadResource(kString, "greeting", &size);
	ASSERT_NE(data, nullptr);
	EXPECT_STREQ(static_cast<const char*>(data), "hello");
	EXPECT_TRUE(resources.HasResource(kCount, 0));

	{
		// The inner block closes the file before it is opened again and loaded as an image.
		BFile file(At("addon").c_str(), B_READ_WRITE);
		// Reads the two existing resources first, so WriteTo() stores them again together with the
		// new one: 2 + 1 = 3.
		ASSERT_EQ(resources.SetTo(&file), B_OK);
		std::string large(100000, 'p');
		ASSERT_EQ(
		    resources.AddResource(kRaw, 0, large.data(), large.size()), B_OK);
		ASSERT_EQ(resources.WriteTo(&file), B_OK);
	}
	ASSERT_EQ(Open("addon", resources), B_OK);
	EXPECT_EQ(resources.CountResources(), 3);
	ASSERT_NE(resources.LoadResource(kRaw, 0, &size), nullptr);
	EXPECT_EQ(size, 100000u);

	// The dynamic loader has to accept the file with more than 100000 bytes added to it.
	image_id image = load_add_on(At("addon").c_str());
	ASSERT_GT(image, 0);
	void* type = nullptr;
	EXPECT_EQ(
	    get_image_symbol(image, "addOnType", B_SYMBOL_TYPE_DATA, &type), B_OK);
	ASSERT_NE(type, nullptr);
	// Reading the variable's value shows that the add-on's own data was mapped correctly, not just
	// that the symbol was found.
	EXPECT_EQ(*static_cast<int32*>(type), 3);
	EXPECT_EQ(unload_add_on(image), B_OK);
}
