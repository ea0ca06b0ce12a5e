/*
 * Exercises BMessage through its public calls: typed storage and lookup, the byte layout of
 * strings, refs and messengers, flattening, scripting specifiers and replies. The storage tests
 * build a message, call it, then check both the returned status and what the message holds
 * afterwards, so that a refused call which still changed something is caught. The reply tests
 * attach a RecordingTarget to a message; sending a reply or destroying the message then calls that
 * target. The test keeps its own shared pointer to the target, so the record can be read after the
 * message has gone out of scope. ASSERT_EQ guards results that later lines depend on, EXPECT_EQ
 * the ones a test can go on without.
 */
#include <Entry.h>
#include <Message.h>
#include <ReplyTarget.h>
#include <String.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A reply target that records what the message side asks of it.
class RecordingTarget : public BPrivate::ReplyTarget {
public:
	bool IsSourceWaiting() const override { return waiting; }
	bool IsRemote() const override { return remote; }
	BMessenger ReturnAddress() const override { return returnAddress; }

	// Records the call before returning deliverStatus, so attempts that are made to fail are
	// counted as well. With deliverStatus set to B_TIMED_OUT for one call and B_OK for the next,
	// replies ends up holding two messages.
	status_t DeliverReply(const BMessage& reply,
		std::shared_ptr<ReplyTarget> channel, bigtime_t timeout) override
	{
		// Stores a copy, so the record does not depend on how long the caller keeps its reply.
		replies.push_back(reply);
		lastChannel = channel;
		lastTimeout = timeout;
		return deliverStatus;
	}

	void NoReply() override { noReplies++; }

	// Lets tests outside the class attach a target. The pointer comes by value and is moved on,
	// which leaves the caller's own shared_ptr holding the target after the message is gone.
	static void Attach(BMessage& message,
		std::shared_ptr<ReplyTarget> target)
	{
		AttachTarget(message, std::move(target));
	}

	// The fields are public so that a test can set the answers beforehand and read the records
	// afterwards. Nothing here resets waiting after a reply, so a message that stops reporting a
	// waiting source must be keeping track of that itself.
	bool waiting = true;
	bool remote = false;
	BMessenger returnAddress;
	status_t deliverStatus = B_OK;
	std::vector<BMessage> replies;
	std::shared_ptr<ReplyTarget> lastChannel;
	bigtime_t lastTimeout = 0;
	// A count rather than a flag, so that a second notice for the same message would show.
	int noReplies = 0;
};

// Builds a messenger from plain numbers, which is enough for tests that only store the three
// values and read them back.
BMessenger MakeMessenger(team_id team, int32 looper, int32 handler)
{
	BMessenger messenger;
	messenger.SetTo(team, looper, handler);
	return messenger;
}

// Lists the field names in index order, which is what lets tests check field order as well as
// presence. An empty message gives an empty list.
std::vector<std::string> FieldNames(const BMessage& message)
{
	std::vector<std::string> names;
	const char* name;
	type_code type;
	// The index runs over fields of every type, and the first one past the end makes GetInfo fail,
	// which ends the loop.
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK;
		 i++) {
		// The name points into the message, so it is copied into a std::string that outlives later
		// changes to the message.
		names.push_back(name);
	}
	return names;
}

}  // namespace

// #pragma mark - Storage

TEST(Message, FindsEveryTypeItWasGiven)
{
	// Many of the values would come back changed if a sign or width were mixed up: 200 read as an
	// int8 is -56, 60000 read as an int16 is -5536, and 4000000000 read as an int32 is -294967296.
	BMessage message('test');
	int dummy = 0;
	ASSERT_EQ(message.AddInt8("i8", -8), B_OK);
	ASSERT_EQ(message.AddUInt8("u8", 200), B_OK);
	ASSERT_EQ(message.AddInt16("i16", -1600), B_OK);
	ASSERT_EQ(message.AddUInt16("u16", 60000), B_OK);
	ASSERT_EQ(message.AddInt32("i32", -320000), B_OK);
	ASSERT_EQ(message.AddUInt32("u32", 4000000000u), B_OK);
	ASSERT_EQ(message.AddInt64("i64", -(int64(1) << 40)), B_OK);
	ASSERT_EQ(message.AddUInt64("u64", ~uint64(0)), B_OK);
	ASSERT_EQ(message.AddBool("bool", true), B_OK);
	ASSERT_EQ(message.AddFloat("float", 1.5f), B_OK);
	ASSERT_EQ(message.AddDouble("double", -2.25), B_OK);
	ASSERT_EQ(message.AddString("string", "text"), B_OK);
	ASSERT_EQ(message.AddString("bstring", BString("more")), B_OK);
	ASSERT_EQ(message.AddPoint("point", BPoint(3, 4)), B_OK);
	ASSERT_EQ(message.AddRect("rect", BRect(1, 2, 3, 4)), B_OK);
	ASSERT_EQ(message.AddPointer("pointer", &dummy), B_OK);

	// The numbers start at zero, which none of the stored ones is, so a find that reports B_OK
	// without writing its output fails the comparisons below.
	int8 i8 = 0;
	uint8 u8 = 0;
	int16 i16 = 0;
	uint16 u16 = 0;
	int32 i32 = 0;
	uint32 u32 = 0;
	int64 i64 = 0;
	uint64 u64 = 0;
	bool b = false;
	float f = 0;
	double d = 0;
	const char* s = nullptr;
	BString bs;
	BPoint point;
	BRect rect;
	void* pointer = nullptr;
	EXPECT_EQ(message.FindInt8("i8", &i8), B_OK);
	EXPECT_EQ(message.FindUInt8("u8", &u8), B_OK);
	EXPECT_EQ(message.FindInt16("i16", &i16), B_OK);
	EXPECT_EQ(message.FindUInt16("u16", &u16), B_OK);
	EXPECT_EQ(message.FindInt32("i32", &i32), B_OK);
	EXPECT_EQ(message.FindUInt32("u32", &u32), B_OK);
	EXPECT_EQ(message.FindInt64("i64", &i64), B_OK);
	EXPECT_EQ(message.FindUInt64("u64", &u64), B_OK);
	EXPECT_EQ(message.FindBool("bool", &b), B_OK);
	EXPECT_EQ(message.FindFloat("float", &f), B_OK);
	EXPECT_EQ(message.FindDouble("double", &d), B_OK);
	EXPECT_EQ(message.FindString("string", &s), B_OK);
	EXPECT_EQ(message.FindString("bstring", &bs), B_OK);
	EXPECT_EQ(message.FindPoint("point", &point), B_OK);
	EXPECT_EQ(message.FindRect("rect", &rect), B_OK);
	EXPECT_EQ(message.FindPointer("pointer", &pointer), B_OK);

	EXPECT_EQ(i8, -8);
	EXPECT_EQ(u8, 200);
	EXPECT_EQ(i16, -1600);
	EXPECT_EQ(u16, 60000);
	EXPECT_EQ(i32, -320000);
	EXPECT_EQ(u32, 4000000000u);
	EXPECT_EQ(i64, -(int64(1) << 40));
	EXPECT_EQ(u64, ~uint64(0));
	EXPECT_TRUE(b);
	EXPECT_EQ(f, 1.5f);
	EXPECT_EQ(d, -2.25);
	EXPECT_STREQ(s, "text");
	EXPECT_EQ(bs, "more");
	EXPECT_EQ(point, BPoint(3, 4));
	EXPECT_EQ(rect, BRect(1, 2, 3, 4));
	EXPECT_EQ(pointer, &dummy);
	EXPECT_EQ(message.what, uint32('test'));
	// Sixteen adds under sixteen different names make sixteen fields.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 16);
}

