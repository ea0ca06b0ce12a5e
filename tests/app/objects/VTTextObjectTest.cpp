/*
 * Checks how point sets are read from text, written as text and saved to files. Loader tests
 * mostly pass a string to LoadText and look at the points and the alerts that come back, since a
 * refused text shows up only as an empty set with or without an alert. Expected values come from
 * the C library or from ExpectedByte and PrintfText, which work out separately what the loader and
 * the writer should produce. Some tests change the piece size through SetTextPieceSize, which
 * returns the old value, and must put that value back before other loads or writes run. The file
 * tests work in a temporary folder of their own and count its entries to find files left behind.
 */
#include <VTObjectTrans.h>
#include <VTTO_ConfigView.h>
#include <VTTextObject.h>
#include <WholeFile.h>

#include <Alert.h>
#include <Button.h>
#include <File.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <String.h>
#include <StringView.h>
#include <VTPoints.h>

#include "../AlertLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Alerts are compared as whole strings, so a change to the loader's wording must be repeated here.
const char* const s_invalid = "Vantrel text loader: Invalid file!";
const char* const s_tooSoon
    = "Vantrel text loader: Error in file! (end of file reached too soon)";

// What one load leaves behind. The points are owned here and exist even after a refused load, as a
// set of zero points, so tests can read the count without a null check.
struct Loaded {
	std::unique_ptr<VTPoints> points;
	std::vector<std::string> alerts;
};

// Each call uses a new object and a new log, so neither points nor alerts carry over from one case
// to the next. The log is created before Load runs, in time to see its alerts.
Loaded LoadText(const std::string& text)
{
	AlertLog log;
	VTTextObject object;
	object.Load("text/plain", text.data(), text.size());
	// Braces evaluate from left to right, so an alert raised by Update would be in the list as
	// well.
	return Loaded{std::unique_ptr<VTPoints>(object.Update(0)), log.Seen()};
}

// A byte as the loader makes it from a colour value: times 255 in extended
// precision, truncated toward zero to 64 bits, low 8 bits kept.
uint8 ExpectedByte(float value)
{
	// For example 1.5 gives 382.5, truncated to 382, whose low byte is 382 - 256 = 126.
	const long double scaled = static_cast<long double>(value) * 255.0L;
	// The test is written as a negation so that NaN, for which each comparison is false, also ends
	// up here. Values outside the signed 64-bit range must not reach the cast below, which is
	// undefined for them.
	if (!(std::fabs(scaled) < 9223372036854775808.0L))
		return 0;
	// The signed step comes first because converting a negative floating value straight to an
	// unsigned type is undefined. From int64_t to uint64_t the value wraps, so -127 ends in the
	// byte 129.
	return uint8(uint64_t(int64_t(scaled)));
}

// Comparing bits lets a NaN equal itself and tells -0 from +0; comparing floats with == does
// neither.
uint32_t BitsOf(float value)
{
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// The file as printf writes it, to hold the writer's bytes against.
std::string PrintfText(const VTPoints& points)
{
	std::string text = "#N" + std::to_string(points.CountPoints()) + "\n";
	char line[512];
	for (unsigned int i = 0; i < points.CountPoints(); i++) {
		// Coordinates lie packed as x, y, z, three floats to a point.
		const float* xyz = points.Coords() + 3 * i;
		const rgb_color c = points.Colors()[i];
		// The longest coordinate, the most negative float, takes 45 characters, so a line needs at
		// most about 160. The colour quotient is computed in double and then narrowed to float,
		// and the writer has to match digits printed from that narrowed value.
		std::snprintf(line, sizeof(line),
		    "#P%1.4f %1.4f %1.4f %1.4f %1.4f %1.4f\n", xyz[0], xyz[1], xyz[2],
		    float(c.red / 255.0), float(c.green / 255.0),
		    float(c.blue / 255.0));
		text += line;
	}
	return text;
}

const char* const s_threePoints = "Header\n"
                                  "#N3\n"
                                  "#P1 2 3 0 0.5 1\n"
                                  "#P-1.5 0.25 100 1 1 1\n"
                                  "#P0 0 0 0 0 0\n";

// A failed ASSERT here returns from this helper only, so the caller's loop still goes on to its
// next case.
void ExpectThreePoints(const Loaded& loaded, const std::string& label)
{
	// The message is built only on failure, when the list has at least one entry, so alerts[0] is
	// valid.
	ASSERT_TRUE(loaded.alerts.empty()) << label << ": " << loaded.alerts[0];
	ASSERT_EQ(loaded.points->CountPoints(), 3u) << label;
	// Each of these numbers has an exact float value, so plain equality is enough.
	const float expected[9] = {1, 2, 3, -1.5f, 0.25f, 100, 0, 0, 0};
	for (int i = 0; i < 9; i++)
		EXPECT_EQ(loaded.points->Coords()[i], expected[i]) << label << " " << i;
	const rgb_color* colors = loaded.points->Colors();
	EXPECT_EQ(colors[0].red, 0) << label;
	EXPECT_EQ(colors[0].green, 127) << label;
	EXPECT_EQ(colors[0].blue, 255) << label;
	EXPECT_EQ(colors[1].red, 255) << label;
	EXPECT_EQ(colors[2].blue, 0) << label;
}

// The search resumes behind the inserted text. Without that, turning "\n" into "\r\n" would find
// the same "\n" again without end. `from` must not be empty, or the loop never stops.
std::string Replace(
    std::string text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos;
	     at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
	return text;
}

// What a colour byte becomes when it is saved and read back.
uint8 RoundTrip(uint8 byte)
{
	// Byte 1 prints as 0.0039, and 0.0039 * 255 = 0.99 is truncated to 0. Byte 128 prints as
	// 0.5020, which gives 128.01 and so 128 again.
	char printed[16];
	std::snprintf(printed, sizeof(printed), "%1.4f", float(byte / 255.0));
	return ExpectedByte(std::strtof(printed, nullptr));
}

// A set of `count` points whose lines are easy to tell apart.
VTPoints NumberedSet(unsigned int count)
{
	// The size is widened before it is multiplied, so a large count cannot wrap in 32 bits.
	std::vector<float> coords(3 * size_t(count));
	std::vector<rgb_color> colors(count);
	for (unsigned int i = 0; i < count; i++) {
		// The first coordinate is the point's own number, which a float holds exactly up to 2^24.
		// A line that is lost, doubled or out of place therefore shows in x.
		coords[3 * i] = float(i);
		coords[3 * i + 1] = -0.5f * float(i % 1000);
		coords[3 * i + 2] = 0.125f;
		// The three channels hold the low 24 bits of the number, lowest byte in red.
		colors[i] = make_color(uint8(i), uint8(i >> 8), uint8(i >> 16));
	}
	return VTPoints(count, coords.data(), colors.data());
}

} // namespace

