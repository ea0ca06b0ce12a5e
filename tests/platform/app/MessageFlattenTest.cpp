/*
 * Checks the byte form of BMessage in both directions, in memory and through streams. Forms come
 * either from Flatten() or from a separate writer that builds them byte by byte; the tests compare
 * them, cut them, overwrite single values or flip bits, and hand them to Unflatten(). The failure
 * tests load into a message that already has contents and then check that those are untouched,
 * since a refused form must change nothing. Several accepted forms are flattened again and must
 * give back the bytes that were read.
 */
#include <Message.h>
#include <MessageFormat.h>

#include <DataIO.h>
#include <String.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace BPrivate::MessageFormat;

namespace {

// The buffer has exactly the size the message announces, so the announced size is checked along
// with the contents. The helpers here that return a value use EXPECT, because a googletest ASSERT
// works just in functions that return void.
std::vector<char> Flattened(const BMessage& message)
{
	std::vector<char> buffer(message.FlattenedSize());
	EXPECT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	return buffer;
}

// Writes a form by hand, byte by byte as MessageFormat.h lays it out, so
// the tests do not depend on the writer they check.
class FormWriter {
public:
	FormWriter& U8(uint8 value)
	{
		bytes.push_back(char(value));
		return *this;
	}

	// Low byte first, and U32() builds on this: 0x11223344 becomes U16(0x3344) and U16(0x1122),
	// which gives the bytes 44 33 22 11.
	FormWriter& U16(uint16 value) { return U8(value & 0xff).U8(value >> 8); }

	FormWriter& U32(uint32 value)
	{
		return U16(uint16(value & 0xffff)).U16(uint16(value >> 16));
	}

	FormWriter& Bytes(const std::string& data)
	{
		bytes.insert(bytes.end(), data.begin(), data.end());
		return *this;
	}

	// Writes 24 bytes: magic at offset 0, version at 4, two zero bytes at 6, `what` at 8, current
	// specifier at 12, total size at 16 and field count at 20. The tests overwrite values at these
	// offsets. A specifier of -1 means that there is none.
	FormWriter& Header(uint32 what, uint32 fieldCount, int32 specifier = -1)
	{
		U32(kMagic).U16(kVersion).U16(0).U32(what).U32(uint32(specifier));
		fTotalAt = bytes.size();
		// The total is not known yet; Finish() fills in this zero.
		return U32(0).U32(fieldCount);
	}

	// A field of one item per string in `items`.
	FormWriter& Field(type_code type, const std::string& name,
		const std::vector<std::string>& items, bool fixedSize = false)
	{
		// The data size covers the items alone, not the name or the sizes written before them.
		uint32 dataSize = 0;
		for (const std::string& item : items)
			dataSize += uint32(item.size());
		// Offsets within a field: type 0, flags 4, name length 5, item count 8, data size 12, name
		// 16. After a one-letter name the first item size stands at 17. The name length is a
		// single byte, so names may have at most 255 bytes.
		U32(type).U8(fixedSize ? kFieldFixedSize : 0).U8(uint8(name.size()));
		U16(0).U32(uint32(items.size())).U32(dataSize).Bytes(name);
		// Fixed-size fields store one size for all items, taken from the first, so `items` must
		// not be empty and its strings must be equally long. Other fields store a size for each
		// item.
		if (fixedSize) {
			U32(uint32(items[0].size()));
		} else {
			for (const std::string& item : items)
				U32(uint32(item.size()));
		}
		for (const std::string& item : items)
			Bytes(item);
		return *this;
	}

	// Writes the final length into the place Header() remembered, low byte first. Header() must
	// have been called before, or the length would overwrite the start of the bytes.
	std::vector<char> Finish()
	{
		uint32 total = uint32(bytes.size());
		for (int i = 0; i < 4; i++)
			bytes[fTotalAt + i] = char((total >> (8 * i)) & 0xff);
		return bytes;
	}

	std::string FinishAsString()
	{
		std::vector<char> form = Finish();
		return std::string(form.begin(), form.end());
	}