TEST(Message, KeepsItemsAndFieldsInInsertionOrder)
{
	// The adds alternate between names on purpose. A repeated name appends an item to the existing
	// field and does not move it, so b, a, b, a, a, c gives the fields b, a, c with two, three and
	// one items.
	BMessage message;
	ASSERT_EQ(message.AddInt32("b", 1), B_OK);
	ASSERT_EQ(message.AddString("a", "x"), B_OK);
	ASSERT_EQ(message.AddInt32("b", 2), B_OK);
	ASSERT_EQ(message.AddString("a", "yy"), B_OK);
	ASSERT_EQ(message.AddString("a", ""), B_OK);
	ASSERT_EQ(message.AddInt32("c", 3), B_OK);

	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"b", "a", "c"}));
	int32 value;
	ASSERT_EQ(message.FindInt32("b", 1, &value), B_OK);
	EXPECT_EQ(value, 2);
	const char* strings[3];
	for (int32 i = 0; i < 3; i++)
		ASSERT_EQ(message.FindString("a", i, &strings[i]), B_OK);
	// The three pointers are compared only after all the finds, so a later find must not
	// invalidate what an earlier one returned. The empty string counts as an item of its own.
	EXPECT_STREQ(strings[0], "x");
	EXPECT_STREQ(strings[1], "yy");
	EXPECT_STREQ(strings[2], "");
}

TEST(Message, FixedSizeFieldAcceptsOnlyItsSize)
{
	BMessage message;
	const char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	// The first add settles the field: fixed size, 4 bytes per item. After that both 8 bytes and 3
	// bytes are refused, and passing false for the fixed-size flag on a later add does not loosen
	// the rule.
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, bytes, 4, true), B_OK);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, bytes, 8, true), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, bytes, 3, false),
		B_BAD_VALUE);
	EXPECT_EQ(message.AddData("raw", B_RAW_TYPE, bytes + 4, 4, true), B_OK);

	bool fixedSize = false;
	type_code type;
	int32 count;
	// The type of the third argument picks the GetInfo overload: a bool pointer asks whether the
	// field is fixed-size, an int32 pointer asks for the number of items.
	ASSERT_EQ(message.GetInfo("raw", &type, &fixedSize), B_OK);
	EXPECT_TRUE(fixedSize);
	ASSERT_EQ(message.GetInfo("raw", &type, &count), B_OK);
	// Four adds were tried, and only the two of 4 bytes were kept.
	EXPECT_EQ(count, 2);

	// A field that is not fixed-size takes any size, each kept apart.
	ASSERT_EQ(message.AddData("var", B_RAW_TYPE, bytes, 3, false), B_OK);
	ASSERT_EQ(message.AddData("var", B_RAW_TYPE, bytes, 8, false), B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("var", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(memcmp(data, bytes, 8), 0);
}

TEST(Message, AddingAnotherTypeToAFieldIsBadType)
{
	BMessage message;
	// The first add decides the type of the field. Later values are not converted to it, not even
	// 1.0f or "1", and the count of 1 below shows that the refused adds left no item behind.
	ASSERT_EQ(message.AddInt32("value", 1), B_OK);
	EXPECT_EQ(message.AddFloat("value", 1.0f), B_BAD_TYPE);
	EXPECT_EQ(message.AddString("value", "1"), B_BAD_TYPE);
	int32 count = 0;
	type_code type;
	ASSERT_EQ(message.GetInfo("value", &type, &count), B_OK);
	EXPECT_EQ(type, type_code(B_INT32_TYPE));
	EXPECT_EQ(count, 1);
}

TEST(Message, RefusesBadNamesAndArguments)
{
	BMessage message;
	// The limit is inclusive and does not count the terminating NUL: a name of exactly
	// B_FIELD_NAME_LENGTH characters is accepted, and one more is refused. Rename keeps to the
	// same limit.
	std::string longest(B_FIELD_NAME_LENGTH, 'n');
	std::string tooLong(B_FIELD_NAME_LENGTH + 1, 'n');
	EXPECT_EQ(message.AddInt32(longest.c_str(), 1), B_OK);
	EXPECT_EQ(message.AddInt32(tooLong.c_str(), 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddInt32("", 1), B_BAD_VALUE);
	EXPECT_EQ(message.AddInt32(nullptr, 1), B_BAD_VALUE);
	// The cast selects the C string overload, since AddString also takes a BString.
	EXPECT_EQ(message.AddString("s", static_cast<const char*>(nullptr)),
		B_BAD_VALUE);
	EXPECT_EQ(message.AddMessage("m", nullptr), B_BAD_VALUE);
	// A null pointer is refused here because the size is 4; with a size of 0 it is accepted, as
	// ZeroByteItemsAreFoundWithAValidPointer relies on.
	EXPECT_EQ(message.AddData("d", B_RAW_TYPE, nullptr, 4), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("d", B_RAW_TYPE, "x", -1), B_BAD_VALUE);
	// B_ANY_TYPE is a wildcard for lookups, so it cannot be the type of a stored field.
	EXPECT_EQ(message.AddData("d", B_ANY_TYPE, "x", 1), B_BAD_VALUE);
	EXPECT_EQ(message.Rename(longest.c_str(), tooLong.c_str()), B_BAD_VALUE);
	EXPECT_EQ(FieldNames(message), std::vector<std::string>{longest});
}

TEST(Message, FindErrorsLeaveTheOutputAlone)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("number", 5), B_OK);
	ASSERT_EQ(message.AddInt32("number", 6), B_OK);

	// The field holds two items, so index 2 is the first one past the end. A missing name and a
	// bad index must give different errors.
	struct Case {
		const char* name;
		int32 index;
		status_t expected;
	} cases[] = {
		{"missing", 0, B_NAME_NOT_FOUND},
		{"number", 2, B_BAD_INDEX},
		{"number", -1, B_BAD_INDEX},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.index));
		// 77 is neither of the stored values, so a failed find that wrote anything at all would
		// show.
		int32 value = 77;
		EXPECT_EQ(message.FindInt32(c.name, c.index, &value), c.expected);
		EXPECT_EQ(value, 77);
		EXPECT_FALSE(message.HasInt32(c.name, c.index));
	}
	float f = 7.0f;
	// An int32 field is not converted for a float lookup, and the output keeps its 7.0f.
	EXPECT_EQ(message.FindFloat("number", &f), B_BAD_TYPE);
	EXPECT_EQ(f, 7.0f);
	EXPECT_EQ(message.FindInt32("number", nullptr), B_BAD_VALUE);
	EXPECT_FALSE(message.HasData("number", B_FLOAT_TYPE));
	// B_ANY_TYPE matches whatever type the field has, but the index must still exist.
	EXPECT_TRUE(message.HasData("number", B_ANY_TYPE, 1));
}