TEST(VTTextObject, LineBreaksBlankAndCommentLinesReadTheSame)
{
	const std::string lf = s_threePoints;
	// Each text is the same three points in another layout. In the comments case an indented "#P"
	// must not count as a point line: its text is no number, and a bad point line would end the
	// load.
	const struct {
		const char* name;
		std::string text;
	} cases[] = {
	    {"LF", lf},
	    {"CRLF", Replace(lf, "\n", "\r\n")},
	    {"CR", Replace(lf, "\n", "\r")},
	    {"blank lines", Replace(lf, "\n", "\n\n\r\n")},
	    {"comments", Replace(lf, "\n#P", "\n# a comment\n  #P indented\n#P")},
	    {"no final break", lf.substr(0, lf.size() - 1)},
	    {"no final break, CRLF",
	        Replace(lf.substr(0, lf.size() - 1), "\n", "\r\n")},
	    {"no header", lf.substr(lf.find('#'))},
	    {"wide spaces", Replace(lf, " ", " \t \t")},
	};
	for (const auto& c : cases)
		ExpectThreePoints(LoadText(c.text), c.name);
}

TEST(VTTextObject, CountLineWithOrWithoutBlanksAnnouncesTheNumber)
{
	// Two point lines follow, so the count read must be 2. A plus sign, blanks before the number
	// and text after it make no difference.
	for (const char* count : {"#N2", "#N 2", "#N\t 2", "#N+2", "#N2 points"}) {
		const Loaded loaded
		    = LoadText(std::string(count) + "\n#P1 1 1 1 1 1\n#P2 2 2 0 0 0\n");
		EXPECT_TRUE(loaded.alerts.empty()) << count;
		EXPECT_EQ(loaded.points->CountPoints(), 2u) << count;
	}
}

TEST(VTTextObject, MissingZeroOrUnparsableCountIsAnInvalidFile)
{
	// The number may be missing, zero or unreadable, or there may be no count line at all. An
	// indented "#N1" is not a count line, and empty data gets the same alert as data without a
	// count.
	const char* const cases[] = {
	    "#P1 1 1 1 1 1\n",
	    "#N0\n#P1 1 1 1 1 1\n",
	    "#N-0\n#P1 1 1 1 1 1\n",
	    "#Nx\n#P1 1 1 1 1 1\n",
	    "#N\n#P1 1 1 1 1 1\n",
	    "#N+\n#P1 1 1 1 1 1\n",
	    // The first "#N" line ends the search, number or not.
	    "#Note: one point\n#N1\n#P1 1 1 1 1 1\n",
	    " #N1\n#P1 1 1 1 1 1\n",
	    "#\n",
	    "",
	};
	for (const char* text : cases) {
		const Loaded loaded = LoadText(text);
		EXPECT_EQ(loaded.points->CountPoints(), 0u) << text;
		EXPECT_EQ(loaded.alerts, std::vector<std::string>{s_invalid}) << text;
	}
}

TEST(VTTextObject, CountBitsAreThoseSscanfStores)
{
	// glibc saturates at the range of long and keeps the low 32 bits.
	for (const char* count :
	    {"-4294967295", "4294967298", "  +0000003", "18446744073709551619",
	        "-9223372036854775809", "9223372036854775807"}) {
		// The C library decides what is expected. -4294967295 has the low 32 bits 1 and 4294967298
		// has 2, so both load. 18446744073709551619 saturates to the largest long, whose low bits
		// are -1, and is refused.
		int expected = 0;
		ASSERT_EQ(std::sscanf(count, " %d", &expected), 1);
		const Loaded loaded
		    = LoadText(std::string("#N") + count
		               + "\n#P1 1 1 1 1 1\n#P2 2 2 0 0 0\n#P3 3 3 0 0 0\n");
		// Seen as unsigned, negative results become huge, so this one range check sorts out zero,
		// negative numbers and counts above the three lines present.
		if (uint32_t(expected) >= 1 && uint32_t(expected) <= 3) {
			EXPECT_TRUE(loaded.alerts.empty()) << count;
			EXPECT_EQ(loaded.points->CountPoints(), uint32_t(expected))
			    << count;
		} else {
			EXPECT_EQ(loaded.alerts, std::vector<std::string>{s_invalid})
			    << count;
		}
	}
}

TEST(VTTextObject, CountsBeyondWhatTheDataCanHoldAreAnInvalidFile)
{
	// Even 1000 is refused as invalid here, because the single short line that follows cannot hold
	// that many points. A count only a little too high, such as 5 with three point lines, gets the
	// alert about the early end instead.
	for (const char* count :
	    {"4294967295", "-1", "99999999999999999999", "2147483648", "1000"}) {
		const Loaded loaded
		    = LoadText(std::string("#N") + count + "\n#P1 1 1 1 1 1\n");
		EXPECT_EQ(loaded.points->CountPoints(), 0u) << count;
		EXPECT_EQ(loaded.alerts, std::vector<std::string>{s_invalid}) << count;
	}
}

