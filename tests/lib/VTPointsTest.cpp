/*
 * Exercises a point set through its whole life: construction, replacement, appending, joining,
 * transforming, projecting and recolouring. The tests build a set from literal points, run an
 * operation, and read coordinates and colours back through the support helpers, so one comparison
 * covers positions and all four colour bytes. Refused calls are followed by a check that the old
 * contents survived. Larger sets are compared with the arithmetic written out per point, or with
 * the same work done on the whole set at once.
 */
#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTVector.h>

#include "VTPointsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef std::vector<TestPoint> Points;

// The alpha bytes differ from each other and from 255, so a comparison shows whether an operation
// kept a point's alpha, copied it from elsewhere or made it opaque.
const rgb_color s_red = {255, 0, 0, 10};
const rgb_color s_green = {0, 255, 0, 20};
const rgb_color s_blue = {0, 0, 255, 30};
const rgb_color s_black = {0, 0, 0, 40};
const rgb_color s_white = {255, 255, 255, 50};

// Two points with distinct colours and alpha bytes, the usual subject.
class VTPointsFixture : public ::testing::Test {
protected:
	// GoogleTest constructs a fresh fixture for each test, so tests may change fSet freely without
	// affecting one another.
	VTPointsFixture()
	    : fSet(MakePoints({{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}))
	{
	}

	VTPoints fSet;
};

// The bytes that the colour conversion makes of a single float, read back
// through the one-colour SetColor.
uint8 ConvertedByte(float value)
{
	// Green and blue get 0 and only red carries the value, so the red byte alone shows the
	// conversion.
	VTPoints set = MakePoints({{0, 0, 0, s_black}});
	set.SetColor(value, 0, 0);
	return set.Colors()[0].red;
}

} // namespace

TEST_F(VTPointsFixture, ConstructionCopiesCoordinatesAndWholeColours)
{
	EXPECT_EQ(fSet.CountPoints(), 2u);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));

	VTPoints copy(fSet);
	// Equal contents are not enough here: the arrays must also lie at different addresses, or
	// changing one set would change the other.
	EXPECT_NE(copy.Coords(), fSet.Coords());
	EXPECT_NE(copy.Colors(), fSet.Colors());
	EXPECT_EQ(PointsOf(copy), PointsOf(fSet));
}

TEST_F(VTPointsFixture, SetToReplacesAndEmpties)
{
	VTPoints other = MakePoints({{7, 8, 9, s_blue}});
	EXPECT_EQ(&fSet.SetTo(other), &fSet);
	EXPECT_EQ(PointsOf(fSet), (Points{{7, 8, 9, s_blue}}));

	// A count of 0 makes the null arrays valid, and the set drops its points; with a count above 0
	// the same nulls are refused.
	fSet.SetTo(0, nullptr, nullptr);
	EXPECT_EQ(fSet.CountPoints(), 0u);
	EXPECT_EQ(fSet.Coords(), nullptr);
	EXPECT_EQ(fSet.Colors(), nullptr);

	VTPoints empty;
	EXPECT_EQ(empty.CountPoints(), 0u);
	EXPECT_EQ(empty.Coords(), nullptr);
	EXPECT_EQ(empty.Colors(), nullptr);
}

TEST_F(VTPointsFixture, SetToWithACountButNoArraysChangesNothing)
{
	fSet.SetTo(3, nullptr, nullptr);
	float coords[3] = {0, 0, 0};
	// Coordinates without colours are refused as a whole, so not even the coordinates are taken
	// over.
	fSet.SetTo(1, coords, nullptr);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));
}

TEST_F(VTPointsFixture, SetToItselfKeepsThePoints)
{
	// Source and target share their arrays here, so releasing the old ones before copying would
	// lose the points.
	fSet.SetTo(fSet);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));
}

TEST(VTPoints, SixVectorsBuildPointsWithConvertedColours)
{
	// Each vector holds one component for all points, so the first point takes the first value of
	// each: position (1, 3, 5) and colour (1, 0.5, 0). The 0.5 becomes 127.5 and truncates to 127.
	VTPoints set(MakeVector({1, 2}), MakeVector({3, 4}), MakeVector({5, 6}),
	    MakeVector({1, 0}), MakeVector({0.5f, 1}), MakeVector({0, 0.5f}));
	// Colours made from numbers get an opaque alpha.
	EXPECT_EQ(PointsOf(set),
	    (Points{{1, 3, 5, {255, 127, 0, 255}}, {2, 4, 6, {0, 255, 127, 255}}}));
}