TEST(Message, TypedFindOfAnItemOfAnotherSizeIsBadData)
{
	// Raw data under a number's type code, as a point-set archive stores
	// its coordinates: three floats in one item.
	BMessage message;
	const float coords[3] = {1, 2, 3};
	ASSERT_EQ(message.AddData("Coords", B_FLOAT_TYPE, coords, sizeof coords),
		B_OK);
	float value = 9.0f;
	// The item is 12 bytes and a float takes 4. The size mismatch is reported instead of handing
	// out the first of the three floats; FindData below still returns the whole item.
	EXPECT_EQ(message.FindFloat("Coords", &value), B_BAD_DATA);
	EXPECT_EQ(value, 9.0f);

	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("Coords", B_FLOAT_TYPE, &data, &size), B_OK);
	ASSERT_EQ(size, ssize_t(sizeof coords));
	EXPECT_EQ(static_cast<const float*>(data)[2], 3.0f);
}

TEST(Message, ZeroByteItemsAreFoundWithAValidPointer)
{
	BMessage message;
	// Two empty items are added so that index 1 has to be told apart from index 0 even though
	// neither takes up any bytes.
	ASSERT_EQ(message.AddData("Coords", B_FLOAT_TYPE, nullptr, 0, true), B_OK);
	ASSERT_EQ(message.AddData("Coords", B_FLOAT_TYPE, nullptr, 0, true), B_OK);
	const void* data = nullptr;
	// Starts at -1 so that the 0 checked below must have been written by FindData.
	ssize_t size = -1;
	ASSERT_EQ(message.FindData("Coords", B_FLOAT_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	EXPECT_NE(data, nullptr);
}

TEST(Message, DataItemsAreAlignedForNumbers)
{
	// Items of a variable-size field are read in place as arrays.
	BMessage message;
	// The first item is 3 bytes long to throw off the second one: packed end to end, the doubles
	// would start at offset 3, which is not a valid address for a double.
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, "abc", 3, false), B_OK);
	const double values[2] = {1.0, 2.0};
	ASSERT_EQ(message.AddData("raw", B_RAW_TYPE, values, sizeof values, false),
		B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("raw", B_RAW_TYPE, 1, &data, &size), B_OK);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % alignof(double), 0u);
	EXPECT_EQ(static_cast<const double*>(data)[1], 2.0);
}

TEST(Message, StringsAreStoredWithTheirNul)
{
	BMessage message;
	ASSERT_EQ(message.AddString("s", "abc"), B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("s", B_STRING_TYPE, &data, &size), B_OK);
	// Three letters and the NUL make 4 bytes.
	EXPECT_EQ(size, 4);
	EXPECT_EQ(static_cast<const char*>(data)[3], '\0');

	// Raw string items must end with their NUL too, or finding them as C
	// strings would run past the item.
	EXPECT_EQ(message.AddData("s", B_STRING_TYPE, "abc", 3, false),
		B_BAD_VALUE);
	// Zero bytes leave no room for a NUL, so an empty raw item is refused under the string type
	// although a number type accepts one. An empty string needs one byte.
	EXPECT_EQ(message.AddData("s", B_STRING_TYPE, "", 0, false), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceData("s", B_STRING_TYPE, "xyz", 3), B_BAD_VALUE);
	// The two refused adds and the refused replace left the first item as it was.
	EXPECT_STREQ(message.GetString("s"), "abc");
}

