/*
 * Checks the text, length and return values of BString after edits, searches, comparisons, number
 * streaming and direct buffer access, with null, negative and out-of-range arguments among the
 * inputs. Tests of editing calls hand a table to RunEdits, which builds a fresh string for each
 * row, applies the row's lambda and compares the outcome. Tests of returned values loop over local
 * arrays or check one call at a time. No state is shared between tests or table rows, but in the
 * step-by-step tests each step starts from the string that the step before left.
 */
#include <String.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// One row of a table: an operation applied to a string made from `input`.
struct EditCase {
	const char* name;
	const char* input;
	// Receives the string by reference and changes it in place. Whatever the BString call returns
	// is dropped, so only the final text and length are judged.
	std::function<void(BString&)> edit;
	const char* expected;
};

// Text and stored length are checked separately, because an edit can write the right bytes and
// still leave a stale length. The expected length comes from strlen, so a row cannot describe text
// with an embedded NUL.
void RunEdits(const std::vector<EditCase>& cases)
{
	for (const EditCase& row : cases) {
		// All rows fail at the same two lines, and a failure does not end the loop, so the row's
		// name is needed to tell them apart.
		SCOPED_TRACE(row.name);
		BString string(row.input);
		row.edit(string);
		EXPECT_STREQ(string.String(), row.expected);
		EXPECT_EQ(string.Length(), static_cast<int32>(strlen(row.expected)));
	}
}

// Reduces a comparison result to -1, 0 or 1, since the tables fix only its sign: 25 gives 1 - 0 =
// 1 and -3 gives 0 - 1 = -1.
int Sign(int value)
{
	return (value > 0) - (value < 0);
}

}  // namespace

TEST(BString, NullCStringsActAsEmpty)
{
	BString empty(nullptr);
	EXPECT_STREQ(empty.String(), "");
	EXPECT_TRUE(empty.IsEmpty());
	// Both operand orders are checked, so that null equals an empty string from either side.
	EXPECT_TRUE(empty == nullptr);
	EXPECT_TRUE(nullptr == empty);
	EXPECT_EQ(empty.Compare(nullptr), 0);
	// The cast names the C string overload. The result must be exactly 1 here, not merely
	// positive.
	EXPECT_EQ(BString("a").ICompare(static_cast<const char*>(nullptr)), 1);

	// Null empties the string when it is the new value, as in SetTo and assignment, but changes
	// nothing when it is text to add or to look for. As a replacement it acts as "", so "abcb"
	// with every "b" replaced becomes "ac".
	RunEdits({
		{"SetTo", "abc", [](BString& s) { s.SetTo(nullptr); }, ""},
		{"assign", "abc", [](BString& s) { s = static_cast<const char*>(nullptr); }, ""},
		{"Append", "abc", [](BString& s) { s.Append(nullptr); }, "abc"},
		{"Append length", "abc", [](BString& s) { s.Append(nullptr, 4); }, "abc"},
		{"Prepend", "abc", [](BString& s) { s.Prepend(static_cast<const char*>(nullptr)); }, "abc"},
		{"Insert", "abc", [](BString& s) { s.Insert(nullptr, 1); }, "abc"},
		{"ReplaceAll pattern", "abc", [](BString& s) { s.ReplaceAll(nullptr, "x"); }, "abc"},
		{"ReplaceAll with", "abcb", [](BString& s) { s.ReplaceAll("b", nullptr); }, "ac"},
		{"RemoveSet", "abc", [](BString& s) { s.RemoveSet(nullptr); }, "abc"},
		{"CharacterEscape", "abc", [](BString& s) { s.CharacterEscape(nullptr, '\\'); }, "abc"},
		{"stream", "abc", [](BString& s) { s << static_cast<const char*>(nullptr); }, "abc"},
	});
}