TEST_F(VTPointsFixture, SixVectorsOfDifferentCountsChangeNothing)
{
	VTVector three = MakeVector({1, 2, 3});
	VTVector two = MakeVector({1, 2});
	// Only the last vector is short, so the check has to reach all six counts; a constructor that
	// refuses its input leaves an empty set.
	VTPoints built(three, three, three, three, three, two);
	EXPECT_EQ(built.CountPoints(), 0u);
	EXPECT_EQ(built.Coords(), nullptr);

	fSet.SetTo(three, three, three, three, three, two);
	fSet.Add(three, three, two, three, three, three);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));
}

TEST(VTPoints, ColourConversionTruncatesAndKeepsTheLowByte)
{
	struct Case {
		float value;
		int expected;
	};
	// Values are multiplied by 255, truncated toward zero and reduced to the low byte. So 1.5
	// gives 382.5, then 382, then 382 - 256 = 126; -1 gives -255, then -255 + 256 = 1; 0.999 gives
	// 254.745, then 254.
	const Case cases[] = {
	    {1.0f, 255},
	    {0.5f, 127},
	    {0.0f, 0},
	    {1.5f, 126},
	    {-0.5f, 129},
	    {2.0f, 254},
	    {-1.0f, 1},
	    {0.999f, 254},
	    // Beyond 2^63 every float is a multiple of 256: the low byte is 0.
	    {1e30f, 0},
	    {-1e30f, 0},
	    // Without a number there are no bits to keep.
	    {NAN, 0},
	    {INFINITY, 0},
	};
	for (const Case& test : cases)
		EXPECT_EQ(ConvertedByte(test.value), test.expected) << test.value;
}

TEST_F(VTPointsFixture, AddAppendsAfterTheExistingPoints)
{
	EXPECT_EQ(&fSet.Add(MakeVector({9}), MakeVector({8}), MakeVector({7}),
	              MakeVector({0}), MakeVector({1}), MakeVector({0})),
	    &fSet);
	EXPECT_EQ(PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green},
	                              {9, 8, 7, {0, 255, 0, 255}}}));

	// Points added from another set bring their own alpha, 30 here, whereas the point built from
	// vectors above got 255.
	fSet.Add(MakePoints({{0, 0, 1, s_blue}}));
	EXPECT_EQ(fSet.CountPoints(), 4u);
	EXPECT_EQ(PointsOf(fSet)[3], (TestPoint{0, 0, 1, s_blue}));

	fSet.Add(VTPoints());
	EXPECT_EQ(fSet.CountPoints(), 4u);
}

TEST_F(VTPointsFixture, AddOfItselfDoublesTheSet)
{
	// The source grows while it is being read, so its count and points have to be taken as they
	// were before the call; otherwise the copy could run on or read released arrays.
	fSet.Add(fSet);
	EXPECT_EQ(PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green},
	                              {1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));
}

TEST_F(VTPointsFixture, JoinKeepsOrderAndOperands)
{
	VTPoints three = MakePoints(
	    {{10, 0, 0, s_blue}, {11, 0, 0, s_black}, {12, 0, 0, s_white}});
	VTPoints joined = fSet & three;
	EXPECT_EQ(PointsOf(joined),
	    (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}, {10, 0, 0, s_blue},
	        {11, 0, 0, s_black}, {12, 0, 0, s_white}}));
	// The join builds a new set, so both operands must still have their own counts.
	EXPECT_EQ(fSet.CountPoints(), 2u);
	EXPECT_EQ(three.CountPoints(), 3u);
	EXPECT_EQ((VTPoints() & VTPoints()).CountPoints(), 0u);
}

TEST_F(VTPointsFixture, TransformMovesPointsAndKeepsColours)
{
	EXPECT_EQ(&fSet.Transform(VTMatrix::Translate(1, 0, 0)), &fSet);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{2, 2, 3, s_red}, {-3, 5, 0.5f, s_green}}));
}

TEST_F(VTPointsFixture, TransformComputesFromTheOldCoordinates)
{
	// This matrix swaps x and y; an in-place update that read the new x
	// while computing y would give y' = y.
	VTMatrix swap(0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0);
	// The first nine arguments are the 3 x 3 part, the last three the translation. With x' = x e0
	// + y e3 + z e6 and y' = x e1 + y e4 + z e7, only e1, e3 and e8 are 1, so (-4, 5) becomes (5,
	// -4).
	fSet.Transform(swap);
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{2, 1, 3, s_red}, {5, -4, 0.5f, s_green}}));
}