TEST(Message, ReplaceChangesOnlyTheItemAsked)
{
	BMessage message;
	ASSERT_EQ(message.AddString("s", "one"), B_OK);
	ASSERT_EQ(message.AddString("s", "two"), B_OK);
	ASSERT_EQ(message.AddString("s", "three"), B_OK);

	// Growing and shrinking a middle item moves the ones after it.
	ASSERT_EQ(message.ReplaceString("s", 1, "a much longer second string"),
		B_OK);
	// The replacement text may also come as a BString, and it may be empty: the item stays in
	// place as "" and the later ones keep their indexes.
	ASSERT_EQ(message.ReplaceString("s", 0, BString("")), B_OK);
	const char* values[3];
	for (int32 i = 0; i < 3; i++)
		ASSERT_EQ(message.FindString("s", i, &values[i]), B_OK);
	EXPECT_STREQ(values[0], "");
	EXPECT_STREQ(values[1], "a much longer second string");
	EXPECT_STREQ(values[2], "three");
	ASSERT_EQ(message.ReplaceString("s", 1, "2"), B_OK);
	// The pointer is fetched again because the replace above can move the stored bytes, which
	// would leave the earlier one dangling.
	ASSERT_EQ(message.FindString("s", 2, &values[2]), B_OK);
	EXPECT_STREQ(values[2], "three");

	ASSERT_EQ(message.AddInt32("n", 1), B_OK);
	ASSERT_EQ(message.AddInt32("n", 2), B_OK);
	EXPECT_EQ(message.ReplaceInt32("n", 1, 20), B_OK);
	// Replacing never appends: with two items, index 2 is an error and not a third item.
	EXPECT_EQ(message.ReplaceInt32("n", 2, 30), B_BAD_INDEX);
	// With two arguments the 1 is the value to store, not an index.
	EXPECT_EQ(message.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.ReplaceFloat("n", 1.0f), B_BAD_TYPE);
	// Eight bytes do not fit an item of a 4-byte number type, even when given as raw data under
	// the right type code.
	EXPECT_EQ(message.ReplaceData("n", B_INT32_TYPE, "12345678", 8),
		B_BAD_VALUE);
	int32 value;
	ASSERT_EQ(message.FindInt32("n", 0, &value), B_OK);
	EXPECT_EQ(value, 1);
	ASSERT_EQ(message.FindInt32("n", 1, &value), B_OK);
	EXPECT_EQ(value, 20);
}

TEST(Message, RemovingTheLastItemRemovesTheField)
{
	BMessage message('rmve');
	ASSERT_EQ(message.AddString("s", "a"), B_OK);
	ASSERT_EQ(message.AddString("s", "bb"), B_OK);
	ASSERT_EQ(message.AddString("s", "ccc"), B_OK);
	ASSERT_EQ(message.AddInt32("n", 1), B_OK);
	ASSERT_EQ(message.AddInt32("n", 2), B_OK);

	// Three items were added, so index 3 is one past the end.
	EXPECT_EQ(message.RemoveData("s", 3), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("x"), B_NAME_NOT_FOUND);
	// The items after a removed one move down: with "a" gone, "bb" is at index 0 and "ccc" at
	// index 1. The fixed-size field n behaves the same way and is left with its 2.
	ASSERT_EQ(message.RemoveData("s", 0), B_OK);
	ASSERT_EQ(message.RemoveData("n", 0), B_OK);
	EXPECT_STREQ(message.GetString("s"), "bb");
	const char* last;
	ASSERT_EQ(message.FindString("s", 1, &last), B_OK);
	EXPECT_STREQ(last, "ccc");
	EXPECT_EQ(message.GetInt32("n", 0), 2);

	// This was the only item left in n, so the field itself disappears, and RemoveName below no
	// longer finds it.
	ASSERT_EQ(message.RemoveData("n"), B_OK);
	EXPECT_EQ(FieldNames(message), std::vector<std::string>{"s"});
	EXPECT_EQ(message.RemoveName("n"), B_NAME_NOT_FOUND);
	ASSERT_EQ(message.RemoveName("s"), B_OK);
	EXPECT_TRUE(message.IsEmpty());

	ASSERT_EQ(message.AddInt32("n", 1), B_OK);
	ASSERT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	// Emptying a message clears its fields but leaves its what code.
	EXPECT_EQ(message.what, uint32('rmve'));
}

TEST(Message, RenameKeepsItemsAndRefusesTakenNames)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("a", 1), B_OK);
	ASSERT_EQ(message.AddInt32("b", 2), B_OK);
	EXPECT_EQ(message.Rename("a", "b"), B_NAME_IN_USE);
	EXPECT_EQ(message.Rename("x", "y"), B_NAME_NOT_FOUND);
	// Renaming a field to its own name is allowed, although that name is already taken.
	EXPECT_EQ(message.Rename("a", "a"), B_OK);
	ASSERT_EQ(message.Rename("a", "c"), B_OK);
	// The renamed field keeps its position, so c comes before b instead of moving to the end.
	EXPECT_EQ(FieldNames(message), (std::vector<std::string>{"c", "b"}));
	EXPECT_EQ(message.GetInt32("c", 0), 1);
}

TEST(Message, GetInfoEnumeratesByType)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("first", 1), B_OK);
	ASSERT_EQ(message.AddString("second", "s"), B_OK);
	ASSERT_EQ(message.AddInt32("third", 3), B_OK);
	ASSERT_EQ(message.AddInt32("third", 4), B_OK);

	char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	// The index counts only fields of the requested type. "third" is the third field overall but
	// the second int32 field, so it is found at index 1.
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "third");
	EXPECT_EQ(type, type_code(B_INT32_TYPE));
	EXPECT_EQ(count, 2);
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 3, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, -1, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, &name, &type), B_BAD_INDEX);
	// The four failed lookups above left name as the successful one had set it.
	EXPECT_STREQ(name, "third");

	// The name points into the message itself.
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
	EXPECT_STREQ(name, "second");
	// After a rename the name must be asked for again, since the earlier pointer referred to the
	// old one.
	ASSERT_EQ(message.Rename("second", "renamed"), B_OK);
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
	EXPECT_STREQ(name, "renamed");

	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	// A lookup by name reports B_NAME_NOT_FOUND, where a lookup by index reports B_BAD_INDEX.
	EXPECT_EQ(message.GetInfo("nothing", &type, &count), B_NAME_NOT_FOUND);
}

