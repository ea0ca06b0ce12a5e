/*
 * Exercises BFile on real files: which open modes succeed and what they do to existing content,
 * which stream calls each mode allows, and how position, size and gaps behave. Most tests write a
 * file with the fixture's helpers, act on it through a BFile, and then read the text back by name,
 * so a wrong status and a wrong effect on disk both show. The last test sends a flattened BMessage
 * through a file and reads it in two ways.
 */
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>

#include "StorageTestSupport.h"

#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class File : public StorageTest {};

// Reads with ReadAt() from offset 0, so the file's position stays where the test left it. Errors
// come back as marker texts, which then fail the caller's comparison. The file must be open for
// reading.
std::string ReadAll(BFile& file)
{
	off_t size = 0;
	if (file.GetSize(&size) != B_OK)
		return "<no size>";
	std::string text(size_t(size), '\0');
	ssize_t read = file.ReadAt(0, text.data(), text.size());
	return read == ssize_t(size) ? text : "<short read>";
}

} // namespace

TEST_F(File, OpenModesMapToTheFileSystem)
{
	// One open attempt: the state of the file before, the mode, and the status, presence and text
	// expected after.
	struct Case {
		const char* name;
		bool exists;
		uint32 mode;
		status_t status;
		bool existsAfter;
		const char* contentAfter;
	};
	// A refused open must not touch the file: with B_FAIL_IF_EXISTS and B_ERASE_FILE together the
	// old text stays. B_FAIL_IF_EXISTS also creates a missing file without B_CREATE_FILE. Erasing
	// needs write access, and unknown bits are refused, not ignored.
	const Case cases[] = {
	    {"missing read-only", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, false, ""},
	    {"missing write-only", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, false,
	        ""},
	    {"missing 0x601", false, 0x601, B_OK, true, ""},
	    {"present 0x601", true, 0x601, B_OK, true, ""},
	    {"present create", true, B_READ_WRITE | B_CREATE_FILE, B_OK, true,
	        "old"},
	    {"present fail-if-exists", true,
	        B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
	        true, "old"},
	    {"present fail-if-exists erase", true,
	        B_WRITE_ONLY | B_FAIL_IF_EXISTS | B_ERASE_FILE, B_FILE_EXISTS, true,
	        "old"},
	    {"missing fail-if-exists", false, B_WRITE_ONLY | B_FAIL_IF_EXISTS, B_OK,
	        true, ""},
	    {"erase read-only", true, B_READ_ONLY | B_ERASE_FILE, B_BAD_VALUE, true,
	        "old"},
	    {"access mode 3", true, 0x0003, B_BAD_VALUE, true, "old"},
	    {"unknown flag", true, B_READ_ONLY | 0x1000, B_BAD_VALUE, true, "old"},
	};
	// Ties the raw number used in the table to its flags, so a changed constant is noticed here.
	EXPECT_EQ(B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, 0x601);
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = At("file");
		// Each case starts without the file left by the one before. The result is ignored, as in
		// the first round there is nothing to remove.
		unlink(path.c_str());
		if (c.exists)
			WriteText("file", "old");

		BFile file(path.c_str(), c.mode);
		EXPECT_EQ(file.InitCheck(), c.status);
		EXPECT_EQ(Exists("file"), c.existsAfter);
		if (c.existsAfter) {
			EXPECT_EQ(ReadText("file"), c.contentAfter);
		}
	}
}