TEST(BString, LengthLimitsStopAtTheEnd)
{
	// The limit is a maximum: 3 cuts "hello" to "hel", while 100 stops at the end of "hi". A
	// negative limit means no bytes, not "no limit".
	EXPECT_STREQ(BString("hello", 3).String(), "hel");
	EXPECT_STREQ(BString("hi", 100).String(), "hi");
	EXPECT_STREQ(BString("hi", -1).String(), "");
	// For a C string the number is an upper bound, for a single char it is an exact repeat count.
	// A negative count acts as zero, yet SetTo still drops the old text, so "abc" becomes empty,
	// whereas Append leaves "x" alone.
	RunEdits({
		{"SetTo limit", "", [](BString& s) { s.SetTo("abcdef", 2); }, "ab"},
		{"SetTo chars", "", [](BString& s) { s.SetTo('z', 3); }, "zzz"},
		{"SetTo no chars", "abc", [](BString& s) { s.SetTo('z', -3); }, ""},
		{"Append limit", "x", [](BString& s) { s.Append("abc", 2); }, "xab"},
		{"Append past NUL", "x", [](BString& s) { s.Append("ab", 10); }, "xab"},
		{"Append chars", "x", [](BString& s) { s.Append('-', 2); }, "x--"},
		{"Append no chars", "x", [](BString& s) { s.Append('-', -1); }, "x"},
	});
}

TEST(BString, InsertsAtClampedPositions)
{
	// Positions clamp to the nearest end: -5 becomes 0 and 99 becomes 4. The "self" rows pass the
	// string's own bytes as the source, which must survive the buffer being moved or overwritten
	// during the edit. Inserting "ab" into itself at 1 gives "a" + "ab" + "b" = "aabb".
	RunEdits({
		{"middle", "abcd", [](BString& s) { s.Insert("XY", 2); }, "abXYcd"},
		{"before start", "abcd", [](BString& s) { s.Insert("X", -5); }, "Xabcd"},
		{"past end", "abcd", [](BString& s) { s.Insert("X", 99); }, "abcdX"},
		{"chars", "abcd", [](BString& s) { s.Insert('.', 3, 1); }, "a...bcd"},
		{"prepend chars", "ab", [](BString& s) { s.Prepend('>', 2); }, ">>ab"},
		{"prepend", "ab", [](BString& s) { s.Prepend("12"); }, "12ab"},
		{"self append", "ab", [](BString& s) { s.Append(s); }, "abab"},
		{"self prepend", "ab", [](BString& s) { s.Prepend(s); }, "abab"},
		{"self insert", "ab", [](BString& s) { s.Insert(s.String(), 1); }, "aabb"},
		{"self part", "abcd", [](BString& s) { s.SetTo(s.String() + 2); }, "cd"},
	});
}

TEST(BString, RemovesWithinBounds)
{
	// Remove takes away only the part of the range that overlaps the text. Start -2 with length 3
	// covers positions -2, -1 and 0, so just the "a" goes; moving the start to 0 without
	// shortening the length would remove "abc". Truncate treats a negative length as 0 and does
	// not pad a shorter string.
	RunEdits({
		{"middle", "abcdef", [](BString& s) { s.Remove(1, 2); }, "adef"},
		{"negative start", "abcdef", [](BString& s) { s.Remove(-2, 3); }, "bcdef"},
		{"past end", "abcdef", [](BString& s) { s.Remove(4, 100); }, "abcd"},
		{"start past end", "abcdef", [](BString& s) { s.Remove(10, 1); }, "abcdef"},
		{"negative length", "abcdef", [](BString& s) { s.Remove(2, -1); }, "abcdef"},
		{"truncate", "abcdef", [](BString& s) { s.Truncate(3); }, "abc"},
		{"truncate negative", "abcdef", [](BString& s) { s.Truncate(-1, false); }, ""},
		{"truncate longer", "abc", [](BString& s) { s.Truncate(10); }, "abc"},
		{"first", "a-b-c", [](BString& s) { s.RemoveFirst("-"); }, "ab-c"},
		{"last", "a-b-c", [](BString& s) { s.RemoveLast("-"); }, "a-bc"},
		{"all", "a--b--c", [](BString& s) { s.RemoveAll("--"); }, "abc"},
		{"absent", "abc", [](BString& s) { s.RemoveAll("x"); }, "abc"},
		{"set", "a,b;c d", [](BString& s) { s.RemoveSet(",; "); }, "abcd"},
	});
}