	std::vector<char> bytes;

private:
	size_t fTotalAt = 0;
};

// Replaces four bytes in place, so the length of the form stays the same and just the chosen value
// is wrong.
void SetU32(std::vector<char>& bytes, size_t offset, uint32 value)
{
	ASSERT_LE(offset + 4, bytes.size());
	const char little[4] = {char(value & 0xff), char((value >> 8) & 0xff),
		char((value >> 16) & 0xff), char(value >> 24)};
	memcpy(bytes.data() + offset, little, sizeof little);
}

// The message a failed Unflatten must leave exactly as it was.
BMessage Sentinel()
{
	// Holds both a field and a specifier, so the loss of either one shows.
	BMessage message('sent');
	EXPECT_EQ(message.AddString("keep", "me"), B_OK);
	EXPECT_EQ(message.AddSpecifier("Kept"), B_OK);
	return message;
}

void ExpectIsSentinel(const BMessage& message)
{
	EXPECT_TRUE(message.HasSameData(Sentinel()));
	EXPECT_TRUE(message.HasSpecifiers());
}

// A message with every kind of field, several items and awkward values.
BMessage EveryFieldType()
{
	BMessage inner('innr');
	EXPECT_EQ(inner.AddString("str", "nested"), B_OK);
	EXPECT_EQ(inner.AddSpecifier("Topic"), B_OK);
	BMessenger messenger;
	// These ids name no real target; they just have to come back unchanged.
	messenger.SetTo(12, 34, -2);
	float nan;
	uint32 nanBits = 0x7fc12345;
	// Copying the bits gives a NaN with a payload of its own, which a plain quiet NaN constant
	// would not have.
	memcpy(&nan, &nanBits, sizeof nan);

	BMessage message('Pref');
	EXPECT_EQ(message.AddInt8("int8", -128), B_OK);
	EXPECT_EQ(message.AddUInt8("uint8", 255), B_OK);
	EXPECT_EQ(message.AddInt16("int16", -32768), B_OK);
	EXPECT_EQ(message.AddUInt16("uint16", 65535), B_OK);
	EXPECT_EQ(message.AddInt32("int32", INT32_MIN), B_OK);
	EXPECT_EQ(message.AddInt32("int32", INT32_MAX), B_OK);
	EXPECT_EQ(message.AddUInt32("uint32", 0xdeadbeef), B_OK);
	EXPECT_EQ(message.AddInt64("int64", INT64_MIN), B_OK);
	EXPECT_EQ(message.AddUInt64("uint64", 0x0123456789abcdefULL), B_OK);
	EXPECT_EQ(message.AddBool("bool", true), B_OK);
	EXPECT_EQ(message.AddBool("bool", false), B_OK);
	EXPECT_EQ(message.AddFloat("float", -0.0f), B_OK);
	EXPECT_EQ(message.AddFloat("float", nan), B_OK);
	EXPECT_EQ(message.AddFloat("float",
				  std::numeric_limits<float>::denorm_min()),
		B_OK);
	EXPECT_EQ(message.AddDouble("double", 1.0 / 3.0), B_OK);
	EXPECT_EQ(message.AddString("string", "first"), B_OK);
	EXPECT_EQ(message.AddString("string", BString("")), B_OK);
	EXPECT_EQ(message.AddPoint("point", BPoint(-1.5f, 2.5f)), B_OK);
	EXPECT_EQ(message.AddRect("rect", BRect(100, 80, 499, 379)), B_OK);
	EXPECT_EQ(message.AddPointer("pointer", &message), B_OK);
	EXPECT_EQ(message.AddMessenger("messenger", messenger), B_OK);
	EXPECT_EQ(message.AddMessage("message", &inner), B_OK);
	EXPECT_EQ(message.AddMessage("message", &inner), B_OK);
	// A single item of no bytes at all: the field must survive although it carries no data.
	EXPECT_EQ(message.AddData("Coords", B_FLOAT_TYPE, nullptr, 0, true), B_OK);
	// Items of 4 bytes and 1 byte in one field, which forces the layout with a size for each item.
	EXPECT_EQ(message.AddData("raw", 'RGBC', "\x01\x02\x03\x04", 4, false),
		B_OK);
	EXPECT_EQ(message.AddData("raw", 'RGBC', "\x05", 1, false), B_OK);
	EXPECT_EQ(message.AddSpecifier("Book"), B_OK);
	EXPECT_EQ(message.AddSpecifier("Index", 2), B_OK);
	// After this, "Book" at index 0 is the current specifier again, so the form has to record a
	// position that is not that of the last specifier added.
	EXPECT_EQ(message.PopSpecifier(), B_OK);
	return message;
}

}  // namespace