TEST_F(File, OpeningWhatIsNotAFileFails)
{
	MakeFolder("folder");
	WriteText("plain", "x");
	// A pipe stands for a node that is neither a file nor a folder.
	ASSERT_EQ(mkfifo(At("pipe").c_str(), 0600), 0);

	struct Case {
		const char* path;
		uint32 mode;
		status_t status;
	};
	// The system's open() accepts a folder for reading, so the first row needs a check of the
	// node's kind after or before opening. The other folder rows ask for writing.
	const Case cases[] = {
	    {"folder", B_READ_ONLY, B_IS_A_DIRECTORY},
	    {"folder", B_WRITE_ONLY, B_IS_A_DIRECTORY},
	    {"folder", 0x601, B_IS_A_DIRECTORY},
	    // A pipe must be refused at once, not wait for a writer.
	    {"pipe", B_READ_ONLY, B_BAD_TYPE},
	    {"missing/file", 0x601, B_ENTRY_NOT_FOUND},
	    {"plain/file", 0x601, B_NOT_A_DIRECTORY},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		BFile file(At(c.path).c_str(), c.mode);
		EXPECT_EQ(file.InitCheck(), c.status);
		EXPECT_FALSE(file.IsReadable());
		EXPECT_FALSE(file.IsWritable());
	}
	// The cast picks the path constructor among those that take a pointer.
	EXPECT_EQ(BFile(static_cast<const char*>(nullptr), B_READ_ONLY).InitCheck(),
	    B_BAD_VALUE);
}

TEST_F(File, UnreadableFileIsPermissionDenied)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "the superuser may open any file";
	WriteText("secret", "x");
	// Mode 0 takes the read permission from the owner too, who is the user running the test.
	ASSERT_EQ(chmod(At("secret").c_str(), 0), 0);
	BFile file(At("secret").c_str(), B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_PERMISSION_DENIED);
}

TEST_F(File, ModeDecidesWhichStreamCallsAreAllowed)
{
	WriteText("file", "abc");
	char byte = 0;

	BFile reader(At("file").c_str(), B_READ_ONLY);
	ASSERT_EQ(reader.InitCheck(), B_OK);
	EXPECT_TRUE(reader.IsReadable());
	EXPECT_FALSE(reader.IsWritable());
	// The object itself knows its mode and answers B_NOT_ALLOWED for calls the mode excludes,
	// SetSize() among them.
	EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(reader.WriteAt(0, "x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(reader.SetSize(0), B_NOT_ALLOWED);

	BFile writer(At("file").c_str(), B_WRITE_ONLY);
	ASSERT_EQ(writer.InitCheck(), B_OK);
	EXPECT_FALSE(writer.IsReadable());
	EXPECT_TRUE(writer.IsWritable());
	EXPECT_EQ(writer.Read(&byte, 1), B_NOT_ALLOWED);
	EXPECT_EQ(writer.ReadAt(0, &byte, 1), B_NOT_ALLOWED);

	BFile both(At("file").c_str(), B_READ_WRITE);
	EXPECT_TRUE(both.IsReadable());
	EXPECT_TRUE(both.IsWritable());
	// Neither the refused calls nor opening for writing without B_ERASE_FILE may change the text.
	EXPECT_EQ(ReadText("file"), "abc");
}

TEST_F(File, ReadWriteSeekAndSizeWorkTogether)
{
	BFile file(At("file").c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	ASSERT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);

	char buffer[16] = {};
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Read(buffer, 5), 5);
	EXPECT_EQ(std::string(buffer, 5), "hello");

	// The positioned calls leave the position where it was.
	EXPECT_EQ(file.ReadAt(6, buffer, sizeof(buffer)), 5);
	// From offset 6 only 5 of the 11 bytes remain, so a request for 16 is answered with 5 and not
	// with an error.
	EXPECT_EQ(std::string(buffer, 5), "world");
	EXPECT_EQ(file.WriteAt(0, "J", 1), 1);
	EXPECT_EQ(file.Position(), 5);
	// Reading from beyond the end gives 0 bytes, also without an error.
	EXPECT_EQ(file.ReadAt(20, buffer, 4), 0);

	// Two back from the end at 11 is 9, and one on from there is 10.
	EXPECT_EQ(file.Seek(-2, SEEK_END), 9);
	EXPECT_EQ(file.Seek(1, SEEK_CUR), 10);
	EXPECT_LT(file.Seek(-100, SEEK_CUR), 0);
	// The seek to 10 - 100 would land before the start. It fails and leaves the position at 10.
	EXPECT_EQ(file.Position(), 10);
	EXPECT_EQ(file.Seek(0, 42), B_BAD_VALUE);
	EXPECT_EQ(file.ReadAt(-1, buffer, 1), B_BAD_VALUE);

	off_t size = 0;
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 11);
	EXPECT_EQ(file.SetSize(4), B_OK);
	// The J written at offset 0 shows here: "Jello world" cut to four bytes.
	EXPECT_EQ(ReadAll(file), "Jell");
	EXPECT_EQ(file.SetSize(6), B_OK);
	// Growing fills with zero bytes. The length is passed because a string made from the literal
	// alone would end at the first of them.
	EXPECT_EQ(ReadAll(file), std::string("Jell\0\0", 6));
	EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);

	// Writing past the end leaves a gap of zero bytes.
	EXPECT_EQ(file.Seek(8, SEEK_SET), 8);
	EXPECT_EQ(file.Write("!", 1), 1);
	// Offsets 4 and 5 are the zeros from growing to 6, offsets 6 and 7 are the gap, and the mark
	// lands at 8, which makes 9 bytes.
	EXPECT_EQ(ReadAll(file), std::string("Jell\0\0\0\0!", 9));
}