TEST(Message, NestedMessagesAreFoundIntoTheCallersMessage)
{
	BMessage inner('innr');
	ASSERT_EQ(inner.AddString("str", "value"), B_OK);
	BMessage outer('outr');
	ASSERT_EQ(outer.AddMessage("entry", &inner), B_OK);
	// The stored copy does not follow later changes of the original.
	ASSERT_EQ(inner.AddInt32("later", 1), B_OK);

	BMessage found('none');
	// This field is here to be lost: FindMessage replaces the whole content of the caller's
	// message, what code included, and does not merge into it.
	ASSERT_EQ(found.AddInt32("old", 1), B_OK);
	ASSERT_EQ(outer.FindMessage("entry", &found), B_OK);
	EXPECT_EQ(found.what, uint32('innr'));
	EXPECT_STREQ(found.GetString("str"), "value");
	EXPECT_FALSE(found.HasInt32("old"));
	EXPECT_FALSE(found.HasInt32("later"));

	BMessage untouched('keep');
	EXPECT_EQ(outer.FindMessage("missing", &untouched), B_NAME_NOT_FOUND);
	EXPECT_EQ(untouched.what, uint32('keep'));

	ASSERT_EQ(outer.ReplaceMessage("entry", &inner), B_OK);
	ASSERT_EQ(outer.FindMessage("entry", &found), B_OK);
	// Replacing the item takes a new copy, so the field that was added to inner in the meantime
	// now shows up.
	EXPECT_TRUE(found.HasInt32("later"));

	// A message may be added to itself: it is copied first.
	ASSERT_EQ(outer.AddMessage("entry", &outer), B_OK);
	ASSERT_EQ(outer.FindMessage("entry", 1, &found), B_OK);
	EXPECT_EQ(found.what, uint32('outr'));
	EXPECT_TRUE(found.HasMessage("entry"));
}

TEST(Message, NestingIsLimitedSoEveryMessageReadsBack)
{
	BMessage message;
	status_t status = B_OK;
	int levels = 0;
	// Each round wraps the message in a new one until AddMessage refuses. The cap of 100 keeps the
	// loop finite if no limit applies, and the checks below then fail. They accept a limit
	// anywhere from 16 up to 99 levels.
	while (levels < 100) {
		BMessage outer;
		status = outer.AddMessage("child", &message);
		if (status != B_OK)
			break;
		// Reached only when the add worked, so after the loop message holds the deepest nesting
		// that was accepted, and that is the one flattened and read back.
		message = outer;
		levels++;
	}
	EXPECT_EQ(status, B_BAD_VALUE);
	EXPECT_GE(levels, 16);
	EXPECT_LT(levels, 100);

	std::vector<char> buffer(message.FlattenedSize());
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	BMessage copy;
	EXPECT_EQ(copy.Unflatten(buffer.data(), buffer.size()), B_OK);
}

TEST(Message, MessengerIsStoredAsThreeLittleEndianNumbers)
{
	BMessage message;
	ASSERT_EQ(message.AddMessenger("target",
				  MakeMessenger(0x01020304, 0x0a0b0c0d, -2)),
		B_OK);
	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("target", B_MESSENGER_TYPE, &data, &size),
		B_OK);
	ASSERT_EQ(size, 12);
	// The order is team, looper, handler, each 4 bytes with the lowest byte first. 0x01020304
	// becomes 04 03 02 01, and -2, which is 0xfffffffe, becomes fe ff ff ff.
	const unsigned char expected[12] = {0x04, 0x03, 0x02, 0x01, 0x0d, 0x0c,
		0x0b, 0x0a, 0xfe, 0xff, 0xff, 0xff};
	EXPECT_EQ(memcmp(data, expected, 12), 0);

	BMessenger found;
	ASSERT_EQ(message.FindMessenger("target", &found), B_OK);
	EXPECT_EQ(found.Team(), 0x01020304);
	EXPECT_EQ(found.LooperToken(), 0x0a0b0c0d);
	EXPECT_EQ(found.HandlerToken(), -2);
	ASSERT_EQ(message.ReplaceMessenger("target", MakeMessenger(1, 2, 3)),
		B_OK);
	ASSERT_EQ(message.FindMessenger("target", &found), B_OK);
	EXPECT_EQ(found.HandlerToken(), 3);
}

