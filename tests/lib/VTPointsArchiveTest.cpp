/*
 * Checks how a point set is written to a message and read back. The fixture holds one set with
 * values that are hard to preserve; tests archive it, sometimes damage the archive, and read it
 * through the constructor, Instantiate or the platform's own lookup. Good archives have to give
 * the same bits back, and damaged ones a set with no points instead of a partly filled one.
 * Instantiate is stricter than the constructor in that it also wants the right class name.
 */
#include <VTPoints.h>

#include "VTPointsTestSupport.h"

#include <Archivable.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

typedef std::vector<TestPoint> Points;

// Three points with awkward floats (negative zero, a subnormal, a NaN with
// a payload) and four distinct bytes per colour.
class VTPointsArchiveFixture : public ::testing::Test {
protected:
	VTPointsArchiveFixture()
	{
		float nan = std::numeric_limits<float>::quiet_NaN();
		uint32 bits;
		std::memcpy(&bits, &nan, sizeof(bits));
		// Setting low bits leaves the exponent all ones, so the value is still a NaN but now
		// carries a recognisable payload. memcpy moves the bits because reading a float through an
		// integer pointer is undefined in C++.
		bits |= 0x1234;
		std::memcpy(&nan, &bits, sizeof(bits));
		const float coords[]
		    = {1.5f, -0.0f, 1e-42f, nan, 3, -7, 0.1f, 2e30f, 9};
		const rgb_color colors[]
		    = {{1, 2, 3, 4}, {250, 251, 252, 253}, {0, 128, 255, 17}};
		fSet.SetTo(3, coords, colors);
	}

	// An archive of the set, then changed by `edit`.
	BMessage EditedArchive(const std::function<void(BMessage&)>& edit)
	{
		BMessage archive;
		// EXPECT and not ASSERT, since a fatal assertion returns without a value and so cannot be
		// used in a function that returns a message.
		EXPECT_EQ(fSet.Archive(&archive), B_OK);
		edit(archive);
		return archive;
	}

	VTPoints fSet;
};

bool SameBits(const VTPoints& a, const VTPoints& b)
{
	// Bytes are compared because a NaN is unequal to itself, while -0 equals 0 and would hide a
	// lost sign. A point takes 12 bytes of coordinates and 4 of colour. Empty sets stop at the
	// count, as their arrays are null and memcmp must not be given null pointers.
	return a.CountPoints() == b.CountPoints()
	       && (a.CountPoints() == 0
	           || (std::memcmp(a.Coords(), b.Coords(), 12 * a.CountPoints())
	                   == 0
	               && std::memcmp(a.Colors(), b.Colors(), 4 * a.CountPoints())
	                      == 0));
}

} // namespace

TEST(VTPointsArchive, FieldNamesAreFixed)
{
	// The names are spelled out because they are part of the stored form. With one renamed,
	// archives written before would lack a field the reader needs and come back as empty sets.
	EXPECT_STREQ(mn_npoints, "NumPoints");
	EXPECT_STREQ(mn_coords, "Coords");
	EXPECT_STREQ(mn_colors, "Colors");
}