TEST_F(File, ReadsOfTwoGibibytesAndMoreGetEveryByte)
{
	// The kernel moves at most 2,147,479,552 bytes per call; a single read
	// of a larger file must get all of it. The file is sparse: it costs no
	// disk, only the memory it is read into.
	const size_t size = (size_t(2) << 30) + 4096;
	const std::string path = At("large");
	{
		// The block closes the writer before the file is opened for reading. Only the last four
		// bytes are written; SetSize() makes the rest a hole.
		BFile out(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
		ASSERT_EQ(out.SetSize(off_t(size)), B_OK);
		ASSERT_EQ(out.WriteAt(off_t(size) - 4, "tail", 4), 4);
	}
	// Fresh anonymous memory is zero, so "tail" can only get there from the file. MAP_NORESERVE
	// asks the system not to set swap space aside for so large a mapping.
	void* memory = mmap(nullptr, size + 16, PROT_READ | PROT_WRITE,
	    MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
	ASSERT_NE(memory, MAP_FAILED);
	char* bytes = static_cast<char*>(memory);
	// The checks from here on are not fatal, so a failure still reaches munmap().
	BFile in(path.c_str(), B_READ_ONLY);
	// The file has 2,147,487,744 bytes, 8,192 more than one call moves, so at least two are
	// needed. The request is 16 bytes larger than the file, so Read() must also stop at the end
	// and return what it got.
	EXPECT_EQ(in.Read(bytes, size + 16), ssize_t(size));
	EXPECT_EQ(std::string(bytes + size - 4, 4), "tail");
	EXPECT_EQ(in.Read(bytes, 16), 0);
	munmap(memory, size + 16);
}

TEST_F(File, OpenAtEndAppendsEveryWrite)
{
	WriteText("log", "one");
	BFile file(At("log").c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// The seek succeeds but does not matter for writing: the next write still goes to the end.
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Write("two", 3), 3);
	EXPECT_EQ(ReadText("log"), "onetwo");
}

TEST_F(File, ClosedFileAnswersNoInit)
{
	WriteText("file", "abc");
	BFile file(At("file").c_str(), B_READ_WRITE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	file.Unset();

	char byte;
	// The 7 is there to show that a failed GetSize() leaves its argument alone.
	off_t size = 7;
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
	EXPECT_EQ(file.Read(&byte, 1), B_NO_INIT);
	EXPECT_EQ(file.Write("x", 1), B_NO_INIT);
	EXPECT_EQ(file.ReadAt(0, &byte, 1), B_NO_INIT);
	EXPECT_EQ(file.WriteAt(0, "x", 1), B_NO_INIT);
	EXPECT_EQ(file.Seek(0, SEEK_SET), B_NO_INIT);
	EXPECT_EQ(file.Position(), B_NO_INIT);
	EXPECT_EQ(file.GetSize(&size), B_NO_INIT);
	EXPECT_EQ(size, 7);
	EXPECT_EQ(file.SetSize(0), B_NO_INIT);
	EXPECT_FALSE(file.IsReadable());
	// Had the SetSize(0) after closing reached the file, its text would be gone.
	EXPECT_EQ(ReadText("file"), "abc");

	// A failed open closes what the file held before.
	ASSERT_EQ(file.SetTo(At("file").c_str(), B_READ_ONLY), B_OK);
	EXPECT_EQ(
	    file.SetTo(At("missing").c_str(), B_READ_ONLY), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(file.Read(&byte, 1), B_NO_INIT);
}

TEST_F(File, OpensFromRefEntryAndFolder)
{
	WriteText("file", "data");
	BDirectory folder(Root());
	ASSERT_EQ(folder.InitCheck(), B_OK);
	entry_ref ref(Root(), "file");
	BEntry entry(At("file").c_str());

	BFile fromRef(&ref, B_READ_ONLY);
	BFile fromEntry(&entry, B_READ_ONLY);
	BFile fromFolder(&folder, "file", B_READ_ONLY);
	EXPECT_EQ(ReadAll(fromRef), "data");
	EXPECT_EQ(ReadAll(fromEntry), "data");
	EXPECT_EQ(ReadAll(fromFolder), "data");

	entry_ref unset;
	// An unset ref or entry is a bad argument to the file, so the answer is B_BAD_VALUE and not
	// B_NO_INIT.
	EXPECT_EQ(BFile(&unset, B_READ_ONLY).InitCheck(), B_BAD_VALUE);
	BEntry none;
	EXPECT_EQ(BFile(&none, B_READ_ONLY).InitCheck(), B_BAD_VALUE);
}

TEST_F(File, SettingsMessageSurvivesAWriteAndAWholeRead)
{
	BMessage settings('Pref');
	ASSERT_EQ(settings.AddString("FilePanelPathA", "/some/where"), B_OK);
	ASSERT_EQ(settings.AddInt32("Do QBA installA", 5), B_OK);
	// Old content longer than the message: if the open did not erase it, its rest would stay
	// behind and the size check below would fail.
	WriteText("ToolKit", std::string(4096, 'x'));

	{
		BFile out(
		    At("ToolKit").c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(out.InitCheck(), B_OK);
		ASSERT_EQ(settings.Flatten(&out), B_OK);
	}

	// Read back as a stream, then whole with one Read of its size.
	BFile in(At("ToolKit").c_str(), B_READ_ONLY);
	ASSERT_EQ(in.InitCheck(), B_OK);
	BMessage streamed;
	ASSERT_EQ(streamed.Unflatten(&in), B_OK);
	EXPECT_TRUE(streamed.HasSameData(settings));
	EXPECT_EQ(streamed.what, uint32('Pref'));

	off_t size = 0;
	ASSERT_EQ(in.GetSize(&size), B_OK);
	// The file must hold the message and nothing else, because the second read takes the file's
	// size as the message's size.
	EXPECT_EQ(size, settings.FlattenedSize());
	std::vector<char> bytes(static_cast<size_t>(size));
	// Reading the stream has moved the position, so the whole read has to go back to the start
	// first.
	ASSERT_EQ(in.Seek(0, SEEK_SET), 0);
	ASSERT_EQ(in.Read(bytes.data(), bytes.size()), size);
	BMessage whole;
	ASSERT_EQ(whole.Unflatten(bytes.data(), size), B_OK);
	EXPECT_TRUE(whole.HasSameData(settings));
}