TEST(BString, FindsFirstAndLastOrReportsError)
{
	// Each letter occurs twice, so searches from the front and from the back give different
	// answers. A forward search starts at the given position: "bc" from 2 is found at 4. A
	// backward search needs the whole match to end by the given position: the "bc" at 4 ends at 6,
	// so a limit of 5 leaves only the one at 1.
	const BString s("abcabc");
	struct {
		const char* name;
		// The search has already run by the time the array is filled; the loop below only compares
		// the results.
		int32 found;
		int32 expected;
	} cases[] = {
		{"first", s.FindFirst("bc"), 1},
		{"first from", s.FindFirst("bc", 2), 4},
		{"first negative from", s.FindFirst("a", -3), 0},
		{"first absent", s.FindFirst("x"), B_ERROR},
		{"first from past end", s.FindFirst("bc", 99), B_ERROR},
		{"first null", s.FindFirst(static_cast<const char*>(nullptr)), B_ERROR},
		{"first empty", s.FindFirst(""), B_ERROR},
		{"first BString", s.FindFirst(BString("ca")), 2},
		{"first longer than text", s.FindFirst("abcabca"), B_ERROR},
		{"first char", s.FindFirst('c'), 2},
		{"first char from", s.FindFirst('c', 3), 5},
		{"first char from end", s.FindFirst('c', 6), B_ERROR},
		{"last", s.FindLast("bc"), 4},
		{"last BString", s.FindLast(BString("ab")), 3},
		{"last wholly before 5", s.FindLast("bc", 5), 1},
		{"last wholly before 6", s.FindLast("bc", 6), 4},
		{"last before start", s.FindLast("a", 0), B_ERROR},
		{"last before past end", s.FindLast("c", 99), 5},
		{"last absent", s.FindLast("x"), B_ERROR},
		{"last char", s.FindLast('a'), 3},
		{"last char before", s.FindLast('a', 3), 0},
		{"last char before negative", s.FindLast('a', -1), B_ERROR},
		{"ifirst", s.IFindFirst("BCA"), 1},
		{"ifirst from", s.IFindFirst("A", 1), 3},
		{"ilast", s.IFindLast("ABC"), 3},
		{"ilast absent", s.IFindLast("CC"), B_ERROR},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.found, row.expected);
	}
	// A string that never held text must report an error in both directions, not position 0.
	EXPECT_EQ(BString().FindFirst('a'), B_ERROR);
	EXPECT_EQ(BString().FindLast("a"), B_ERROR);
}

TEST(BString, StartsAndEndsWith)
{
	BString s("prefix-suffix");
	EXPECT_TRUE(s.StartsWith("pre"));
	EXPECT_FALSE(s.StartsWith("suffix"));
	EXPECT_TRUE(s.EndsWith("fix"));
	// The suffix is one byte longer than the text, so a start counted back from the end would be
	// negative.
	EXPECT_FALSE(s.EndsWith("prefix-suffix!"));
	// A null or empty affix counts as present, unlike in FindFirst, where null and "" are reported
	// as not found.
	EXPECT_TRUE(s.StartsWith(nullptr));
	EXPECT_TRUE(s.EndsWith(""));
}