TEST(VTPoints, TransformAddsTheTranslationFirst)
{
	// x' = ((1e8 + 1 x -1e8) + 1 x 1) + 0 = 1 in single precision; with the
	// translation added last the 1 would be lost in -1e8 + 1.
	VTPoints set = MakePoints({{1, 1, 0, s_red}});
	// Single-precision numbers near 1e8 are 8 apart, so -1e8 + 1 rounds back to -1e8 and a late
	// translation would give 0 instead of 1.
	VTMatrix matrix(-1e8f, 0, 0, 1, 1, 0, 0, 0, 1, 1e8f, 0, 0);
	set.Transform(matrix);
	EXPECT_EQ(set.Coords()[0], 1.0f);
	EXPECT_EQ(set.Coords()[1], 1.0f);
}

TEST(VTPoints, TransformMatchesThePointRuleOnALargeSet)
{
	// Enough points to run the vectorised loop and its remainder.
	const unsigned int count = 1003;
	// The gradient excludes its end, so the values are 0, 1, ... 1002, and index / count stays
	// below 1, where colour bytes do not wrap.
	VTVector index = VTVector::GradientExc(0, count, count);
	VTPoints set(index * 0.37f, index * -1.3f, index + 0.25f, index / count,
	    index / count, index / count);
	VTMatrix m = VTMatrix::RotateY(0.4f) * VTMatrix::RotateX(1.1f)
	             * VTMatrix::Scale(75) * VTMatrix::Translate(3, -2, 1);
	VTPoints moved = set * m;
	const float* e = m.Elements();
	for (unsigned int i = 0; i < count; i++) {
		const float* p = set.Coords() + 3 * i;
		const float* q = moved.Coords() + 3 * i;
		// The comparison is exact, so the terms must be added in the order the transform uses:
		// translation, then x, y and z. Another order can round differently and fail.
		ASSERT_EQ(q[0], e[9] + p[0] * e[0] + p[1] * e[3] + p[2] * e[6]) << i;
		ASSERT_EQ(q[1], e[10] + p[0] * e[1] + p[1] * e[4] + p[2] * e[7]) << i;
		ASSERT_EQ(q[2], e[11] + p[0] * e[2] + p[1] * e[5] + p[2] * e[8]) << i;
	}
	// Repeating the product also shows that the first one left the operand unchanged.
	EXPECT_EQ(PointsOf(set * m), PointsOf(moved));
	EXPECT_EQ(moved.Colors()[7], set.Colors()[7]);
}

TEST(VTPoints, PartsTurnAndProjectAsTheWholeSetDoes)
{
	const unsigned int count = 1003;
	VTVector index = VTVector::GradientExc(0, count, count);
	VTPoints set(index * 0.37f, index * -1.3f, index - 500.0f, index / count,
	    index / count, index / count);
	VTMatrix m = VTMatrix::RotateY(0.4f) * VTMatrix::RotateX(1.1f)
	             * VTMatrix::Scale(0.75f) * VTMatrix::Translate(3, -2, 1);
	VTPoints whole(set);
	whole.Transform(m);
	std::vector<BPoint> expected(count);
	whole.Project(-1000, expected.data());

	// Odd parts, in no particular order, into a set of other coordinates.
	VTPoints parts(whole * VTMatrix::Scale(3));
	std::vector<BPoint> positions(count);
	// Each pair is a first index and a count. Together they cover 0 to 1002, with point 499 done
	// twice: harmless, because the coordinates are read from the separate source set. An empty
	// part is accepted even at 1003, just past the last point.
	const unsigned int cuts[][2]
	    = {{500, 503}, {0, 1}, {1, 499}, {499, 1}, {1003, 0}, {0, 0}};
	for (const auto& cut : cuts) {
		// A part has to be transformed before it is projected, since the projection reads the
		// coordinates just written. Positions are stored at the point's own index, yet the start
		// of the whole array is returned.
		EXPECT_TRUE(parts.TransformPart(set, m, cut[0], cut[1]));
		EXPECT_EQ(parts.ProjectPart(-1000, positions.data(), cut[0], cut[1]),
		    positions.data());
	}
	EXPECT_EQ(PointsOf(parts), PointsOf(whole));
	for (unsigned int i = 0; i < count; i++) {
		ASSERT_EQ(positions[i].x, expected[i].x) << i;
		ASSERT_EQ(positions[i].y, expected[i].y) << i;
	}

	// Parts that do not fit, and sets of other sizes, change nothing.
	const Points before = PointsOf(parts);
	BPoint sentinel(7, 7);
	// 1000 + 4 runs past 1003 points, and a start of 1004 is out of range even for an empty part.
	EXPECT_FALSE(parts.TransformPart(set, VTMatrix::Scale(2), 1000, 4));
	EXPECT_FALSE(parts.TransformPart(set, VTMatrix::Scale(2), 1004, 0));
	EXPECT_FALSE(parts.TransformPart(
	    MakePoints({{1, 1, 1, s_red}}), VTMatrix::Scale(2), 0, 1));
	EXPECT_EQ(PointsOf(parts), before);
	EXPECT_EQ(parts.ProjectPart(-1000, &sentinel, 1003, 1), nullptr);
	EXPECT_EQ(parts.ProjectPart(-1000, nullptr, 0, 1), nullptr);
	EXPECT_EQ(sentinel, BPoint(7, 7));
}