TEST(VTTextObject, PointLinesBeforeTheCountAndBeyondItAreIgnored)
{
	// The line with 9 stands before the count and must not become the first point, so x has to run
	// 1, 2, 3.
	const Loaded loaded = LoadText("#P9 9 9 1 1 1\n#N3\n"
	                               "#P1 0 0 0 0 0\n#P2 0 0 0 0 0\n"
	                               "#P3 0 0 0 0 0\n#P4 0 0 0 0 0\n"
	                               "#P5 0 0 0 0 0\n");
	EXPECT_TRUE(loaded.alerts.empty());
	ASSERT_EQ(loaded.points->CountPoints(), 3u);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(loaded.points->Coords()[3 * i], float(i + 1));
}

TEST(VTTextObject, DataEndingBeforeTheCountIsAnErrorAndLeavesNoPoints)
{
	// Three points were read in full, yet none is kept. The closing comment line does not count as
	// a point.
	const Loaded loaded = LoadText("#N5\n#P1 0 0 0 0 0\n#P2 0 0 0 0 0\n"
	                               "#P3 0 0 0 0 0\n# the end\n");
	EXPECT_EQ(loaded.points->CountPoints(), 0u);
	EXPECT_EQ(loaded.alerts, std::vector<std::string>{s_tooSoon});
}

TEST(VTTextObject, PointLineWithoutSixNumbersEndsTheLoadSilently)
{
	// "infin" is more than "inf" but not the whole of "infinity", and scanf rejects such a word
	// where strtof would accept its first three letters.
	for (const char* line :
	    {"#P1 2 3 4 5", "#P1 2 3 4 5 x", "#P", "#Px", "#P1 2 3 4 5 infin"}) {
		// The two good lines around the bad one would satisfy the count of 2 if the loader merely
		// skipped the bad one. Zero points show that it stops there.
		const Loaded loaded = LoadText(
		    std::string("#N2\n#P0 0 0 0 0 0\n") + line + "\n#P0 0 0 0 0 0\n");
		EXPECT_EQ(loaded.points->CountPoints(), 0u) << line;
		EXPECT_TRUE(loaded.alerts.empty()) << line;
	}
}

TEST(VTTextObject, ColourValuesKeepTheLowByteOfTheTruncatedProduct)
{
	// The value 2 gives 510, whose low byte is 254; -1 gives -255, whose low byte is 1; 0.999
	// gives 254.7 and is cut to 254. Values too large for 64 bits, infinities and NaN give 0.
	const struct {
		const char* text;
		uint8 byte;
	} cases[] = {
	    {"0", 0},
	    {"1", 255},
	    {"0.5", 127},
	    {"1.5", 126},
	    {"-0.5", 129},
	    {"2", 254},
	    {"-1", 1},
	    {"0.999", 254},
	    {"1e30", 0},
	    {"nan", 0},
	    {"-inf", 0},
	};
	for (const auto& c : cases) {
		// The same text goes into all three channels, so each of them is checked against one
		// expected byte.
		const Loaded loaded = LoadText(std::string("#N1\n#P0 0 0 ") + c.text
		                               + " " + c.text + " " + c.text + "\n");
		ASSERT_EQ(loaded.points->CountPoints(), 1u) << c.text;
		const rgb_color color = loaded.points->Colors()[0];
		EXPECT_EQ(color.red, c.byte) << c.text;
		EXPECT_EQ(color.green, c.byte) << c.text;
		EXPECT_EQ(color.blue, c.byte) << c.text;
	}
}

TEST(VTTextObject, PointNumbersAreExactlyThoseOfSscanf)
{
	// Edge cases of number syntax and rounding. "0-0-0-0-0-0" is six numbers, as a sign ends the
	// number before it, while "1e 2" fails on the unfinished exponent. 1.0000000596046448 lies
	// just above the midpoint between two floats: read as a double first and then narrowed, it
	// would become 1 instead of the next float up. The embedded zero byte must end the line for
	// the loader as it does for sscanf.
	std::vector<std::string> texts = {
	    "1 2 3 4 5 6",
	    "+1 -2 .5 5. 1e3 1E-2",
	    "0x1.8p3 inf -INFINITY nan NaN(123) 1",
	    "1e 2 3 4 5 6",
	    "1e+ 2 3 4 5 6",
	    "1.5.5 1 2 3 4",
	    "0-0-0-0-0-0",
	    "1e50 -1e50 1e-50 1e-45 3.4028235e38 3.4028236e38",
	    "000000000000000000001.25 123456789012345678901234 16777217 "
	    "0.00000000001 16777216.5 1.00000005960464477539062",
	    "1,2 3 4 5 6 7",
	    "1 2 3 4 5 6abc",
	    "1\v2\f3\t4 5 6",
	    "-0 -0.0000 +0 0.0 00 -.0",
	    "0.1 0.2 0.3 1.0000000596046448 3.4e38 1.1754942e-38",
	    std::string("1 2 3\0 4 5 6", 12),
	    std::string(600, ' ') + "0x1p1 2 3 4 5 6",
	    std::string(600, '1') + " 2 3 4 5 nan(chars)",
	};
	// The fixed seed yields the same sequence on each run, so a failing line can be reproduced.
	std::mt19937 random(1234);
	const char* const formats[] = {"%.4f", "%.9g", "%.3e", "%a", "%.12f", "%g"};
	for (int line = 0; line < 3000; line++) {
		std::string text;
		for (int n = 0; n < 6; n++) {
			// Exponents run from -45 to 44, beyond the range of float at both ends, so some
			// numbers overflow to infinity and some shrink to subnormals or zero.
			const int exponent = int(random() % 90) - 45;
			const double value = (double(random()) / random.max() - 0.5)
			                     * std::pow(10.0, exponent);
			char number[96];
			std::snprintf(number, sizeof(number), formats[random() % 6], value);
			text += (random() % 4 == 0 ? "\t " : " ");
			text += number;
		}
		texts.push_back(text);
	}

	for (const std::string& text : texts) {
		float expected[6] = {};
		// This result is the reference for both outcomes: how many numbers convert, and which
		// floats they become.
		const int converted = std::sscanf(text.c_str(), " %f %f %f %f %f %f",
		    &expected[0], &expected[1], &expected[2], &expected[3],
		    &expected[4], &expected[5]);
		const Loaded loaded = LoadText("#N1\n#P" + text + "\n");
		EXPECT_TRUE(loaded.alerts.empty()) << text;
		// With fewer than six numbers the loader must give up without an alert, so there are no
		// values left to compare.
		if (converted != 6) {
			EXPECT_EQ(loaded.points->CountPoints(), 0u) << text;
			continue;
		}
		ASSERT_EQ(loaded.points->CountPoints(), 1u) << text;
		// Coordinates must agree to the last bit, including the sign of zero and the bits of a
		// NaN. Colours can only be compared as the bytes made from them.
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(BitsOf(loaded.points->Coords()[i]), BitsOf(expected[i]))
			    << text << " #" << i;
		const rgb_color color = loaded.points->Colors()[0];
		EXPECT_EQ(color.red, ExpectedByte(expected[3])) << text;
		EXPECT_EQ(color.green, ExpectedByte(expected[4])) << text;
		EXPECT_EQ(color.blue, ExpectedByte(expected[5])) << text;
	}
}

