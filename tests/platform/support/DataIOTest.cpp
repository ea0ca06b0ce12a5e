/*
 * Exercises byte streams in two layers: the Exactly helpers on the base stream, then two
 * positionable streams, one over a caller's fixed buffer and one that grows its own. TrickleIO
 * overrides only Read and Write, so the helpers it inherits have to loop over its short transfers.
 * CheckSeeking holds the seek rules shared by both positionable streams and expects a stream of
 * exactly 10 bytes. Zero bytes moved means the end was reached, while a negative status means the
 * call was refused.
 */
#include <DataIO.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A stream over a string that moves at most a few bytes per call and may
// fail after a while, to show that the Exactly helpers loop and stop.
class TrickleIO : public BDataIO {
public:
	TrickleIO(std::string data, size_t step, size_t failAfter = SIZE_MAX)
		: fData(std::move(data)), fStep(step), fFailAfter(failAfter)
	{
	}

	ssize_t Read(void* buffer, size_t size) override
	{
		// The limit is checked only between calls, so a step may carry the position beyond it.
		// With step 3 and limit 6, two calls deliver 3 bytes each and the third fails.
		if (fPosition >= fFailAfter)
			return B_PERMISSION_DENIED;
		// The remaining length is part of the minimum, so fPosition never passes the end of fData
		// and the subtraction cannot wrap. At the end the count is 0, which signals the end of the
		// stream.
		size_t count = std::min({size, fStep, fData.size() - fPosition});
		std::memcpy(buffer, fData.data() + fPosition, count);
		fPosition += count;
		return static_cast<ssize_t>(count);
	}

	ssize_t Write(const void* buffer, size_t size) override
	{
		// The bytes accepted so far serve as the write position. With step 4 and limit 8, two
		// writes succeed and the third reports a full device.
		if (fWritten.size() >= fFailAfter)
			return B_DEVICE_FULL;
		size_t count = std::min(size, fStep);
		fWritten.append(static_cast<const char*>(buffer), count);
		return static_cast<ssize_t>(count);
	}

	std::string fWritten;

private:
	std::string fData;
	size_t fStep;
	size_t fFailAfter;
	size_t fPosition = 0;
};

// Takes an explicit size, so embedded zero bytes take part in comparisons instead of ending the
// string.
std::string Bytes(const void* data, size_t size)
{
	return std::string(static_cast<const char*>(data), size);
}

}  // namespace

TEST(BDataIO, BaseStreamSupportsNothing)
{
	BDataIO io;
	char buffer[4];
	EXPECT_EQ(io.Read(buffer, sizeof(buffer)), B_UNSUPPORTED);
	EXPECT_EQ(io.Write(buffer, sizeof(buffer)), B_UNSUPPORTED);
	EXPECT_EQ(io.Flush(), B_OK);
	// Starts at a value that no 4-byte read could produce, which proves that the helper stores a
	// count even when it fails.
	size_t moved = 99;
	EXPECT_EQ(io.ReadExactly(buffer, sizeof(buffer), &moved), B_UNSUPPORTED);
	EXPECT_EQ(moved, 0u);
}

TEST(BDataIO, ExactlyHelpersLoopUntilDoneOrStopped)
{
	char buffer[16] = {};
	size_t moved = 0;

	TrickleIO whole("0123456789", 3);
	EXPECT_EQ(whole.ReadExactly(buffer, 10, &moved), B_OK);
	EXPECT_EQ(moved, 10u);
	EXPECT_EQ(Bytes(buffer, 10), "0123456789");

	// The reads return 3, 3, 1 and then 0. The helper turns that 0 into B_IO_ERROR and still
	// reports the 7 bytes it got.
	TrickleIO shortSource("0123456", 3);
	EXPECT_EQ(shortSource.ReadExactly(buffer, 10, &moved), B_IO_ERROR);
	EXPECT_EQ(moved, 7u);

	// The stream's own error comes through unchanged, unlike the short source above, and the count
	// covers the two steps that worked.
	TrickleIO failing("0123456789", 3, 6);
	EXPECT_EQ(failing.ReadExactly(buffer, 10, &moved), B_PERMISSION_DENIED);
	EXPECT_EQ(moved, 6u);

	TrickleIO sink("", 4);
	EXPECT_EQ(sink.WriteExactly("abcdefghij", 10, &moved), B_OK);
	EXPECT_EQ(moved, 10u);
	EXPECT_EQ(sink.fWritten, "abcdefghij");

	TrickleIO fullSink("", 4, 8);
	EXPECT_EQ(fullSink.WriteExactly("abcdefghij", 10, &moved), B_DEVICE_FULL);
	EXPECT_EQ(moved, 8u);

	// The source is already used up, so this shows that a request for zero bytes succeeds even at
	// the end. The count argument may be left out.
	EXPECT_EQ(whole.ReadExactly(buffer, 0), B_OK);
}