TEST(Message, RefsRoundTripAsFolderAndNameAndBadRefsAreRefused)
{
	// Takes the length from the array and drops only the final NUL the compiler adds, so embedded
	// NULs survive. "/dir\0name" gives 9 bytes, where building a string from a plain char pointer
	// would stop after "/dir".
	auto bytesOf = [](const auto& literal) {
		return std::string(literal, sizeof(literal) - 1);
	};
	BMessage message('MlFi');
	entry_ref chosen("/home/user/points", "cube.txt");
	entry_ref folder("/", ".");
	// Gives the FindRef checks below a field of another type to fail on.
	ASSERT_EQ(message.AddInt16("Number", 1), B_OK);
	ASSERT_EQ(message.AddRef("refs", &chosen), B_OK);
	ASSERT_EQ(message.AddRef("refs", &folder), B_OK);
	EXPECT_TRUE(message.HasRef("refs", 1));
	EXPECT_FALSE(message.HasRef("refs", 2));

	const void* data;
	ssize_t size;
	ASSERT_EQ(message.FindData("refs", B_REF_TYPE, &data, &size), B_OK);
	// An item is the directory, a NUL, the name and a NUL: 17 + 1 + 8 + 1 = 27 bytes for this ref.
	EXPECT_EQ(std::string(static_cast<const char*>(data), size_t(size)),
		bytesOf("/home/user/points\0cube.txt\0"));

	// Through the flattened form and back.
	std::vector<char> bytes(size_t(message.FlattenedSize()));
	ASSERT_EQ(message.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);
	entry_ref found;
	ASSERT_EQ(copy.FindRef("refs", &found), B_OK);
	EXPECT_EQ(found, chosen);
	ASSERT_EQ(copy.FindRef("refs", 1, &found), B_OK);
	EXPECT_EQ(found, folder);
	EXPECT_EQ(copy.FindRef("refs", 2, &found), B_BAD_INDEX);
	EXPECT_EQ(copy.FindRef("Number", &found), B_BAD_TYPE);
	// Neither the bad index nor the wrong type touched the ref found last.
	EXPECT_EQ(found, folder);

	ASSERT_EQ(copy.ReplaceRef("refs", 1, &chosen), B_OK);
	ASSERT_EQ(copy.FindRef("refs", 1, &found), B_OK);
	EXPECT_EQ(found, chosen);
	// A ref that was never set has no folder and name to store, so both adding it and replacing
	// with it are refused.
	entry_ref unset;
	EXPECT_EQ(copy.ReplaceRef("refs", &unset), B_BAD_VALUE);
	EXPECT_EQ(copy.AddRef("refs", &unset), B_BAD_VALUE);
	EXPECT_EQ(copy.AddRef("refs", nullptr), B_BAD_VALUE);

	// Raw ref items must have the same form as the ones AddRef makes.
	const std::string bad[] = {
		bytesOf("relative\0name\0"),
		bytesOf("/dir\0na/me\0"),
		bytesOf("/dir\0\0"),
		bytesOf("/dir\0name"),
		bytesOf("/dir\0name\0extra\0"),
		bytesOf("/dir"),
		std::string(),
	};
	// In order, the items have a relative folder, a slash in the name, an empty name, no final
	// NUL, a third string, no name part, and no bytes at all. One general check on the NULs would
	// not catch them all.
	for (const std::string& item : bad) {
		SCOPED_TRACE(item);
		EXPECT_EQ(copy.AddData("raw", B_REF_TYPE, item.data(),
					  ssize_t(item.size()), false),
			B_BAD_VALUE);
	}

	// A flattened form whose ref lost its leading slash is refused whole.
	const char* path = chosen.directory;
	auto at = std::search(bytes.begin(), bytes.end(), path,
		path + strlen(path));
	// If the path were not found, at would be the end iterator and the write on the next line
	// would go past the buffer. Otherwise it points at the leading slash, and the write turns the
	// folder into the relative path "xhome/user/points".
	ASSERT_NE(at, bytes.end());
	*at = 'x';
	// The what code and the absence of fields are checked afterwards, so an Unflatten that filled
	// in part of the message before failing would be noticed.
	BMessage refused('keep');
	EXPECT_EQ(refused.Unflatten(bytes.data(), ssize_t(bytes.size())),
		B_BAD_DATA);
	EXPECT_EQ(refused.what, uint32('keep'));
	EXPECT_TRUE(refused.IsEmpty());
}

TEST(Message, CopiesCarryDataButNoDeliveryState)
{
	auto target = std::make_shared<RecordingTarget>();
	{
		BMessage original('orig');
		ASSERT_EQ(original.AddString("s", "x"), B_OK);
		// Specifiers travel with the data, so the copies must report them too, while the attached
		// target stays with the original.
		ASSERT_EQ(original.AddSpecifier("Book"), B_OK);
		RecordingTarget::Attach(original, target);

		BMessage copy(original);
		BMessage assigned('asgn');
		assigned = original;
		// Runs the same checks on the copy constructor and on assignment, which must agree.
		for (BMessage* message : {&copy, &assigned}) {
			EXPECT_TRUE(message->HasSameData(original));
			EXPECT_TRUE(message->HasSpecifiers());
			EXPECT_FALSE(message->IsSourceWaiting());
			EXPECT_EQ(message->SendReply(B_REPLY), B_BAD_REPLY);
		}
		// Copies are independent of their original.
		ASSERT_EQ(copy.AddInt32("extra", 1), B_OK);
		EXPECT_FALSE(original.HasInt32("extra"));
		// Assigning a message to itself must lose neither its fields nor its attached target; the
		// next two checks cover one each.
		original = original;
		EXPECT_STREQ(original.GetString("s"), "x");
		EXPECT_TRUE(original.IsSourceWaiting());
	}
	// Only the original was the delivered one: one NoReply, none sent.
	EXPECT_EQ(target->noReplies, 1);
	EXPECT_TRUE(target->replies.empty());
}

TEST(Message, HasSameDataComparesWhatFieldsAndItems)
{
	// The two messages hold the same fields in opposite order. The default comparison ignores the
	// order of fields, and passing false as the second argument makes it count.
	BMessage a('same');
	ASSERT_EQ(a.AddInt32("n", 1), B_OK);
	ASSERT_EQ(a.AddString("s", "x"), B_OK);
	BMessage b('same');
	ASSERT_EQ(b.AddString("s", "x"), B_OK);
	ASSERT_EQ(b.AddInt32("n", 1), B_OK);

	EXPECT_TRUE(a.HasSameData(b));
	EXPECT_FALSE(a.HasSameData(b, false));
	// From here on other starts as a copy of b and gets one difference at a time: an item's value,
	// the what code, then an extra item in an existing field.
	BMessage other(b);
	ASSERT_EQ(other.ReplaceString("s", "y"), B_OK);
	EXPECT_FALSE(a.HasSameData(other));
	other = b;
	other.what = 'diff';
	EXPECT_FALSE(a.HasSameData(other));
	other = b;
	ASSERT_EQ(other.AddInt32("n", 1), B_OK);
	EXPECT_FALSE(a.HasSameData(other));

	// Nested messages that differ only in field order are the same only
	// when compared deeply.
	BMessage outerA;
	BMessage outerB;
	ASSERT_EQ(outerA.AddMessage("m", &a), B_OK);
	ASSERT_EQ(outerB.AddMessage("m", &b), B_OK);
	EXPECT_FALSE(outerA.HasSameData(outerB, true, false));
	EXPECT_TRUE(outerA.HasSameData(outerB, true, true));
	// Each outer message has a single field, so the order can only differ inside the nested ones.
	// A deep comparison therefore applies the order rule to them as well.
	EXPECT_FALSE(outerA.HasSameData(outerB, false, true));
}