TEST(VTTextObject, ReadLineReturnsEachNonEmptyLineAndAdvancesTheCursor)
{
	// The cursor stops right behind the single character that ended the line. After "ab" it is at
	// 7, on the "\n" of the CR-LF pair, and the next call skips that as one more empty line.
	const std::string data = "\r\n\r\nab\r\ncd\n\n\re f\r";
	VTTO_BufferInfo info{data.data(), data.data(), uint32(data.size())};
	VTTextObject object;
	BString line;
	const struct {
		const char* line;
		size_t cursor;
	} expected[] = {{"ab", 7}, {"cd", 11}, {"e f", 17}};
	for (const auto& e : expected) {
		ASSERT_TRUE(object.ReadLine(line, &info));
		EXPECT_STREQ(line.String(), e.line);
		EXPECT_EQ(size_t(info.current - info.start), e.cursor) << e.line;
	}
	// At the end of the data the call returns false and leaves the caller's string as it was.
	EXPECT_FALSE(object.ReadLine(line, &info));
	EXPECT_STREQ(line.String(), "e f");

	// A last line without a break is still returned, and the cursor stops exactly at the end of
	// the data.
	const std::string unbroken = "\n\nlast";
	VTTO_BufferInfo rest{unbroken.data(), unbroken.data(), 6};
	ASSERT_TRUE(object.ReadLine(line, &rest));
	EXPECT_STREQ(line.String(), "last");
	EXPECT_EQ(rest.current, unbroken.data() + 6);

	// Data made only of line breaks holds no line to return.
	const std::string breaks = "\r\n\n";
	VTTO_BufferInfo none{breaks.data(), breaks.data(), 3};
	EXPECT_FALSE(object.ReadLine(line, &none));
	// The size decides, not the bytes: with size 0 nothing is read although the pointer leads to
	// real characters.
	VTTO_BufferInfo empty{breaks.data(), breaks.data(), 0};
	EXPECT_FALSE(object.ReadLine(line, &empty));
	EXPECT_FALSE(object.ReadLine(line, nullptr));
}

TEST(VTTextObject, CanHandleTextPlainOnlyInAnyCase)
{
	VTTextObject object;
	for (const char* type : {"text/plain", "TEXT/PLAIN", "Text/Plain"})
		EXPECT_TRUE(object.CanHandleType(type)) << type;
	// Apart from case, the whole string has to match. A prefix, added parameters or a trailing
	// blank are each enough for a refusal.
	for (const char* type : {"text/html", "text", "text/plain;charset=utf-8",
	         "image/png", "", "text/plain "})
		EXPECT_FALSE(object.CanHandleType(type)) << type;
	EXPECT_FALSE(object.CanHandleType(nullptr));
}

TEST(VTTextObject, ItsPanelIsANewFileBox)
{
	VTTextObject object;
	// The caller owns the view that CreateView returns.
	std::unique_ptr<BView> view(object.CreateView());
	VTTO_ConfigView* panel = dynamic_cast<VTTO_ConfigView*>(view.get());
	ASSERT_NE(panel, nullptr);
	EXPECT_STREQ(panel->Label(), "Vantrel Text File Object");
	EXPECT_EQ(panel->Frame().Width(), 350.0f);
	// The button, and beside it the name of the file the object holds:
	// none yet.
	ASSERT_EQ(panel->CountChildren(), 2);
	// The children are found by position, so the button has to be added before the name.
	BButton* button = dynamic_cast<BButton*>(panel->ChildAt(0));
	ASSERT_NE(button, nullptr);
	EXPECT_STREQ(button->Label(), "New File");
	EXPECT_EQ(button->Message()->what, uint32('ToNf'));
	BStringView* name = dynamic_cast<BStringView*>(panel->ChildAt(1));
	ASSERT_NE(name, nullptr);
	EXPECT_STREQ(name->Text(), "");
	EXPECT_GT(name->Frame().left, button->Frame().right);
	// The box ends 10 below the button, which took its own height.
	EXPECT_EQ(panel->Frame().bottom, button->Frame().bottom + 10);
}