TEST(BString, Replaces)
{
	// ReplaceAll resumes after the text it has just put in, so "a" to "aa" ends after two matches,
	// and matches do not overlap: "aaaa" holds "aa" at 0 and 2, giving "bb". A start position
	// inside a match skips it, so from 1 the first "one" stays. The "with itself" row uses the
	// string's own bytes as the replacement: "a" + "abc" + "c" = "aabcc".
	RunEdits({
		{"first char", "a.b.c", [](BString& s) { s.ReplaceFirst('.', '/'); }, "a/b.c"},
		{"last char", "a.b.c", [](BString& s) { s.ReplaceLast('.', '/'); }, "a.b/c"},
		{"all chars", "a.b.c", [](BString& s) { s.ReplaceAll('.', '/'); }, "a/b/c"},
		{"all chars from", "a.b.c", [](BString& s) { s.ReplaceAll('.', '/', 2); }, "a.b/c"},
		{"all chars from past end", "a.b", [](BString& s) { s.ReplaceAll('.', '/', 9); }, "a.b"},
		{"first", "one two one", [](BString& s) { s.ReplaceFirst("one", "1"); }, "1 two one"},
		{"last", "one two one", [](BString& s) { s.ReplaceLast("one", "1"); }, "one two 1"},
		{"all", "one two one", [](BString& s) { s.ReplaceAll("one", "1"); }, "1 two 1"},
		{"all from", "one two one", [](BString& s) { s.ReplaceAll("one", "1", 1); }, "one two 1"},
		{"grows without rescanning", "aXa", [](BString& s) { s.ReplaceAll("a", "aa"); }, "aaXaa"},
		{"no overlap", "aaaa", [](BString& s) { s.ReplaceAll("aa", "b"); }, "bb"},
		{"empty pattern", "abc", [](BString& s) { s.ReplaceAll("", "x"); }, "abc"},
		{"absent", "abc", [](BString& s) { s.ReplaceFirst("x", "y"); }, "abc"},
		{"with itself", "abc", [](BString& s) { s.ReplaceAll("b", s.String()); }, "aabcc"},
		{"set", "a,b;c", [](BString& s) { s.ReplaceSet(",;", ' '); }, "a b c"},
	});
}

// Capitalize raises only the first letter and lowers all the others, so the second word of "hELLO
// wORLD" starts in lower case.
TEST(BString, ChangesCaseOfASCIIOnly)
{
	// "Ä" is two UTF-8 bytes that must pass through untouched.
	RunEdits({
		{"lower", "AbC \xc3\x84!", [](BString& s) { s.ToLower(); }, "abc \xc3\x84!"},
		{"upper", "aBc \xc3\xa4!", [](BString& s) { s.ToUpper(); }, "ABC \xc3\xa4!"},
		{"capitalize", "hELLO wORLD", [](BString& s) { s.Capitalize(); }, "Hello world"},
		{"capitalize empty", "", [](BString& s) { s.Capitalize(); }, ""},
	});
}

TEST(BString, ComparesBytesAndIgnoresASCIICase)
{
	struct {
		const char* a;
		const char* b;
		// Signs, not exact return values; the loop passes each result through Sign before
		// comparing.
		int compare;
		int icompare;
	} cases[] = {
		{"abc", "abc", 0, 0},
		{"abc", "abd", -1, -1},
		{"abc", "ab", 1, 1},
		{"", "a", -1, -1},
		{"ABC", "abc", -1, 0},
		{"Zebra", "apple", -1, 1},
		{"\xc3\xa4", "z", 1, 1},  // bytes above 0x7f sort after ASCII
	};
	// Every row goes through the member functions, the free functions and the operators, which
	// must agree on one order. "Zebra" sorts before "apple" by bytes, as 'Z' is 0x5a and 'a' is
	// 0x61, but after it once case is ignored.
	for (const auto& row : cases) {
		SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
		BString a(row.a);
		EXPECT_EQ(Sign(a.Compare(row.b)), row.compare);
		EXPECT_EQ(Sign(Compare(a, BString(row.b))), row.compare);
		EXPECT_EQ(Sign(a.ICompare(row.b)), row.icompare);
		EXPECT_EQ(Sign(ICompare(a, BString(row.b))), row.icompare);
		EXPECT_EQ(a < BString(row.b), row.compare < 0);
		EXPECT_EQ(a == row.b, row.compare == 0);
	}
	// Only the first bytes up to the limit count, so "abcX" equals "abcY" within 3. A limit beyond
	// the end of one string does not hide that it is shorter, and a limit of 0 makes any two
	// strings equal.
	EXPECT_EQ(BString("abcX").Compare("abcY", 3), 0);
	EXPECT_LT(BString("ab").Compare("abc", 3), 0);
	EXPECT_EQ(BString("ABCx").ICompare("abcy", 3), 0);
	EXPECT_EQ(BString("abc").Compare("xyz", 0), 0);
}