TEST(VTPoints, TransformOfAnEmptySetStaysEmpty)
{
	VTPoints empty;
	empty.Transform(VTMatrix::Scale(2));
	EXPECT_EQ(empty.CountPoints(), 0u);
	EXPECT_EQ(empty.Coords(), nullptr);
}

TEST(VTPoints, ProjectDividesByTheDistanceToTheEye)
{
	VTPoints set = MakePoints(
	    {{10, 20, 500, s_red}, {10, 20, 0, s_red}, {-6, 3, -500, s_red}});
	// Each point is scaled by f = d / (d + z) with d = -1000. For z = 500 that is -1000 / -500 =
	// 2, so (10, 20) lands on (20, 40); at z = 0 the factor is 1.
	BPoint positions[3];
	EXPECT_EQ(set.Project(-1000, positions), positions);
	EXPECT_EQ(positions[0], BPoint(20, 40));
	EXPECT_EQ(positions[1], BPoint(10, 20));
	// f = -1000 / -1500 = 2/3.
	EXPECT_FLOAT_EQ(positions[2].x, -4);
	EXPECT_FLOAT_EQ(positions[2].y, 2);
}

TEST(VTPoints, ProjectOfAnEmptySetWritesNothing)
{
	BPoint sentinel(7, 7);
	// The null result tells the caller that nothing was projected, and the sentinel shows that the
	// buffer was left alone.
	EXPECT_EQ(VTPoints().Project(-1000, &sentinel), nullptr);
	EXPECT_EQ(sentinel, BPoint(7, 7));
}

TEST_F(VTPointsFixture, SetCoordinatesNeedsOneValuePerPoint)
{
	EXPECT_FALSE(fSet.SetCoordinates(
	    MakeVector({0, 0}), MakeVector({0, 0}), MakeVector({0})));
	EXPECT_FALSE(fSet.SetCoordinates(MakePoints({{0, 0, 0, s_blue}})));
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_red}, {-4, 5, 0.5f, s_green}}));

	EXPECT_TRUE(fSet.SetCoordinates(
	    MakeVector({7, 8}), MakeVector({9, 10}), MakeVector({11, 12})));
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{7, 9, 11, s_red}, {8, 10, 12, s_green}}));

	// Only the coordinates are taken from the other set; its blue is ignored and the points stay
	// red and green.
	EXPECT_TRUE(fSet.SetCoordinates(
	    MakePoints({{0, 1, 2, s_blue}, {3, 4, 5, s_blue}})));
	EXPECT_EQ(PointsOf(fSet), (Points{{0, 1, 2, s_red}, {3, 4, 5, s_green}}));
}

TEST_F(VTPointsFixture, SetColorGivesEveryPointOneColour)
{
	// A whole colour replaces alpha too, which is why the converted colours below are expected
	// with the 30 of s_blue.
	EXPECT_TRUE(fSet.SetColor(s_blue));
	EXPECT_EQ(fSet.Colors()[0], s_blue);
	EXPECT_EQ(fSet.Colors()[1], s_blue);

	// Converted bytes leave each point's alpha alone.
	EXPECT_TRUE(fSet.SetColor(1.0f, 0.5f, 0.0f));
	EXPECT_EQ(fSet.Colors()[0], (rgb_color{255, 127, 0, 30}));
	EXPECT_EQ(fSet.Colors()[1], (rgb_color{255, 127, 0, 30}));
}

TEST_F(VTPointsFixture, SetColorFromVectorsNeedsOneValuePerPoint)
{
	EXPECT_FALSE(
	    fSet.SetColor(MakeVector({1}), MakeVector({1, 1}), MakeVector({1, 1})));
	EXPECT_EQ(fSet.Colors()[0], s_red);

	// These values follow the same low-byte rule as single floats: 1.5 gives 126 and -0.5 gives
	// 129, while alphas 10 and 20 stay.
	EXPECT_TRUE(fSet.SetColor(
	    MakeVector({0, 1}), MakeVector({0.5f, 0}), MakeVector({1.5f, -0.5f})));
	EXPECT_EQ(fSet.Colors()[0], (rgb_color{0, 127, 126, 10}));
	EXPECT_EQ(fSet.Colors()[1], (rgb_color{255, 0, 129, 20}));
}