TEST(VTTextObject, UpdateHandsOutCopiesAndAFailedLoadEmptiesTheObject)
{
	AlertLog log;
	VTTextObject object;
	// Before the first load Update already returns a set, an empty one and not null.
	std::unique_ptr<VTPoints> before(object.Update(0));
	EXPECT_EQ(before->CountPoints(), 0u);

	object.Load("text/plain", s_threePoints, std::strlen(s_threePoints));
	std::unique_ptr<VTPoints> first(object.Update(0));
	std::unique_ptr<VTPoints> second(object.Update(0));
	ASSERT_EQ(first->CountPoints(), 3u);
	// Different arrays show that each call copies, so one caller's set does not depend on
	// another's.
	EXPECT_NE(first->Coords(), second->Coords());

	// The refused load must also discard the three points read before it. The copy handed out
	// earlier keeps its own.
	object.Load("text/plain", "#N0\n", 4);
	EXPECT_EQ(std::unique_ptr<VTPoints>(object.Update(0))->CountPoints(), 0u);
	EXPECT_EQ(first->CountPoints(), 3u);
	// A null pointer has to be refused before the stated 100 bytes are read. It raises the second
	// of the two alerts expected below.
	object.Load("text/plain", nullptr, 100);
	EXPECT_EQ(std::unique_ptr<VTPoints>(object.Update(0))->CountPoints(), 0u);
	EXPECT_EQ(log.Seen(), (std::vector<std::string>{s_invalid, s_invalid}));
}

TEST(VTTextObject, WriterBytesAreThoseOfPrintf)
{
	// The values cover signed zeros, tiny numbers that print as zero with a sign, infinities, NaN
	// of either sign and very long numbers. 0.03125 lies exactly between two results of four
	// decimals, where printf picks the even digit, 0.0312.
	const float coords[] = {0.123456f, -0.5f, 1000, -0.0f, 0.03125f, -0.00001f,
	    1e20f, -3.4028235e38f, 1e-40f, std::numeric_limits<float>::infinity(),
	    -std::numeric_limits<float>::infinity(),
	    std::numeric_limits<float>::quiet_NaN(), -std::nanf(""), 0.00005f,
	    1677.72165f};
	// The length must be a multiple of three, as the division would drop the rest. Fifteen values
	// make five points.
	const unsigned int count = sizeof(coords) / sizeof(coords[0]) / 3;
	std::vector<rgb_color> colors;
	for (unsigned int i = 0; i < count; i++)
		colors.push_back(make_color(uint8(i * 60), uint8(255 - i), 128));
	const VTPoints points(count, coords, colors.data());

	std::string written;
	ASSERT_EQ(WriteTextPointData(points, &written), B_OK);
	EXPECT_EQ(written, PrintfText(points));

	const float one[] = {0.123456f, -0.5f, 1000};
	const rgb_color oneColor = make_color(0, 1, 255);
	// The string still holds the earlier text, so this also shows that the writer replaces the
	// content and does not append to it.
	ASSERT_EQ(WriteTextPointData(VTPoints(1, one, &oneColor), &written), B_OK);
	EXPECT_EQ(
	    written, "#N1\n#P0.1235 -0.5000 1000.0000 0.0000 0.0039 1.0000\n");
}

TEST(VTTextObject, WriterMatchesPrintfOnRandomValuesAndEveryColourByte)
{
	// Enough points that the set is written in blocks at once.
	const unsigned int count = 150001;
	std::mt19937 random(99);
	std::vector<float> coords(3 * count);
	std::vector<rgb_color> colors(count);
	for (unsigned int i = 0; i < 3 * count; i++) {
		// Random bits reach each kind of float: subnormals, infinities and NaN as well as huge and
		// tiny numbers.
		uint32_t bits = uint32_t(random());
		float value;
		std::memcpy(&value, &bits, sizeof(value));
		// Every third value is drawn from the magnitudes people use.
		if (i % 3 == 0)
			value = std::ldexp(
			    float(random() % 2000000) - 1e6f, int(random() % 40) - 30);
		// The drawn values are whole numbers up to a million in size, scaled by powers of two from
		// 2^-30 to 2^9.
		coords[i] = value;
	}
	// Red and green both run through all 256 values, as 7 is odd and shares no factor with 256.
	for (unsigned int i = 0; i < count; i++)
		colors[i] = make_color(uint8(i), uint8(i * 7), uint8(random()));
	const VTPoints points(count, coords.data(), colors.data());

	// In blocks of about 20,000 points, and in many rounds of small ones.
	const std::string expected = PrintfText(points);
	// 0 stands for leaving the piece size as it is; 4000 forces small blocks.
	for (size_t piece : {size_t(0), size_t(4000)}) {
		SCOPED_TRACE(piece);
		const size_t old = piece > 0 ? SetTextPieceSize(piece) : 0;
		std::string written;
		ASSERT_EQ(WriteTextPointData(points, &written), B_OK);
		// Compared as a condition because a failed EXPECT_EQ would print both texts, which run to
		// megabytes.
		EXPECT_TRUE(written == expected);
		if (piece > 0)
			SetTextPieceSize(old);
	}
}

TEST(VTTextObject, WriterRefusesAnEmptySetAndLeavesTheStringAlone)
{
	// The old content proves that the check comes before the string is touched.
	std::string written = "old";
	EXPECT_EQ(WriteTextPointData(VTPoints(), &written), B_BAD_VALUE);
	EXPECT_EQ(written, "old");
	EXPECT_EQ(WriteTextPointData(NumberedSet(1), nullptr), B_BAD_VALUE);
}