TEST(BString, EscapesAndUnescapes)
{
	// The escape character has to be in the escaped set too, or deescaping would swallow
	// backslashes that were in the text from the start. Deescaping drops each escape character and
	// keeps the byte after it; one at the very end has nothing to keep and just disappears.
	RunEdits({
		{"escape", "a\"b\\c", [](BString& s) { s.CharacterEscape("\"\\", '\\'); }, "a\\\"b\\\\c"},
		{"deescape", "a\\\"b\\\\c", [](BString& s) { s.CharacterDeescape('\\'); }, "a\"b\\c"},
		{"deescape trailing", "ab\\", [](BString& s) { s.CharacterDeescape('\\'); }, "ab"},
		{"trim", " \t a b \n", [](BString& s) { s.Trim(); }, "a b"},
		{"trim blank", " \t\n ", [](BString& s) { s.Trim(); }, ""},
		{"trim nothing", "ab", [](BString& s) { s.Trim(); }, "ab"},
	});
	BString roundTrip("say \"hi\" \\ bye");
	BString copy(roundTrip);
	// The second call must work on copy itself, not on a temporary, or copy would stay escaped and
	// differ from the original.
	copy.CharacterEscape("\"\\", '\\').CharacterDeescape('\\');
	EXPECT_EQ(copy, roundTrip);
}

TEST(BString, MovesAndCopiesPartsWithinBounds)
{
	BString source("hello world");
	BString into("old");
	// Only 5 bytes follow position 6, so the length of 100 is cut to 5. The old contents are
	// replaced, not appended to.
	source.CopyInto(into, 6, 100);
	EXPECT_STREQ(into.String(), "world");
	// The range covers positions -3 to 1, of which only 0 and 1 exist.
	source.CopyInto(into, -3, 5);
	EXPECT_STREQ(into.String(), "he");
	EXPECT_STREQ(source.String(), "hello world");

	// Unlike CopyInto, this takes the part out of the source, which leaves "world" for the buffer
	// checks below.
	source.MoveInto(into, 0, 6);
	EXPECT_STREQ(into.String(), "hello ");
	EXPECT_STREQ(source.String(), "world");

	char buffer[8];
	// The filler shows which bytes were written. Two bytes follow position 3 of "world", so the
	// length 10 does not overrun the buffer, and the '#' still in third place shows that no
	// terminator is added.
	std::memset(buffer, '#', sizeof(buffer));
	source.CopyInto(buffer, 3, 10);
	EXPECT_EQ(std::string(buffer, 3), "ld#");
	source.CopyInto(nullptr, 0, 3);  // nowhere to copy to: nothing happens

	BString self("abcdef");
	// With one object as both source and target, the moved part wins over the remainder "adef".
	self.MoveInto(self, 1, 2);
	EXPECT_STREQ(self.String(), "bc");
}

TEST(BString, AdoptsAndMovesOutItsSource)
{
	BString from("taken");
	BString to("old");
	to.Adopt(from);
	EXPECT_STREQ(to.String(), "taken");
	EXPECT_TRUE(from.IsEmpty());

	BString moved(std::move(to));
	EXPECT_STREQ(moved.String(), "taken");
	EXPECT_STREQ(to.String(), "");  // NOLINT: moved-from state is defined

	BString assigned;
	assigned = std::move(moved);
	EXPECT_STREQ(assigned.String(), "taken");
	// Assigning a char replaces the whole text, while the += forms below add to its end.
	assigned = 'c';
	EXPECT_STREQ(assigned.String(), "c");
	assigned += 'd';
	assigned += "e";
	assigned += BString("f");
	EXPECT_STREQ(assigned.String(), "cdef");
}

TEST(BString, ByteAccessOutOfRangeIsHarmless)
{
	BString s("abc");
	// The const reference selects the read-only operator[], which gives NUL outside the text;
	// indexing s directly selects the writable one used below.
	const BString& constant = s;
	EXPECT_EQ(constant[1], 'b');
	EXPECT_EQ(constant[-1], '\0');
	EXPECT_EQ(constant[3], '\0');
	EXPECT_EQ(s.ByteAt(100), '\0');

	s[0] = 'X';
	// Index 3 is where the terminator sits and -7 lies before the text. Both writes must leave the
	// string as it was, with its length still 3.
	s[3] = 'Y';
	s[-7] = 'Z';
	EXPECT_STREQ(s.String(), "Xbc");
	EXPECT_EQ(s.Length(), 3);
}