TEST(MessageFlatten, RoundTripsEveryFieldTypeExactly)
{
	BMessage original = EveryFieldType();
	std::vector<char> form = Flattened(original);
	ASSERT_EQ(form.size(), size_t(original.FlattenedSize()));

	// Starts with other contents to show that a successful read replaces them: "keep" must be gone
	// afterwards.
	BMessage copy = Sentinel();
	ASSERT_EQ(copy.Unflatten(form.data(), form.size()), B_OK);
	EXPECT_EQ(copy.what, uint32('Pref'));
	EXPECT_TRUE(copy.HasSameData(original, false, true));
	EXPECT_FALSE(copy.HasData("keep", B_ANY_TYPE));
	EXPECT_EQ(Flattened(copy), form);

	// Floats come back bit for bit, the sign of zero and NaN payloads too.
	for (int32 i = 0; i < 3; i++) {
		float a;
		float b;
		ASSERT_EQ(original.FindFloat("float", i, &a), B_OK);
		ASSERT_EQ(copy.FindFloat("float", i, &b), B_OK);
		EXPECT_EQ(memcmp(&a, &b, sizeof a), 0) << "item " << i;
	}
	BMessenger messenger;
	ASSERT_EQ(copy.FindMessenger("messenger", &messenger), B_OK);
	EXPECT_EQ(messenger.HandlerToken(), -2);
	void* pointer = nullptr;
	ASSERT_EQ(copy.FindPointer("pointer", &pointer), B_OK);
	EXPECT_EQ(pointer, &original);
	bool fixedSize = false;
	type_code type;
	ASSERT_EQ(copy.GetInfo("int32", &type, &fixedSize), B_OK);
	EXPECT_TRUE(fixedSize);
	ASSERT_EQ(copy.GetInfo("raw", &type, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);

	// The current specifier travels too.
	const char* property = nullptr;
	int32 index = -1;
	ASSERT_EQ(copy.GetCurrentSpecifier(&index, nullptr, nullptr, &property),
		B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_STREQ(property, "Book");
	BMessage inner;
	// The second nested message is read, which shows that a nested message carries its own current
	// specifier.
	ASSERT_EQ(copy.FindMessage("message", 1, &inner), B_OK);
	ASSERT_EQ(inner.GetCurrentSpecifier(&index, nullptr, nullptr, &property),
		B_OK);
	EXPECT_STREQ(property, "Topic");
}

TEST(MessageFlatten, WritesTheDocumentedLayout)
{
	BMessage message('Pref');
	ASSERT_EQ(message.AddInt32("int", 0x11223344), B_OK);
	ASSERT_EQ(message.AddString("str", "ab"), B_OK);
	ASSERT_EQ(message.AddString("str", "c"), B_OK);

	FormWriter expected;
	expected.Header('Pref', 2);
	expected.Field(B_INT32_TYPE, "int", {"\x44\x33\x22\x11"}, true);
	// The lengths are given because the NUL belongs to the stored item, and a string made from the
	// bare literal would end before it.
	expected.Field(B_STRING_TYPE, "str", {std::string("ab\0", 3),
		std::string("c\0", 2)});
	EXPECT_EQ(Flattened(message), expected.Finish());

	BMessage empty;
	EXPECT_EQ(empty.FlattenedSize(), ssize_t(kHeaderSize));
}

TEST(MessageFlatten, FlattenNeedsRoomForTheWholeForm)
{
	BMessage message = EveryFieldType();
	// The extra byte is a guard: Flatten() is later told about the larger buffer and must still
	// leave the 'x' alone.
	std::vector<char> buffer(message.FlattenedSize() + 1, 'x');
	EXPECT_EQ(message.Flatten(buffer.data(), message.FlattenedSize() - 1),
		B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(nullptr, 1000000), B_BAD_VALUE);
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	EXPECT_EQ(buffer.back(), 'x');

	// Bytes after the form are not read.
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(buffer.data(), buffer.size()), B_OK);
	EXPECT_TRUE(copy.HasSameData(message, false));
}

TEST(MessageFlatten, EveryTruncationFailsAndChangesNothing)
{
	std::vector<char> form = Flattened(EveryFieldType());
	// Runs from no bytes at all to one byte short of the whole form. The empty input also counts
	// as bad data, not as a bad argument.
	for (size_t length = 0; length < form.size(); length++) {
		// A copy of exactly `length` bytes, so a read past it is caught.
		std::unique_ptr<char[]> prefix(new char[length]);
		memcpy(prefix.get(), form.data(), length);
		BMessage message = Sentinel();
		EXPECT_EQ(message.Unflatten(prefix.get(), length), B_BAD_DATA)
			<< "length " << length;
		ExpectIsSentinel(message);
	}
}

TEST(MessageFlatten, MalformedFormsAreRefused)
{
	// A header that promises one field. A case adds that field and then spoils a single thing, so
	// that the failure has one cause.
	auto valid = [] {
		FormWriter form;
		form.Header('Pref', 1);
		return form;
	};
	// An empty nested message, 24 bytes of header and nothing else.
	std::string message = [] {
		FormWriter inner;
		inner.Header('innr', 0);
		return inner.FinishAsString();
	}();
	struct Case {
		const char* label;
		std::function<std::vector<char>()> make;
		status_t expected;
	} cases[] = {
		{"bad magic",
			[&] {
				auto form = valid().Field(B_INT32_TYPE, "n", {"1234"}).Finish();
				form[0] ^= 0x20;
				return form;
			},
			B_NOT_A_MESSAGE},
		{"unknown version",
			[&] {
				auto form = valid().Field(B_INT32_TYPE, "n", {"1234"}).Finish();
				form[4] = 2;
				return form;
			},
			B_BAD_DATA},
		{"total beyond the buffer",
			[&] {
				auto form = valid().Field(B_INT32_TYPE, "n", {"1234"}).Finish();
				// With a one-letter name and four bytes of data the form has 24 + 25 = 49 bytes,
				// so the total here claims 50.
				SetU32(form, 16, uint32(form.size() + 1));
				return form;
			},
			B_BAD_DATA},
		{"total inside the last field",
			[&] {
				auto form = valid().Field(B_INT32_TYPE, "n", {"1234"}).Finish();
				// A total of 48 cuts off the last byte of the item. The buffer does hold that
				// byte, but the declared total is what counts.
				SetU32(form, 16, uint32(form.size() - 1));
				return form;
			},
			B_BAD_DATA},
		{"huge field count",
			[&] {
				auto form = valid().Field(B_INT32_TYPE, "n", {"1234"}).Finish();
				SetU32(form, 20, 0xffffffff);
				return form;
			},
			B_BAD_DATA},
		{"fewer fields than declared",
			[&] { return valid().Finish(); }, B_BAD_DATA},
		{"huge item count",
			[&] {
				auto form = valid().Field(B_RAW_TYPE, "n", {"1234"}).Finish();
				// Each of these items would need a size of four bytes, far more than the form
				// holds, so the count must be refused before anything is allocated for it.
				SetU32(form, kHeaderSize + 8, 0x7fffffff);
				return form;
			},
			B_BAD_DATA},
		{"item count above INT32_MAX",
			[&] {
				auto form
					= valid().Field(B_RAW_TYPE, "n", {""}, true).Finish();
				// Empty fixed-size items take no bytes, so the sizes still add up: 0x80000000
				// times 0 is 0. The count has to be refused for itself, because it does not fit an
				// int32.
				SetU32(form, kHeaderSize + 8, 0x80000000);
				return form;
			},
			B_BAD_DATA},
		{"huge data size",
			[&] {
				auto form = valid().Field(B_RAW_TYPE, "n", {"1234"}).Finish();
				SetU32(form, kHeaderSize + 12, 0xfffffff0);
				return form;
			},
			B_BAD_DATA},
		{"huge item size",
			[&] {
				auto form = valid().Field(B_RAW_TYPE, "n", {"1234"}).Finish();
				SetU32(form, kHeaderSize + 17, 0xfffffff0);
				return form;
			},
			B_BAD_DATA},
		{"fixed sizes that overflow 32 bits",
			[&] {
				FormWriter form = valid();
				form.U32(B_RAW_TYPE).U8(kFieldFixedSize).U8(1).U16(0);
				// 0x10000 items of 0x10000 bytes make 2^32, which wraps to 0 in 32 bits and would
				// then match the declared data size of 0.
				form.U32(0x10000).U32(0).Bytes("n").U32(0x10000);
				return form.Finish();
			},
			B_BAD_DATA},
		{"empty name",
			[&] { return valid().Field(B_RAW_TYPE, "", {"1234"}).Finish(); },
			B_BAD_DATA},
		{"NUL in the name",
			[&] {
				return valid()
					.Field(B_RAW_TYPE, std::string("a\0b", 3), {"1"})
					.Finish();
			},
			B_BAD_DATA},
		{"unknown flag",
			[&] {
				auto form = valid().Field(B_RAW_TYPE, "n", {"1234"}).Finish();
				form[kHeaderSize + 4] = 0x02;
				return form;
			},
			B_BAD_DATA},
		{"zero items",
			[&] {
				FormWriter form = valid();
				form.U32(B_RAW_TYPE).U8(0).U8(1).U16(0).U32(0).U32(0);
				form.Bytes("n").U32(0);
				return form.Finish();
			},
			B_BAD_DATA},
		{"string without NUL",
			[&] {
				// A string item is stored with its NUL, so even an empty string takes one byte.
				// The case after this one has an item of zero bytes.
				return valid().Field(B_STRING_TYPE, "s", {"abc"}).Finish();
			},
			B_BAD_DATA},
		{"empty string item",
			[&] { return valid().Field(B_STRING_TYPE, "s", {""}).Finish(); },
			B_BAD_DATA},
		{"duplicate names",
			[&] {
				// A name may occur once in a form, even when the two fields have different types.
				FormWriter form;
				form.Header('Pref', 2);
				form.Field(B_RAW_TYPE, "n", {"1"});
				form.Field(B_INT32_TYPE, "n", {"1234"});
				return form.Finish();
			},
			B_BAD_DATA},
		{"specifier without specifiers",
			[&] {
				FormWriter form;
				form.Header('Pref', 0, 0);
				return form.Finish();
			},
			B_BAD_DATA},
		{"specifier past the last",
			[&] {
				FormWriter form;
				// With a single specifier the one valid index is 0.
				form.Header('Pref', 1, 1);
				form.Field(B_MESSAGE_TYPE, "specifiers", {message});
				return form.Finish();
			},
			B_BAD_DATA},
		{"nested message with trailing bytes",
			[&] {
				// A nested message must fill its item exactly, while extra bytes after the
				// outermost form are accepted.
				return valid()
					.Field(B_MESSAGE_TYPE, "m", {message + "x"})
					.Finish();
			},
			B_BAD_DATA},
		{"nested message cut short",
			[&] {
				// 20 of the 24 header bytes remain, so the field count is missing.
				return valid()
					.Field(B_MESSAGE_TYPE, "m", {message.substr(0, 20)})
					.Finish();
			},
			B_BAD_DATA},
		{"nested message with another magic",
			[&] {
				// Wrong magic in a nested message makes the outer form bad data; B_NOT_A_MESSAGE
				// is reported when the outermost magic is wrong.
				return valid()
					.Field(B_MESSAGE_TYPE, "m", {"XXXX" + message.substr(4)})
					.Finish();
			},
			B_BAD_DATA},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		std::vector<char> form = c.make();
		BMessage message = Sentinel();
		EXPECT_EQ(message.Unflatten(form.data(), form.size()), c.expected);
		ExpectIsSentinel(message);
	}

	// The same writer makes valid forms when nothing is spoiled.
	FormWriter form;
	form.Header('Pref', 2, 0);
	form.Field(B_MESSAGE_TYPE, "specifiers", {message});
	form.Field(B_STRING_TYPE, "s", {std::string("a\0", 2)});
	std::vector<char> bytes = form.Finish();
	BMessage parsed;
	EXPECT_EQ(parsed.Unflatten(bytes.data(), bytes.size()), B_OK);
	EXPECT_EQ(Flattened(parsed), bytes);
}

TEST(MessageFlatten, ManyEmptyFixedSizeItemsCostNoMemory)
{
	// Sixteen bytes of field justify any number of empty fixed-size items;
	// they are counted, not stored one by one.
	FormWriter writer;
	writer.Header('many', 1);
	// Written by hand, because Field() would need a string for each of the INT32_MAX items.
	writer.U32(B_RAW_TYPE).U8(kFieldFixedSize).U8(1).U16(0);
	writer.U32(INT32_MAX).U32(0).Bytes("e").U32(0);
	std::vector<char> form = writer.Finish();

	BMessage message;
	ASSERT_EQ(message.Unflatten(form.data(), form.size()), B_OK);
	type_code type;
	int32 count = 0;
	ASSERT_EQ(message.GetInfo("e", &type, &count), B_OK);
	EXPECT_EQ(count, INT32_MAX);
	EXPECT_TRUE(message.HasData("e", B_RAW_TYPE, INT32_MAX - 1));
	EXPECT_EQ(Flattened(message), form);
	// Copying and comparing must not go through the items one by one either.
	EXPECT_TRUE(BMessage(message).HasSameData(message));
	// One more item would push the count past INT32_MAX.
	EXPECT_EQ(message.AddData("e", B_RAW_TYPE, nullptr, 0), B_NO_MEMORY);
}

TEST(MessageFlatten, NestingDeeperThanTheLimitIsRefused)
{
	auto nested = [](int levels) {
		FormWriter innermost;
		innermost.Header('deep', 0);
		std::string form = innermost.FinishAsString();
		// Each round wraps the form so far as the single item of a new message, so `levels` counts
		// the messages around the innermost one. Exactly kMaxNesting of them pass and one more is
		// refused.
		for (int i = 0; i < levels; i++) {
			FormWriter outer;
			outer.Header('deep', 1);
			outer.Field(B_MESSAGE_TYPE, "m", {form});
			form = outer.FinishAsString();
		}
		return std::vector<char>(form.begin(), form.end());
	};
	std::vector<char> deepest = nested(kMaxNesting);
	BMessage message;
	EXPECT_EQ(message.Unflatten(deepest.data(), deepest.size()), B_OK);

	std::vector<char> tooDeep = nested(kMaxNesting + 1);
	message = Sentinel();
	EXPECT_EQ(message.Unflatten(tooDeep.data(), tooDeep.size()), B_BAD_DATA);
	ExpectIsSentinel(message);
}

TEST(MessageFlatten, FlippedBytesFailCleanlyOrReadBackCanonically)
{
	std::vector<char> form = Flattened(EveryFieldType());
	const uint8 masks[] = {0x01, 0x80, 0xff};
	for (size_t offset = 0; offset < form.size(); offset++) {
		// The masks flip the lowest bit, the highest bit and the whole byte, so counts and sizes
		// become slightly wrong as well as hugely wrong.
		for (uint8 mask : masks) {
			std::vector<char> spoiled = form;
			spoiled[offset] = char(spoiled[offset] ^ mask);
			BMessage message = Sentinel();
			if (message.Unflatten(spoiled.data(), spoiled.size()) == B_OK) {
				// Only the bytes of items may change a valid form.
				EXPECT_EQ(Flattened(message), spoiled) << "offset " << offset;
			} else {
				ExpectIsSentinel(message);
			}
			// Stops at the first failure, as the remaining offsets could add thousands of similar
			// reports.
			if (HasFailure())
				return;
		}
	}
}

TEST(MessageFlatten, RandomBytesAreNotAMessage)
{
	// A settings file of random bytes must give an error, never a crash.
	uint32 seed = 12345;
	for (int round = 0; round < 200; round++) {
		// Gives 200 different lengths below 300, starting with 0: round 42 has 294 bytes and round
		// 43 has 301 % 300 = 1.
		std::vector<char> bytes(round * 7 % 300);
		for (char& byte : bytes) {
			// The fixed seed makes each run use the same bytes, so a failure can be repeated. The
			// unsigned product wraps around, and the top byte is taken because the low bits of
			// such a generator repeat after short periods.
			seed = seed * 1664525 + 1013904223;
			byte = char(seed >> 24);
		}
		BMessage message = Sentinel();
		// Which error comes back depends on how much was there to read, so any error will do.
		EXPECT_NE(message.Unflatten(bytes.data(), bytes.size()), B_OK);
		ExpectIsSentinel(message);
	}
	BMessage message;
	EXPECT_EQ(message.Unflatten(static_cast<const char*>(nullptr), 10),
		B_BAD_VALUE);
	// A negative size is a bad argument, unlike a size of zero, which is bad data.
	EXPECT_EQ(message.Unflatten("VMSG", -1), B_BAD_VALUE);
}

namespace {

// A stream that hands out its bytes a few at a time, as pipes and sockets
// do, and records how much it was asked for.
class TrickleIO : public BDataIO {
public:
	explicit TrickleIO(std::vector<char> bytes, size_t step = 3)
		: fBytes(std::move(bytes)), fStep(step)
	{
	}

	ssize_t Read(void* buffer, size_t size) override
	{
		// Returns the least of what was asked, the step and what is left. At the end that is 0,
		// which tells the reader that the stream is over, so a short count alone must not be taken
		// for the end.
		size_t count = std::min({size, fStep, fBytes.size() - fPosition});
		if (count > 0)
			memcpy(buffer, fBytes.data() + fPosition, count);
		fPosition += count;
		return ssize_t(count);
	}

	size_t Position() const { return fPosition; }

private:
	std::vector<char> fBytes;
	size_t fStep;
	size_t fPosition = 0;
};

// Reading and writing fail with different codes, so a test can tell that the stream's own error
// was passed on.
class FailingIO : public BDataIO {
public:
	ssize_t Read(void*, size_t) override { return B_IO_ERROR; }
	ssize_t Write(const void*, size_t) override { return B_DEVICE_FULL; }
};

}  // namespace

TEST(MessageFlatten, RoundTripsThroughAStream)
{
	BMessage original = EveryFieldType();
	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(original.Flatten(&stream, &written), B_OK);
	EXPECT_EQ(written, original.FlattenedSize());
	// Writing left the position at the end of the form, so reading has to start over from the
	// beginning.
	ASSERT_EQ(stream.Seek(0, SEEK_SET), 0);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(&stream), B_OK);
	EXPECT_TRUE(copy.HasSameData(original, false, true));

	// A slow stream gives the same message, and nothing past the form is
	// read, so messages may follow one another in a stream.
	std::vector<char> bytes = Flattened(original);
	// This byte stands for the start of whatever comes next in the stream; the final position
	// shows that it was not taken.
	bytes.push_back('!');
	TrickleIO trickle(bytes);
	BMessage slow;
	ASSERT_EQ(slow.Unflatten(&trickle), B_OK);
	EXPECT_TRUE(slow.HasSameData(original, false, true));
	EXPECT_EQ(trickle.Position(), bytes.size() - 1);
}