TEST(Message, ConvenienceGettersFallBackToTheDefault)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("int", 7), B_OK);
	ASSERT_EQ(message.AddString("str", "text"), B_OK);
	ASSERT_EQ(message.AddBool("bool", true), B_OK);
	ASSERT_EQ(message.AddFloat("float", 0.5f), B_OK);

	EXPECT_EQ(message.GetInt32("int", -1), 7);
	// A field of another type gives the default just as a missing one does, so these getters
	// cannot tell the two cases apart.
	EXPECT_EQ(message.GetInt32("str", -1), -1);
	EXPECT_STREQ(message.GetString("str", "none"), "text");
	EXPECT_STREQ(message.GetString("int", "none"), "none");
	// Without a default the string getter returns null, which callers must be ready for.
	EXPECT_EQ(message.GetString("missing"), nullptr);
	EXPECT_TRUE(message.GetBool("bool"));
	EXPECT_TRUE(message.GetBool("missing", true));
	EXPECT_EQ(message.GetFloat("float", 2.0f), 0.5f);
	// The stored 7 is not converted to 7.0; the default is returned.
	EXPECT_EQ(message.GetFloat("int", 2.0f), 2.0f);
	EXPECT_TRUE(message.HasString("str"));
	EXPECT_FALSE(message.HasMessage("str"));
}

TEST(Message, PrintToStreamShowsFieldsAndNestedMessages)
{
	BMessage inner('RecP');
	ASSERT_EQ(inner.AddRect("rect", BRect(1, 2, 3, 4)), B_OK);
	BMessage message('Pref');
	ASSERT_EQ(message.AddMessage("Main WindowA", &inner), B_OK);
	ASSERT_EQ(message.AddInt32("count", 42), B_OK);
	// The bytes of this type code are not printable characters, so the output is expected to show
	// it as a hexadecimal number.
	ASSERT_EQ(message.AddData("raw", 0x01020304, "abc", 3), B_OK);

	testing::internal::CaptureStdout();
	message.PrintToStream();
	std::string output = testing::internal::GetCapturedStdout();
	// Only fragments are searched for, which leaves the layout of the output free to change.
	EXPECT_NE(output.find("'Pref'"), std::string::npos);
	EXPECT_NE(output.find("'RecP'"), std::string::npos);
	EXPECT_NE(output.find("Main WindowA"), std::string::npos);
	EXPECT_NE(output.find("BRect(1, 2, 3, 4)"), std::string::npos);
	EXPECT_NE(output.find("42"), std::string::npos);
	EXPECT_NE(output.find("0x01020304"), std::string::npos);
}

// #pragma mark - Specifiers