TEST(VTTextObject, SavedFileReadsBackRoundedToFourDecimals)
{
	const float coords[] = {0.123456f, -7.00004f, 2.5f, 1, 2, 3};
	const rgb_color colors[] = {make_color(0, 1, 255), make_color(128, 2, 3)};
	std::string written;
	ASSERT_EQ(WriteTextPointData(VTPoints(2, coords, colors), &written), B_OK);

	const Loaded loaded = LoadText(written);
	EXPECT_TRUE(loaded.alerts.empty());
	ASSERT_EQ(loaded.points->CountPoints(), 2u);
	// 0.123456 is written as 0.1235 and -7.00004 as -7.0000, and those are the values read back.
	// Green 1 returns as 0 in the same way.
	EXPECT_EQ(loaded.points->Coords()[0], 0.1235f);
	EXPECT_EQ(loaded.points->Coords()[1], -7.0f);
	EXPECT_EQ(loaded.points->Coords()[2], 2.5f);
	const rgb_color first = loaded.points->Colors()[0];
	EXPECT_EQ(first.red, 0);
	EXPECT_EQ(first.green, 0);
	EXPECT_EQ(first.blue, 255);
	EXPECT_EQ(loaded.points->Colors()[1].red, 128);
}

TEST(VTTextObject, ColourBytesComeBackUnchangedOrOneLess)
{
	std::vector<float> coords(3 * 256, 0.0f);
	std::vector<rgb_color> colors;
	for (int byte = 0; byte < 256; byte++)
		colors.push_back(make_color(uint8(byte), uint8(byte), uint8(byte)));
	std::string written;
	ASSERT_EQ(WriteTextPointData(
	              VTPoints(256, coords.data(), colors.data()), &written),
	    B_OK);
	const Loaded loaded = LoadText(written);
	ASSERT_EQ(loaded.points->CountPoints(), 256u);
	int lost = 0;
	for (int byte = 0; byte < 256; byte++) {
		const int back = loaded.points->Colors()[byte].red;
		EXPECT_TRUE(back == byte || back == byte - 1) << byte;
		lost += back != byte;
	}
	// A byte is lost when its quotient is rounded down in print. 2/255 prints as 0.0078, gives
	// 1.989 and is cut to 1, while 3/255 is rounded up to 0.0118 and gives 3.009, so 3 survives.
	EXPECT_EQ(lost, 125);
	EXPECT_EQ(loaded.points->Colors()[128].red, 128);
	EXPECT_EQ(loaded.points->Colors()[1].red, 0);
}

TEST(VTTextObject, LargeFilesReadAsTheirLinesInOrder)
{
	const unsigned int lines = 240000;
	std::string text;
	ASSERT_EQ(WriteTextPointData(NumberedSet(lines), &text), B_OK);
	// The lines without the count line, so that each case can put its own count in front of the
	// same points.
	const std::string body = text.substr(text.find('\n') + 1);
	// A bad line three quarters of the way, in the second half.
	const size_t badAt = body.find("#P180000.0000 ");
	ASSERT_NE(badAt, std::string::npos);
	const std::string withBadLine
	    = body.substr(0, badAt) + "#P1 2 3\n" + body.substr(badAt);

	// A bad line matters only if the count reaches it: 170000 points end before it, 240000 do not.
	// The bodies are held by reference to avoid copies of these large texts.
	const struct {
		const char* name;
		unsigned int count;
		const std::string& body;
		unsigned int points;
		const char* alert;
	} cases[] = {
	    {"all", lines, body, lines, nullptr},
	    {"first half only", 100001, body, 100001, nullptr},
	    {"into the second half", 150000, body, 150000, nullptr},
	    {"one too many", lines + 1, body, 0, s_tooSoon},
	    {"bad line after the last needed", 170000, withBadLine, 170000,
	        nullptr},
	    {"bad line before the last needed", lines, withBadLine, 0, nullptr},
	};
	for (const auto& c : cases) {
		const Loaded loaded
		    = LoadText("#N" + std::to_string(c.count) + "\n" + c.body);
		// This has to stop the test on a mismatch, since the loop below reads c.points entries
		// from both arrays.
		ASSERT_EQ(loaded.points->CountPoints(), c.points) << c.name;
		EXPECT_EQ(loaded.alerts.size(), c.alert != nullptr ? 1u : 0u) << c.name;
		if (c.alert != nullptr && !loaded.alerts.empty()) {
			EXPECT_EQ(loaded.alerts[0], c.alert) << c.name;
		}
		const float* xyz = loaded.points->Coords();
		const rgb_color* rgb = loaded.points->Colors();
		// Counting the mismatches gives one failure for a case instead of one for each of up to
		// 240000 points.
		unsigned int wrong = 0;
		for (unsigned int i = 0; i < c.points; i++) {
			if (xyz[3 * i] != float(i)
			    || xyz[3 * i + 1] != -0.5f * float(i % 1000)
			    || rgb[i].red != RoundTrip(uint8(i))
			    || rgb[i].green != RoundTrip(uint8(i >> 8)))
				wrong++;
		}
		EXPECT_EQ(wrong, 0u) << c.name;
	}
}