TEST(MessageFlatten, StreamErrorsLeaveTheMessageAlone)
{
	std::vector<char> form = Flattened(EveryFieldType());
	std::vector<char> lying = form;
	// The largest total that is still allowed, so this form gets past the cap and fails because
	// the stream runs out. The next one is a single byte over the cap.
	SetU32(lying, 16, kMaxStreamSize);
	std::vector<char> tooBig = form;
	SetU32(tooBig, 16, kMaxStreamSize + 1);
	// Just 8 bytes, less than a header, and still reported as not a message: the magic is judged
	// before the rest of the header is required.
	std::vector<char> notMessage = {'n', 'o', 'p', 'e', 0, 0, 0, 0};
	struct Case {
		const char* label;
		std::vector<char> bytes;
		status_t expected;
	} cases[] = {
		{"empty stream", {}, B_BAD_DATA},
		{"cut short", std::vector<char>(form.begin(), form.end() - 1),
			B_BAD_DATA},
		{"declares more than it holds", lying, B_BAD_DATA},
		{"declares more than the cap", tooBig, B_BAD_DATA},
		{"not a message", notMessage, B_NOT_A_MESSAGE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		// Hands out up to 4096 bytes at a time, so these cases do not depend on reading in small
		// pieces.
		TrickleIO stream(c.bytes, 4096);
		BMessage message = Sentinel();
		EXPECT_EQ(message.Unflatten(&stream), c.expected);
		ExpectIsSentinel(message);
	}

	FailingIO failing;
	BMessage message = Sentinel();
	EXPECT_EQ(message.Unflatten(&failing), B_IO_ERROR);
	ExpectIsSentinel(message);
	// An odd starting value, to show that a failed write leaves the caller's count alone.
	ssize_t written = -7;
	EXPECT_EQ(message.Flatten(&failing, &written), B_DEVICE_FULL);
	EXPECT_EQ(written, -7);
	EXPECT_EQ(message.Unflatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
	EXPECT_EQ(message.Flatten(static_cast<BDataIO*>(nullptr)), B_BAD_VALUE);
}