TEST_F(VTPointsFixture, SetColorFromASetCopiesWholeColours)
{
	EXPECT_FALSE(fSet.SetColor(MakePoints({{0, 0, 0, s_blue}})));
	EXPECT_EQ(fSet.Colors()[0], s_red);

	// Here alpha is copied along with the colour, and the source's coordinates are ignored.
	EXPECT_TRUE(
	    fSet.SetColor(MakePoints({{0, 0, 0, s_blue}, {9, 9, 9, s_white}})));
	EXPECT_EQ(
	    PointsOf(fSet), (Points{{1, 2, 3, s_blue}, {-4, 5, 0.5f, s_white}}));
}

TEST(VTPoints, GradientsRunFromTheFirstToTheLastColour)
{
	VTPoints bytes
	    = MakePoints({{0, 0, 0, s_red}, {0, 0, 0, s_green}, {0, 0, 0, s_blue}});
	VTPoints floats(bytes);
	// Both forms must agree: the middle point has weight 0.5, so 127.5 truncates to 127. The
	// alphas 40 and 50 of the end colours are not used.
	EXPECT_TRUE(bytes.SetColor(s_black, s_white));
	EXPECT_TRUE(floats.SetColor(0, 0, 0, 1, 1, 1));
	// Alpha bytes stay those of the points.
	const Points expected = {{0, 0, 0, {0, 0, 0, 10}},
	    {0, 0, 0, {127, 127, 127, 20}}, {0, 0, 0, {255, 255, 255, 30}}};
	EXPECT_EQ(PointsOf(bytes), expected);
	EXPECT_EQ(PointsOf(floats), expected);
}

TEST(VTPoints, GradientsTruncateEachComponent)
{
	// Over five points the weights are quarters: red 200 to 0 gives 200,
	// 150, 100, 50, 0; green 0 to 255 gives 0, 63.75, 127.5, 191.25, 255.
	VTPoints set = MakePoints({{0, 0, 0, s_red}, {0, 0, 0, s_red},
	    {0, 0, 0, s_red}, {0, 0, 0, s_red}, {0, 0, 0, s_red}});
	// Blue has equal ends, so a blend that fell slightly below 9 would truncate to 8 and show up
	// here.
	set.SetColor(rgb_color{200, 0, 9, 0}, rgb_color{0, 255, 9, 0});
	const int red[] = {200, 150, 100, 50, 0};
	const int green[] = {0, 63, 127, 191, 255};
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(set.Colors()[i].red, red[i]) << i;
		EXPECT_EQ(set.Colors()[i].green, green[i]) << i;
		EXPECT_EQ(set.Colors()[i].blue, 9) << i;
	}
}

TEST(VTPoints, FloatGradientKeepsTheLowByteWithoutClamping)
{
	VTPoints set = MakePoints({{0, 0, 0, s_black}, {0, 0, 0, s_black}});
	// Last red 2.0 gives 510, whose low byte is 254; first blue -0.5 gives
	// -127.5, truncated to -127, low byte 129.
	EXPECT_TRUE(set.SetColor(0, 0, -0.5f, 2.0f, 1.0f, 0));
	EXPECT_EQ(set.Colors()[0], (rgb_color{0, 0, 129, 40}));
	EXPECT_EQ(set.Colors()[1], (rgb_color{254, 255, 0, 40}));
}

TEST(VTPoints, GradientOverOnePointGivesTheFirstColour)
{
	VTPoints set = MakePoints({{0, 0, 0, s_black}});
	// With one point there is no step between ends, and a weight of i / (count - 1) would divide
	// by zero; the first colour is expected instead.
	set.SetColor(s_red, s_blue);
	EXPECT_EQ(set.Colors()[0], (rgb_color{255, 0, 0, 40}));
	set.SetColor(0, 0.5f, 1, 1, 1, 0);
	EXPECT_EQ(set.Colors()[0], (rgb_color{0, 127, 255, 40}));

	VTPoints empty;
	// An empty set has nothing to colour, and that counts as success.
	EXPECT_TRUE(empty.SetColor(s_red, s_blue));
	EXPECT_TRUE(empty.SetColor(0, 0, 0, 1, 1, 1));
}