TEST(VTTextObject, SmallPiecesReadAsOnePieceDoes)
{
	// A few hundred point lines, cut into as many pieces as there are
	// cores; every way of ending lines and every place a piece may end.
	auto points = [](int count, const char* end) {
		// Line number i starts with i.25, so a piece read out of order would change x.
		std::string text;
		for (int i = 0; i < count; i++) {
			text += "#P" + std::to_string(i) + ".25 -" + std::to_string(i % 7)
			        + " 1e-2 0." + std::to_string(i % 10) + " 1 0" + end;
		}
		return text;
	};
	// Longer than the largest piece size used below, so at least one piece can fall wholly inside
	// this line.
	const std::string longComment = "#C" + std::string(5000, 'x') + "\n";
	const struct {
		const char* what;
		std::string text;
		unsigned loaded;
		const char* alert;
	} cases[] = {
	    {"line feeds", "#N300\n" + points(300, "\n"), 300, nullptr},
	    {"CR-LF", "#N300\r\n" + points(300, "\r\n"), 300, nullptr},
	    {"carriage returns", "#N300\r" + points(300, "\r"), 300, nullptr},
	    {"no final line end", "#N300\n" + points(299, "\n") + "#P1 2 3 0 0 1",
	        300, nullptr},
	    {"blank lines, comments and a line longer than a piece",
	        "#N300\n\n\n" + points(100, "\n\n") + longComment + "#Cnote\n"
	            + points(200, "\r\n"),
	        300, nullptr},
	    {"a bad line in the last piece",
	        "#N300\n" + points(299, "\n") + "#P1 2\n" + points(5, "\n"), 0,
	        nullptr},
	    {"a bad line after the last point needed",
	        "#N250\n" + points(250, "\n") + "#Pbad\n" + points(50, "\n"), 250,
	        nullptr},
	    {"more points than the count", "#N120\n" + points(300, "\n"), 120,
	        nullptr},
	    {"fewer points than the count", "#N301\n" + points(300, "\n"), 0,
	        s_tooSoon},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The result at the usual piece size is checked on its own first and then serves as the
		// reference for the small pieces.
		const Loaded one = LoadText(c.text);
		ASSERT_EQ(one.points->CountPoints(), c.loaded);
		EXPECT_EQ(one.alerts, c.alert != nullptr
		                          ? std::vector<std::string>{c.alert}
		                          : std::vector<std::string>{});
		for (size_t piece : {1, 7, 64, 1000}) {
			SCOPED_TRACE(piece);
			const size_t old = SetTextPieceSize(piece);
			const Loaded many = LoadText(c.text);
			// Put back right after the load, before any check can leave the test.
			SetTextPieceSize(old);
			EXPECT_EQ(many.alerts, one.alerts);
			// The sizes must match before memcmp, which would otherwise read past the end of the
			// shorter array.
			ASSERT_EQ(many.points->CountPoints(), one.points->CountPoints());
			const size_t count = one.points->CountPoints();
			// An empty set need not have arrays, and memcmp requires valid pointers even for a
			// length of zero.
			if (count == 0)
				continue;
			// Twelve bytes are the three floats of a point, and the four below are one rgb_color.
			EXPECT_EQ(std::memcmp(many.points->Coords(), one.points->Coords(),
			              12 * count),
			    0);
			EXPECT_EQ(std::memcmp(many.points->Colors(), one.points->Colors(),
			              4 * count),
			    0);
		}
	}
}