TEST(Message, EachSpecifierFormAddsItsMessage)
{
	// A -1 in index or range and a null name mean that the specifier must not have that field: the
	// getters below fall back to exactly these values when it is missing. The lambdas capture
	// nothing, so they convert to plain function pointers.
	struct Case {
		const char* label;
		status_t (*add)(BMessage&);
		int32 what;
		int32 index;
		int32 range;
		const char* name;
	} cases[] = {
		{"direct", [](BMessage& m) { return m.AddSpecifier("Book"); },
			B_DIRECT_SPECIFIER, -1, -1, nullptr},
		{"index", [](BMessage& m) { return m.AddSpecifier("Book", 3); },
			B_INDEX_SPECIFIER, 3, -1, nullptr},
		{"range", [](BMessage& m) { return m.AddSpecifier("Book", 2, 5); },
			B_RANGE_SPECIFIER, 2, 5, nullptr},
		{"name", [](BMessage& m) { return m.AddSpecifier("Book", "Help"); },
			B_NAME_SPECIFIER, -1, -1, "Help"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		BMessage message(B_GET_PROPERTY);
		EXPECT_FALSE(message.HasSpecifiers());
		ASSERT_EQ(c.add(message), B_OK);
		EXPECT_TRUE(message.HasSpecifiers());

		int32 index = -9;
		int32 what = 0;
		const char* property = nullptr;
		BMessage specifier;
		ASSERT_EQ(message.GetCurrentSpecifier(&index, &specifier, &what,
					  &property),
			B_OK);
		EXPECT_EQ(index, 0);
		EXPECT_EQ(what, c.what);
		EXPECT_EQ(specifier.what, uint32(c.what));
		EXPECT_STREQ(property, "Book");
		EXPECT_STREQ(specifier.GetString("property"), "Book");
		EXPECT_EQ(specifier.GetInt32("index", -1), c.index);
		EXPECT_EQ(specifier.GetInt32("range", -1), c.range);
		// EXPECT_STREQ treats two null pointers as equal, which covers the three forms without a
		// name.
		EXPECT_STREQ(specifier.GetString("name"), c.name);
		type_code type;
		int32 count;
		ASSERT_EQ(message.GetInfo("specifiers", &type, &count), B_OK);
		EXPECT_EQ(type, type_code(B_MESSAGE_TYPE));
		EXPECT_EQ(count, 1);
	}
}

TEST(Message, PopSpecifierWalksBackToNone)
{
	BMessage message(B_SET_PROPERTY);
	int32 index = -9;
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(message.PopSpecifier(), B_BAD_VALUE);
	// The specifier added last becomes the current one, so Book at index 1 is read first and Topic
	// at index 0 after one pop.
	ASSERT_EQ(message.AddSpecifier("Topic"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Book"), B_OK);

	const char* property = nullptr;
	ASSERT_EQ(message.GetCurrentSpecifier(&index, nullptr, nullptr, &property),
		B_OK);
	EXPECT_EQ(index, 1);
	EXPECT_STREQ(property, "Book");
	ASSERT_EQ(message.PopSpecifier(), B_OK);
	ASSERT_EQ(message.GetCurrentSpecifier(&index, nullptr, nullptr, &property),
		B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_STREQ(property, "Topic");
	ASSERT_EQ(message.PopSpecifier(), B_OK);
	EXPECT_FALSE(message.HasSpecifiers());
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	// The failed call kept the index from the last successful one.
	EXPECT_EQ(index, 0);

	// Popping only moves the current position back; both specifiers are still stored. Index 1 can
	// therefore be made current again, while 2 is past the end.
	EXPECT_EQ(message.SetCurrentSpecifier(2), B_BAD_INDEX);
	ASSERT_EQ(message.SetCurrentSpecifier(1), B_OK);
	EXPECT_TRUE(message.HasSpecifiers());

	// Emptying the message, as a scripting client does between requests,
	// drops the specifiers with the fields.
	ASSERT_EQ(message.MakeEmpty(), B_OK);
	EXPECT_FALSE(message.HasSpecifiers());
	ASSERT_EQ(message.AddSpecifier("Index"), B_OK);
	ASSERT_EQ(message.GetCurrentSpecifier(&index, nullptr, nullptr, &property),
		B_OK);
	// The numbering starts over after MakeEmpty.
	EXPECT_EQ(index, 0);
	EXPECT_STREQ(property, "Index");
}

TEST(Message, SpecifierWithoutPropertyIsBadSyntax)
{
	BMessage message;
	BMessage specifier(B_DIRECT_SPECIFIER);
	// A specifier message is accepted without a look at its property; the missing name is reported
	// only when the specifier is read.
	ASSERT_EQ(message.AddSpecifier(&specifier), B_OK);
	int32 index = -9;
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(index, -9);
	// The cast selects the overload that takes a property name, as AddSpecifier also accepts a
	// message pointer.
	EXPECT_EQ(message.AddSpecifier(static_cast<const char*>(nullptr)),
		B_BAD_VALUE);

	BMessage wrongType;
	// Specifiers are kept in the field "specifiers", so an int32 already there blocks them. The
	// failed add must not make the message report a current specifier either.
	ASSERT_EQ(wrongType.AddInt32("specifiers", 1), B_OK);
	EXPECT_EQ(wrongType.AddSpecifier("Book"), B_BAD_TYPE);
	EXPECT_FALSE(wrongType.HasSpecifiers());
}

// #pragma mark - Replies

TEST(Message, SendReplyWithoutTargetIsBadReply)
{
	BMessage message('nrpl');
	BMessage reply(B_REPLY);
	BMessage answer;
	// Covers the ways to reply: by what code or by message, with or without a messenger, and with
	// a message to receive an answer. Each must fail with the same status when nothing is
	// attached.
	EXPECT_EQ(message.SendReply(B_REPLY), B_BAD_REPLY);
	EXPECT_EQ(message.SendReply(&reply), B_BAD_REPLY);
	EXPECT_EQ(message.SendReply(&reply, BMessenger()), B_BAD_REPLY);
	EXPECT_EQ(message.SendReply(B_REPLY, &answer), B_BAD_REPLY);
	EXPECT_EQ(message.SendReply(&reply, &answer), B_BAD_REPLY);
	EXPECT_FALSE(message.WasDelivered());
	EXPECT_FALSE(message.IsSourceWaiting());
	EXPECT_FALSE(message.IsSourceRemote());
	EXPECT_FALSE(message.IsReply());
	EXPECT_EQ(message.ReturnAddress(), BMessenger());
}

TEST(Message, SendReplyDeliversOnceToTheTarget)
{
	auto target = std::make_shared<RecordingTarget>();
	target->remote = true;
	target->returnAddress = MakeMessenger(7, 8, 9);
	{
		BMessage message('askd');
		RecordingTarget::Attach(message, target);
		EXPECT_TRUE(message.IsSourceWaiting());
		EXPECT_TRUE(message.IsSourceRemote());
		EXPECT_EQ(message.ReturnAddress().LooperToken(), 8);
		// Refused before it gets to the target, which is why it is missing from the two recorded
		// replies below.
		EXPECT_EQ(message.SendReply(nullptr, static_cast<BHandler*>(nullptr), 0), B_BAD_VALUE);

		// A reply that fails to go may be tried again.
		target->deliverStatus = B_TIMED_OUT;
		BMessage reply(B_REPLY);
		ASSERT_EQ(reply.AddInt32("error", 0), B_OK);
		EXPECT_EQ(message.SendReply(&reply, static_cast<BHandler*>(nullptr), 1000), B_TIMED_OUT);
		target->deliverStatus = B_OK;
		EXPECT_EQ(message.SendReply(&reply, static_cast<BHandler*>(nullptr), 1000), B_OK);
		// The target still has waiting set to true, so this answer comes from the message, which
		// remembers that its reply went out.
		EXPECT_FALSE(message.IsSourceWaiting());
		EXPECT_EQ(message.SendReply(B_REPLY), B_DUPLICATE_REPLY);
	}
	// The attempt that timed out and the one that went through. The duplicate was turned down
	// without calling the target.
	ASSERT_EQ(target->replies.size(), 2u);
	EXPECT_EQ(target->replies[1].what, uint32(B_REPLY));
	EXPECT_EQ(target->replies[1].GetInt32("error", -1), 0);
	// These replies ask for no answer, so no channel is passed along.
	EXPECT_EQ(target->lastChannel, nullptr);
	EXPECT_EQ(target->lastTimeout, 1000);
	// A message that was answered does not send a NoReply when it is destroyed.
	EXPECT_EQ(target->noReplies, 0);
}

TEST(Message, UnansweredMessageTellsItsTargetOnce)
{
	auto target = std::make_shared<RecordingTarget>();
	{
		// The message is destroyed unanswered at the end of this block, and its destruction is
		// what calls NoReply.
		BMessage message('unan');
		RecordingTarget::Attach(message, target);
	}
	EXPECT_EQ(target->noReplies, 1);
}