TEST(BString, LockedBufferTakesTheWrittenLength)
{
	BString s("ab");
	char* buffer = s.LockBuffer(10);
	// A fatal check, because the strcpy below writes through this pointer.
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(s.LockBuffer(10), nullptr);  // already locked
	std::strcpy(buffer, "hello");
	// Without a length, the text runs up to the NUL that strcpy wrote, here after 5 bytes.
	s.UnlockBuffer();
	EXPECT_STREQ(s.String(), "hello");
	EXPECT_EQ(s.Length(), 5);

	buffer = s.LockBuffer(0);  // the present text stays readable
	ASSERT_NE(buffer, nullptr);
	EXPECT_STREQ(buffer, "hello");
	s.UnlockBuffer(3);
	EXPECT_STREQ(s.String(), "hel");

	// The text is "hel", 3 bytes, but the buffer was asked for 4, so the clamped length is 4 and
	// not 3.
	s.LockBuffer(4);
	s.UnlockBuffer(1000);  // longer than the buffer: clamped
	EXPECT_EQ(s.Length(), 4);
	s.UnlockBuffer(1);  // not locked: ignored
	EXPECT_EQ(s.Length(), 4);
}

TEST(BString, StreamsNumbers)
{
	struct {
		const char* name;
		// The type of each literal picks the operator<< overload, so the suffixes matter.
		// Floating-point values get two decimals; 0.125 lies exactly between two results and comes
		// out as 0.12.
		std::function<void(BString&)> put;
		const char* expected;
	} cases[] = {
		{"int", [](BString& s) { s << -42; }, "-42"},
		{"unsigned", [](BString& s) { s << 4000000000u; }, "4000000000"},
		{"long", [](BString& s) { s << -1234567890123L; }, "-1234567890123"},
		{"unsigned long", [](BString& s) { s << 18446744073709551615UL; }, "18446744073709551615"},
		{"long long min", [](BString& s) { s << INT64_MIN; }, "-9223372036854775808"},
		{"unsigned long long", [](BString& s) { s << 7ULL; }, "7"},
		{"float", [](BString& s) { s << 3.14159f; }, "3.14"},
		{"float rounds", [](BString& s) { s << 2.5f << ' ' << 0.125f; }, "2.50 0.12"},
		{"double", [](BString& s) { s << -1.0; }, "-1.00"},
		{"char and strings", [](BString& s) { s << 'n' << "=" << BString("1"); }, "n=1"},
		{"chain", [](BString& s) { s << 1200 << " points"; }, "1200 points"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		BString s;
		row.put(s);
		EXPECT_STREQ(s.String(), row.expected);
	}

	BString huge;
	huge << 1e300;
	// 1e300 has 301 digits before the point, far more than a small fixed text buffer would hold.
	EXPECT_EQ(huge.Length(), 301 + 3);  // all digits, then ".00"
	EXPECT_TRUE(huge.EndsWith(".00"));
}

TEST(BString, CountsUTF8Characters)
{
	// Length counts bytes and CountChars counts encoded characters, so they part as soon as text
	// leaves ASCII: the last row has 4 + 1 = 5 bytes but 2 characters.
	struct {
		const char* text;
		int32 bytes;
		int32 chars;
	} cases[] = {
		{"", 0, 0},
		{"plain", 5, 5},
		{"h\xc3\xa9llo", 6, 5},  // é
		{"\xe6\x97\xa5\xe6\x9c\xac", 6, 2},  // two CJK characters
		{"\xf0\x9f\x99\x82!", 5, 2},  // a four-byte character
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.text);
		BString s(row.text);
		EXPECT_EQ(s.Length(), row.bytes);
		EXPECT_EQ(s.CountChars(), row.chars);
	}
}