TEST(BMemoryIO, ReadsAndWritesThroughThePosition)
{
	char storage[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
	BMemoryIO io(storage, sizeof(storage));
	char buffer[8] = {};
	EXPECT_EQ(io.Read(buffer, 3), 3);
	EXPECT_EQ(Bytes(buffer, 3), "abc");
	EXPECT_EQ(io.Position(), 3);
	EXPECT_EQ(io.Write("XY", 2), 2);
	EXPECT_EQ(io.Position(), 5);
	EXPECT_EQ(Bytes(storage, 8), "abcXYfgh");

	EXPECT_EQ(io.ReadAt(6, buffer, 8), 2);  // only what is there
	EXPECT_EQ(Bytes(buffer, 2), "gh");
	EXPECT_EQ(io.ReadAt(8, buffer, 1), 0);
	EXPECT_EQ(io.ReadAt(100, buffer, 1), 0);
	EXPECT_EQ(io.Position(), 5);  // the At calls leave it alone

	off_t size = 0;
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(io.Position(), 5);
	EXPECT_EQ(io.GetSize(nullptr), B_BAD_VALUE);
}

TEST(BMemoryIO, NeverWritesPastItsBuffer)
{
	// The stream gets the first six bytes; the rest must stay as it was.
	char storage[10];
	std::memset(storage, '#', sizeof(storage));
	BMemoryIO io(storage, 6);
	EXPECT_EQ(io.WriteAt(4, "abcdef", 6), 2);
	EXPECT_EQ(io.WriteAt(6, "z", 1), 0);
	EXPECT_EQ(io.WriteAt(1000, "z", 1), 0);
	EXPECT_EQ(Bytes(storage, 10), "####ab####");

	// At the end a plain Write returns 0 rather than an error. WriteExactly has to treat that lack
	// of progress as a failure, or it would loop forever.
	EXPECT_EQ(io.Seek(0, SEEK_END), 6);
	EXPECT_EQ(io.Write("z", 1), 0);
	EXPECT_EQ(io.Position(), 6);
	size_t written = 0;
	EXPECT_EQ(io.WriteExactly("zz", 2, &written), B_IO_ERROR);
	EXPECT_EQ(written, 0u);
	EXPECT_EQ(io.SetSize(7), B_NO_MEMORY);
}

TEST(BMemoryIO, ConstBufferIsReadOnly)
{
	const char storage[4] = {'d', 'a', 't', 'a'};
	// Building the stream from a const pointer is what makes it read-only. Even SetSize(2), which
	// would only shrink it, is refused.
	BMemoryIO io(static_cast<const void*>(storage), sizeof(storage));
	EXPECT_EQ(io.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.WriteAt(0, "x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.SetSize(2), B_NOT_ALLOWED);
	char buffer[4];
	EXPECT_EQ(io.Read(buffer, 4), 4);
	EXPECT_EQ(Bytes(buffer, 4), "data");
}

TEST(BMemoryIO, GapBeforeAWriteIsZeroed)
{
	char storage[8];
	std::memset(storage, '#', sizeof(storage));
	BMemoryIO io(storage, sizeof(storage));
	// Shrinks the stream's length to 2 while the array keeps its 8 bytes, so the old '#' bytes now
	// lie beyond the end.
	ASSERT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(io.ReadAt(2, storage, 1), 0);  // past the end now
	EXPECT_EQ(io.Seek(5, SEEK_SET), 5);
	EXPECT_EQ(io.Write("ab", 2), 2);
	// The write at 5 starts three bytes past the end, so bytes 2 to 4 become zero. Byte 7 keeps
	// its '#' because the length is now only 7.
	EXPECT_EQ(Bytes(storage, 8), std::string("##\0\0\0ab#", 8));

	ASSERT_EQ(io.SetSize(8), B_OK);  // growing zero-fills too
	EXPECT_EQ(storage[7], '\0');
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
}

TEST(BMemoryIO, NullBufferIsAnEmptyStream)
{
	// The claimed size of 100 must be ignored with a null buffer, so transfers move 0 bytes. A
	// null destination passed to ReadAt is still an error, even though there is nothing to read.
	BMemoryIO io(static_cast<void*>(nullptr), 100);
	char buffer[4];
	EXPECT_EQ(io.Read(buffer, 4), 0);
	EXPECT_EQ(io.Write("abcd", 4), 0);
	EXPECT_EQ(io.ReadAt(0, nullptr, 4), B_BAD_VALUE);
}

// Both positionable streams seek alike; each row starts from position 4 of
// a 10-byte stream.
template <typename Stream>
void CheckSeeking(Stream& io)
{
	// Targets are 4 plus the offset for SEEK_CUR and 10 plus the offset for SEEK_END, so -11 from
	// the end gives -1 and is refused. INT64_MAX from position 4 would overflow off_t, and 12345
	// is no valid mode.
	struct {
		off_t offset;
		uint32 mode;
		off_t expected;
	} cases[] = {
		{2, SEEK_SET, 2},
		{3, SEEK_CUR, 7},
		{-4, SEEK_CUR, 0},
		{-3, SEEK_END, 7},
		{5, SEEK_END, 15},  // past the end is allowed
		{-1, SEEK_SET, B_BAD_VALUE},
		{-5, SEEK_CUR, B_BAD_VALUE},
		{-11, SEEK_END, B_BAD_VALUE},
		{INT64_MAX, SEEK_CUR, B_BAD_VALUE},
		{0, 12345, B_BAD_VALUE},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(::testing::Message() << row.offset << " mode " << row.mode);
		// Resets the position so that rows don't depend on each other. A refused seek must then
		// leave it at 4.
		ASSERT_EQ(io.Seek(4, SEEK_SET), 4);
		EXPECT_EQ(io.Seek(row.offset, row.mode), row.expected);
		EXPECT_EQ(io.Position(), row.expected >= 0 ? row.expected : 4);
	}
	char byte;
	EXPECT_EQ(io.ReadAt(-1, &byte, 1), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(-1, &byte, 1), B_BAD_VALUE);
}

TEST(BMemoryIO, SeeksWithinAndPastTheEnd)
{
	char storage[10] = {};
	BMemoryIO io(storage, sizeof(storage));
	CheckSeeking(io);
}

TEST(BMallocIO, SeeksWithinAndPastTheEnd)
{
	BMallocIO io;
	ASSERT_EQ(io.Write("0123456789", 10), 10);
	CheckSeeking(io);
}

TEST(BMallocIO, GrowsAndFillsGapsWithZeros)
{
	BMallocIO io;
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.Write("abc", 3), 3);
	EXPECT_EQ(io.Seek(6, SEEK_SET), 6);
	EXPECT_EQ(io.Write("xy", 2), 2);
	EXPECT_EQ(io.BufferLength(), 8u);
	EXPECT_EQ(Bytes(io.Buffer(), 8), std::string("abc\0\0\0xy", 8));

	char buffer[8] = {};
	EXPECT_EQ(io.ReadAt(2, buffer, 100), 6);
	EXPECT_EQ(Bytes(buffer, 6), std::string("c\0\0\0xy", 6));
	EXPECT_EQ(io.ReadAt(8, buffer, 1), 0);

	off_t size = 0;
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 8);
}

TEST(BMallocIO, SetSizeCutsAndZeroFills)
{
	BMallocIO io;
	ASSERT_EQ(io.Write("abcdef", 6), 6);
	ASSERT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(io.BufferLength(), 2u);
	EXPECT_EQ(io.Position(), 6);  // the position does not follow the size
	// Growing again must not bring back the 'c' and 'd' that were cut off; the regained bytes read
	// as zero.
	ASSERT_EQ(io.SetSize(4), B_OK);
	EXPECT_EQ(Bytes(io.Buffer(), 4), std::string("ab\0\0", 4));
	ASSERT_EQ(io.SetSize(0), B_OK);
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
	EXPECT_EQ(io.BufferLength(), 0u);
}

TEST(BMallocIO, GrowsInBlockSteps)
{
	// Writes that stay inside the first block never move the buffer.
	BMallocIO io;
	io.SetBlockSize(64);
	ASSERT_EQ(io.Write("a", 1), 1);
	const void* first = io.Buffer();
	// Together with the first write this makes 64 bytes, exactly one block. The unchanged address
	// shows that the buffer was not moved on the way.
	for (int i = 1; i < 64; i++)
		ASSERT_EQ(io.Write("b", 1), 1);
	EXPECT_EQ(io.Buffer(), first);
	EXPECT_EQ(io.BufferLength(), 64u);

	io.SetBlockSize(0);  // treated as 1
	EXPECT_EQ(io.Write("c", 1), 1);
	EXPECT_EQ(io.BufferLength(), 65u);
}

TEST(BMallocIO, CopiesFromItsOwnBufferWhileGrowing)
{
	// The source lies inside the buffer that the write has to grow.
	BMallocIO io;
	io.SetBlockSize(4);
	ASSERT_EQ(io.Write("abcd", 4), 4);
	// Four bytes fill the first block, so this write must grow the buffer. Growing may move the
	// memory, so the source has to be found again at its new address.
	EXPECT_EQ(io.WriteAt(4, io.Buffer(), 4), 4);
	EXPECT_EQ(Bytes(io.Buffer(), 8), "abcdabcd");
	// Source bytes 4 to 7 and target bytes 1 to 4 share byte 4, so the copy must cope with
	// overlap. Bytes 5 to 7 keep their old "bcd".
	EXPECT_EQ(io.WriteAt(1, static_cast<const char*>(io.Buffer()) + 4, 4), 4);
	EXPECT_EQ(Bytes(io.Buffer(), 8), "aabcdbcd");
}

TEST(BMallocIO, RefusesWritesThatWouldOverflow)
{
	BMallocIO io;
	// The end of this write, INT64_MAX plus 3, does not fit in off_t and must be refused before
	// anything is allocated.
	EXPECT_EQ(io.WriteAt(INT64_MAX, "abc", 3), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(0, nullptr, 3), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(0, nullptr, 0), 0);
	EXPECT_EQ(io.BufferLength(), 0u);
}