TEST_F(VTPointsArchiveFixture, ArchiveWritesTheFieldsInOrder)
{
	BMessage archive;
	ASSERT_EQ(fSet.Archive(&archive, true), B_OK);

	const char* expectedNames[] = {"NumPoints", "Coords", "Colors", "class"};
	const type_code expectedTypes[]
	    = {B_INT32_TYPE, B_FLOAT_TYPE, B_RGB_COLOR_TYPE, B_STRING_TYPE};
	// Asking by index with B_ANY_TYPE makes the order of the fields part of the check. The count
	// of 1 shows that a whole array is stored as a single item, not one item per point.
	for (int32 i = 0; i < 4; i++) {
		const char* name = nullptr;
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(archive.GetInfo(B_ANY_TYPE, i, &name, &type, &count), B_OK);
		EXPECT_STREQ(name, expectedNames[i]);
		EXPECT_EQ(type, expectedTypes[i]);
		EXPECT_EQ(count, 1);
	}

	EXPECT_EQ(archive.GetInt32("NumPoints", -1), 3);
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(archive.FindData("Coords", B_FLOAT_TYPE, &data, &size), B_OK);
	// Three points of three 4-byte floats make 36 bytes; three colours of 4 bytes make the 12
	// below.
	EXPECT_EQ(size, 36);
	EXPECT_EQ(std::memcmp(data, fSet.Coords(), 36), 0);
	ASSERT_EQ(archive.FindData("Colors", B_RGB_COLOR_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 12);
	EXPECT_EQ(std::memcmp(data, fSet.Colors(), 12), 0);
	EXPECT_STREQ(archive.GetString("class"), "VTPoints");

	bool fixedSize = false;
	type_code type;
	ASSERT_EQ(archive.GetInfo("Coords", &type, &fixedSize), B_OK);
	EXPECT_TRUE(fixedSize);
}

TEST_F(VTPointsArchiveFixture, ArchiveIntoNothingFails)
{
	EXPECT_EQ(fSet.Archive(nullptr), B_BAD_VALUE);
}

TEST_F(VTPointsArchiveFixture, ReadingBackGivesTheSameBits)
{
	BMessage archive;
	ASSERT_EQ(fSet.Archive(&archive), B_OK);
	VTPoints copy(&archive);
	EXPECT_TRUE(SameBits(copy, fSet));

	// The same after a trip through the flattened form.
	std::vector<char> bytes(archive.FlattenedSize());
	ASSERT_EQ(archive.Flatten(bytes.data(), bytes.size()), B_OK);
	BMessage unflattened;
	ASSERT_EQ(unflattened.Unflatten(bytes.data(), bytes.size()), B_OK);
	VTPoints again(&unflattened);
	EXPECT_TRUE(SameBits(again, fSet));
}

TEST(VTPointsArchive, AnEmptySetArchivesZeroBytesAndReadsBackEmpty)
{
	VTPoints empty;
	BMessage archive;
	ASSERT_EQ(empty.Archive(&archive), B_OK);
	EXPECT_EQ(archive.GetInt32("NumPoints", -1), 0);
	const void* data = nullptr;
	// Starting at -1 proves that FindData itself set the size to 0. The empty fields have to
	// exist: a missing one counts as a damaged archive in the cases further down.
	ssize_t size = -1;
	ASSERT_EQ(archive.FindData("Coords", B_FLOAT_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);
	ASSERT_EQ(archive.FindData("Colors", B_RGB_COLOR_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 0);

	VTPoints read(&archive);
	EXPECT_EQ(read.CountPoints(), 0u);
	EXPECT_EQ(read.Coords(), nullptr);
	EXPECT_EQ(read.Colors(), nullptr);
}

TEST_F(VTPointsArchiveFixture, UnusableArchivesGiveAnEmptySet)
{
	// Nine floats are exactly the 36 bytes that three points need, so the case using them all
	// differs in type alone. Four colours are one more than three points need.
	const float nineFloats[9] = {};
	const rgb_color fourColors[4] = {};
	struct Case {
		const char* name;
		std::function<void(BMessage&)> edit;
	};
	// Each edit breaks one thing in a good archive of three points. A count of 4 would need 48
	// bytes of coordinates where 36 are stored, and -1 read as unsigned is 4294967295, so a reader
	// has to check the count against the sizes before it copies anything.
	const Case cases[] = {
	    {"no count", [](BMessage& m) { m.RemoveName("NumPoints"); }},
	    {"count of another type",
	        [](BMessage& m) {
		        // A message keeps one type per name, so the old field has to go before the name
		        // can be added with another type.
		        m.RemoveName("NumPoints");
		        m.AddInt64("NumPoints", 3);
	        }},
	    {"no coordinates", [](BMessage& m) { m.RemoveName("Coords"); }},
	    {"no colours", [](BMessage& m) { m.RemoveName("Colors"); }},
	    {"coordinates of another type",
	        [&](BMessage& m) {
		        m.RemoveName("Coords");
		        m.AddData("Coords", B_RAW_TYPE, nineFloats, 36);
	        }},
	    {"colours of another type",
	        [](BMessage& m) {
		        const void* data;
		        ssize_t size;
		        m.FindData("Colors", B_RGB_COLOR_TYPE, &data, &size);
		        // FindData gives a pointer into the message's own storage, which RemoveName
		        // releases. The bytes are copied out first and put back under the other type, so
		        // content and size stay right.
		        std::vector<char> copy(
		            (const char*)data, (const char*)data + size);
		        m.RemoveName("Colors");
		        m.AddData("Colors", B_RGB_32_BIT_TYPE, copy.data(), size);
	        }},
	    {"coordinates one point short",
	        [&](BMessage& m) {
		        m.RemoveName("Coords");
		        // 24 bytes hold two points, while the count still says three.
		        m.AddData("Coords", B_FLOAT_TYPE, nineFloats, 24);
	        }},
	    {"colours one point long",
	        [&](BMessage& m) {
		        m.RemoveName("Colors");
		        m.AddData("Colors", B_RGB_COLOR_TYPE, fourColors, 16);
	        }},
	    {"count larger than the data",
	        [](BMessage& m) { m.ReplaceInt32("NumPoints", 4); }},
	    {"count beyond the signed range",
	        [](BMessage& m) { m.ReplaceInt32("NumPoints", -1); }},
	};
	for (const Case& test : cases) {
		// A fresh archive for each case keeps one edit from carrying over into the next.
		BMessage archive = EditedArchive(test.edit);
		VTPoints read(&archive);
		EXPECT_EQ(read.CountPoints(), 0u) << test.name;
		EXPECT_EQ(read.Coords(), nullptr) << test.name;
	}

	// The cast picks the constructor that takes a message pointer.
	VTPoints fromNothing(static_cast<BMessage*>(nullptr));
	EXPECT_EQ(fromNothing.CountPoints(), 0u);
	BMessage blank;
	EXPECT_EQ(VTPoints(&blank).CountPoints(), 0u);
}

TEST_F(VTPointsArchiveFixture, InstantiateChecksTheClassName)
{
	BMessage archive;
	ASSERT_EQ(fSet.Archive(&archive), B_OK);
	// Instantiate returns the base type and leaves the object to the caller, so the unique_ptr
	// frees it; the cast then shows that it really is a VTPoints.
	std::unique_ptr<BArchivable> object(VTPoints::Instantiate(&archive));
	VTPoints* points = dynamic_cast<VTPoints*>(object.get());
	ASSERT_NE(points, nullptr);
	EXPECT_TRUE(SameBits(*points, fSet));

	// The points in this archive are untouched, so the null result can come from nothing but the
	// class name.
	BMessage other = EditedArchive([](BMessage& m) {
		m.RemoveName("class");
		m.AddString("class", "VTVector");
	});
	EXPECT_EQ(VTPoints::Instantiate(&other), nullptr);
	BMessage unnamed
	    = EditedArchive([](BMessage& m) { m.RemoveName("class"); });
	EXPECT_EQ(VTPoints::Instantiate(&unnamed), nullptr);
	EXPECT_EQ(VTPoints::Instantiate(nullptr), nullptr);
}

TEST_F(VTPointsArchiveFixture, ThePlatformFindsTheInstantiateFunction)
{
	// The class is exported, so the platform's lookup by class name reaches
	// VTPoints::Instantiate in the shared library.
	BMessage archive;
	ASSERT_EQ(fSet.Archive(&archive), B_OK);
	// Nothing in this call names VTPoints: the platform has the "class" string from the archive to
	// go by, and a class it cannot find gives null.
	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	VTPoints* points = dynamic_cast<VTPoints*>(object.get());
	ASSERT_NE(points, nullptr);
	EXPECT_TRUE(SameBits(*points, fSet));
}