namespace {

// A fresh folder for the file tests, removed with its content afterwards.
class Folder {
public:
	Folder()
	{
		// mkdtemp replaces the X characters in place, so it needs a writable string. If it fails,
		// fPath stays empty and Made() reports that.
		std::string pattern
		    = (std::filesystem::temp_directory_path() / "vtl-text-XXXXXX")
		          .string();
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~Folder()
	{
		// The overload with an error code does not throw on a failed removal, which matters in a
		// destructor.
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}

	// To be asserted before At is used: with an empty path, At would name a file in the root
	// folder.
	bool Made() const { return !fPath.empty(); }
	std::string At(const char* leaf) const { return fPath + "/" + leaf; }
	// Hidden files count too, so a temporary file with a leading dot that was left behind is
	// noticed.
	size_t CountEntries() const
	{
		return size_t(
		    std::distance(std::filesystem::directory_iterator(fPath), {}));
	}

private:
	std::string fPath;
};

// A missing file reads as an empty string, so a comparison with expected content fails without a
// separate check.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& text)
{
	// The stream is a temporary that closes at the end of the statement, so the file is complete
	// on return.
	std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(VTTextObject, WriteTextPointFileWritesTheSameBytesAndReplacesTheOldFile)
{
	Folder folder;
	ASSERT_TRUE(folder.Made());
	const std::string path = folder.At("morph.txt");
	const VTPoints points = NumberedSet(3);
	std::string expected;
	ASSERT_EQ(WriteTextPointData(points, &expected), B_OK);

	ASSERT_EQ(WriteTextPointFile(path.c_str(), points), B_OK);
	EXPECT_EQ(ReadFile(path), expected);

	// The old file is much longer than the new text, so bytes left over from it would show up
	// behind the new ones.
	WriteFile(path, std::string(10000, 'x'));
	ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
	ASSERT_EQ(WriteTextPointFile(path.c_str(), points), B_OK);
	EXPECT_EQ(ReadFile(path), expected);
	struct stat status;
	ASSERT_EQ(::stat(path.c_str(), &status), 0);
	// The replaced file keeps the mode of the old one.
	EXPECT_EQ(status.st_mode & 0777, 0640u);
	// One entry means that no temporary file remained beside the result.
	EXPECT_EQ(folder.CountEntries(), 1u);
}

TEST(VTTextObject, WriteTextPointFileSavesThroughALinkWithoutStrayFiles)
{
	Folder folder;
	ASSERT_TRUE(folder.Made());
	const std::string target = folder.At("target.txt");
	const std::string link = folder.At("link.txt");
	WriteFile(target, "old");
	// The relative target is resolved from the link's own folder, not from the working directory.
	ASSERT_EQ(::symlink("target.txt", link.c_str()), 0);
	// What a save that was killed half way left behind.
	WriteFile(folder.At(".target.txt.4242.0.tmp"), std::string(5000, 'x'));

	ASSERT_EQ(WriteTextPointFile(link.c_str(), NumberedSet(2)), B_OK);
	std::string expected;
	ASSERT_EQ(WriteTextPointData(NumberedSet(2), &expected), B_OK);
	EXPECT_EQ(ReadFile(target), expected);
	struct stat status;
	// lstat looks at the link itself; stat would follow it and could not tell whether a plain file
	// had taken its place.
	ASSERT_EQ(::lstat(link.c_str(), &status), 0);
	EXPECT_TRUE(S_ISLNK(status.st_mode));
	// Only the target and the link remain, so the save also removed the leftover temporary file.
	EXPECT_EQ(folder.CountEntries(), 2u);
}

TEST(VTTextObject, WriteTextPointFileFailuresLeaveTheFolderAsItWas)
{
	Folder folder;
	ASSERT_TRUE(folder.Made());
	const std::string path = folder.At("kept.txt");
	WriteFile(path, "old content");

	EXPECT_EQ(WriteTextPointFile(path.c_str(), VTPoints()), B_BAD_VALUE);
	EXPECT_EQ(WriteTextPointFile(nullptr, NumberedSet(1)), B_BAD_VALUE);
	EXPECT_NE(
	    WriteTextPointFile(folder.At("missing/x.txt").c_str(), NumberedSet(1)),
	    B_OK);
	// An empty leaf gives a path that ends in a slash and names the folder itself, which cannot be
	// written as a file.
	EXPECT_NE(WriteTextPointFile(folder.At("").c_str(), NumberedSet(1)), B_OK);
	EXPECT_EQ(ReadFile(path), "old content");
	EXPECT_EQ(folder.CountEntries(), 1u);
}

TEST(VTTextObject, SavingTellsWhyNothingWasWritten)
{
	Folder folder;
	ASSERT_TRUE(folder.Made());
	const std::string path = folder.At("kept.txt");
	WriteFile(path, "old content");
	const VTPoints empty;
	const VTPoints three = NumberedSet(3);
	const std::string missing = folder.At("missing/x.txt");
	const std::string readOnly = folder.At("kept-read-only.txt");
	WriteFile(readOnly, "read-only content");
	// Only the file's own mode forbids this save; the folder around it stays writable, so a new
	// file could still be created there.
	chmod(readOnly.c_str(), 0444);
	const struct {
		const char* name;
		std::string target;
		const VTPoints* points;
		std::string alert;
	} cases[] = {
	    {"no shown set", path, nullptr, "Vantrel Toolkit: Nothing to save!"},
	    {"an empty set", path, &empty, "Vantrel Toolkit: Nothing to save!"},
	    {"a missing folder", missing, &three,
	        "Vantrel Toolkit: Unable to create file!\n" + missing
	            + ": No such file or folder"},
	    {"a read-only file", readOnly, &three,
	        "Vantrel Toolkit: Unable to create file!\n" + readOnly
	            + ": Permission denied"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// A new log for each case, so that its list holds exactly the one alert of this save.
		AlertLog alerts;
		EXPECT_NE(SaveTextPointFile(c.target.c_str(), c.points), B_OK);
		EXPECT_EQ(alerts.Seen(), std::vector<std::string>{c.alert});
	}
	EXPECT_EQ(ReadFile(path), "old content");
	EXPECT_EQ(ReadFile(readOnly), "read-only content");
	EXPECT_EQ(folder.CountEntries(), 2u);

	AlertLog alerts;
	// The same path that refused an empty set now takes a real one, and success raises no alert.
	EXPECT_EQ(SaveTextPointFile(path.c_str(), &three), B_OK);
	EXPECT_TRUE(alerts.Seen().empty());
	std::string expected;
	ASSERT_EQ(WriteTextPointData(three, &expected), B_OK);
	EXPECT_EQ(ReadFile(path), expected);
}

// A file cut short while its pieces are read at once is refused, or read
// whole if the reading was done first (or as cut, if cut before it took
// the size): never a success with fewer bytes than it took, never a crash.
// The cut comes at several moments of the reading.
TEST(VTTextObject, AFileCutShortWhileItIsReadIsRefusedOrReadWhole)
{
	const size_t cutSize = size_t(1) << 20;
	// The process number keeps test runs that happen at the same time from sharing the file.
	const std::string path = std::filesystem::temp_directory_path()
	                         / ("vtl-cut-" + std::to_string(getpid()));
	std::string bytes(size_t(48) << 20, '\0');
	// The pattern repeats after 23 bytes, which divides no power of two, so a block placed wrongly
	// by such a distance would not match.
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = char('a' + i % 23);
	// Delays are in microseconds, from no wait up to a tenth of a second.
	for (bigtime_t delay : {0, 300, 1000, 3000, 10000, 100000}) {
		SCOPED_TRACE(delay);
		{
			// The file is written anew in each round, as the round before has cut it. The inner
			// scope closes the stream, so all bytes are written out before the file is opened for
			// reading.
			std::ofstream out(path, std::ios::binary | std::ios::trunc);
			out.write(bytes.data(), std::streamsize(bytes.size()));
		}
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(file.InitCheck(), B_OK);
		std::thread cut([&] {
			snooze(delay);
			ASSERT_EQ(truncate(path.c_str(), off_t(cutSize)), 0);
		});
		FileBytes data;
		unsigned long size = 0;
		const status_t status = ReadWholeFile(file, &data, &size);
		// Joined before any ASSERT below can leave the test, because destroying a thread that is
		// still joinable ends the program.
		cut.join();
		if (status == B_OK) {
			// Whole, or cut before the reading took its size.
			ASSERT_TRUE(size == bytes.size() || size == cutSize) << size;
			// Cutting keeps the start of the file, so the same comparison fits both permitted
			// sizes.
			EXPECT_EQ(std::memcmp(data.Data(), bytes.data(), size), 0);
		} else {
			EXPECT_EQ(status, B_IO_ERROR);
		}
	}
	std::filesystem::remove(path);
}
