#include <VTPoints.h>
#include <VTVector.h>

#include "VTPointsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

typedef std::vector<TestPoint> Points;

const rgb_color s_red = {255, 0, 0, 7};
const rgb_color s_blue = {0, 0, 255, 9};
const float s_tolerance = 1e-6f;

// A set whose point k sits at x = k (or y = k): a morph at t = 0.5 then
// shows which points it paired in its coordinates.
VTPoints IndexedSet(unsigned int count, bool alongY)
{
	VTVector index = VTVector::GradientExc(0, count, count);
	VTVector zero = VTVector::Constant(0, count);
	return alongY ? VTPoints(zero, index, zero, zero, zero, zero)
	              : VTPoints(index, zero, zero, zero, zero, zero);
}

// The pairing rule stated directly: r = i mod 2m, then r or 2m - 1 - r.
unsigned int BounceIndex(unsigned int i, unsigned int m)
{
	unsigned int r = i % (2 * m);
	return r < m ? r : 2 * m - 1 - r;
}

// The indexes of a and of b that each output point of a 0.5 morph of two
// indexed sets blended.
void PairedIndexes(const VTPoints& morph, std::vector<unsigned int>* fromA,
    std::vector<unsigned int>* fromB)
{
	for (unsigned int i = 0; i < morph.CountPoints(); i++) {
		fromA->push_back(static_cast<unsigned int>(morph.Coords()[3 * i] * 2));
		fromB->push_back(
		    static_cast<unsigned int>(morph.Coords()[3 * i + 1] * 2));
	}
}

// The blend of one coordinate as the morph defines it: in double precision
// from the single-precision inputs, rounded once.
float Blended(float a, float b, float t)
{
	return static_cast<float>((1.0 - double(t)) * a + double(t) * b);
}

// The blend of one colour byte: truncated inside 0 ... 1, clamped outside.
uint8 BlendedByte(uint8 a, uint8 b, float t)
{
	double v = (1.0 - double(t)) * a + double(t) * b;
	if (t < 0 || t > 1)
		v = std::min(255.0, std::max(0.0, v));
	return static_cast<uint8>(v);
}

} // namespace

TEST(VTPointsMorph, EndFactorsCopyTheirSetExactly)
{
	VTPoints a = MakePoints({{1, 2, 3, s_red}, {4, 5, 6, s_blue}});
	VTPoints b = MakePoints({{0, 0, 9, s_blue}});
	VTPoints empty;
	EXPECT_EQ(PointsOf(VTPoints::Morphing(a, b, 0)), PointsOf(a));
	EXPECT_EQ(PointsOf(VTPoints::Morphing(a, empty, 0)), PointsOf(a));
	EXPECT_EQ(PointsOf(VTPoints::Morphing(a, b, -0.0f)), PointsOf(a));
	EXPECT_EQ(PointsOf(VTPoints::Morphing(a, b, 1)), PointsOf(b));
	EXPECT_EQ(VTPoints::Morphing(a, empty, 1).CountPoints(), 0u);
}

TEST(VTPointsMorph, AnEmptySideGivesACopyOfTheOther)
{
	VTPoints five = MakePoints({{1, 0, 0, s_red}, {2, 0, 0, s_red},
	    {3, 0, 0, s_blue}, {4, 0, 0, s_red}, {5, 0, 0, s_blue}});
	VTPoints empty;
	EXPECT_EQ(PointsOf(VTPoints::Morphing(empty, five, 0.3f)), PointsOf(five));
	EXPECT_EQ(PointsOf(VTPoints::Morphing(five, empty, 0.3f)), PointsOf(five));
	EXPECT_EQ(PointsOf(VTPoints::Morphing(empty, five, 2.5f)), PointsOf(five));
	EXPECT_EQ(VTPoints::Morphing(empty, empty, 0.3f).CountPoints(), 0u);
}

TEST(VTPointsMorph, TheSmallerSetBouncesAlongTheLargerOne)
{
	typedef std::vector<unsigned int> Indexes;
	struct Case {
		unsigned int countA;
		unsigned int countB;
		Indexes fromA;
		Indexes fromB;
	};
	const Case cases[] = {
	    {3, 8, {0, 1, 2, 2, 1, 0, 0, 1}, {0, 1, 2, 3, 4, 5, 6, 7}},
	    {8, 3, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 2, 1, 0, 0, 1}},
	    {1, 4, {0, 0, 0, 0}, {0, 1, 2, 3}},
	    {2, 7, {0, 1, 1, 0, 0, 1, 1}, {0, 1, 2, 3, 4, 5, 6}},
	    {4, 4, {0, 1, 2, 3}, {0, 1, 2, 3}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(
		    ::testing::Message() << test.countA << " with " << test.countB);
		VTPoints a = IndexedSet(test.countA, false);
		VTPoints b = IndexedSet(test.countB, true);
		VTPoints morph = VTPoints::Morphing(a, b, 0.5f);
		Indexes fromA, fromB;
		PairedIndexes(morph, &fromA, &fromB);
		EXPECT_EQ(fromA, test.fromA);
		EXPECT_EQ(fromB, test.fromB);
	}
}

TEST(VTPointsMorph, LongRunsFollowTheBounceRule)
{
	// Runs longer than any internal chunk, several turns, and an output that
	// ends in the middle of a backward run.
	const unsigned int m = 1301;
	const unsigned int n = 5000;
	VTPoints small = IndexedSet(m, false);
	VTPoints large = IndexedSet(n, true);
	VTPoints morph = VTPoints::Morphing(small, large, 0.5f);
	ASSERT_EQ(morph.CountPoints(), n);
	std::vector<unsigned int> fromSmall, fromLarge;
	PairedIndexes(morph, &fromSmall, &fromLarge);
	for (unsigned int i = 0; i < n; i++) {
		ASSERT_EQ(fromSmall[i], BounceIndex(i, m)) << "output point " << i;
		ASSERT_EQ(fromLarge[i], i) << "output point " << i;
	}
}

TEST(VTPointsMorph, LongSetsBlendPointByPointInDoublePrecision)
{
	// Odd counts, so that every loop of the blend also runs its tail.
	VTPoints a(VTVector::Random(-100, 100, 257), VTVector::Random(-1, 1, 257),
	    VTVector::Random(0, 1e6f, 257), VTVector::Random(0, 1, 257),
	    VTVector::Random(0, 1, 257), VTVector::Random(0, 1, 257));
	VTPoints b(VTVector::Random(-100, 100, 101), VTVector::Random(-1, 1, 101),
	    VTVector::Random(0, 1e6f, 101), VTVector::Random(0, 1, 101),
	    VTVector::Random(0, 1, 101), VTVector::Random(0, 1, 101));
	for (float t : {0.37f, 0.001f, 0.999f, -0.7f, 3.25f}) {
		SCOPED_TRACE(t);
		VTPoints morph = VTPoints::Morphing(a, b, t);
		ASSERT_EQ(morph.CountPoints(), 257u);
		for (unsigned int i = 0; i < 257; i++) {
			unsigned int j = BounceIndex(i, 101);
			for (int c = 0; c < 3; c++) {
				ASSERT_EQ(morph.Coords()[3 * i + c],
				    Blended(a.Coords()[3 * i + c], b.Coords()[3 * j + c], t))
				    << "point " << i << ", coordinate " << c;
			}
			const uint8* from = &a.Colors()[i].red;
			const uint8* to = &b.Colors()[j].red;
			const uint8* result = &morph.Colors()[i].red;
			for (int c = 0; c < 3; c++) {
				ASSERT_EQ(result[c], BlendedByte(from[c], to[c], t))
				    << "point " << i << ", component " << c;
			}
			ASSERT_EQ(result[3], 255) << "point " << i;
		}
	}
}

TEST(VTPointsMorph, LargeMorphsBuiltInRangesFollowTheSameRule)
{
	// Large enough to be built in ranges on several threads, whose edges
	// fall inside a backward run, on the start of a run and inside a
	// forward one.
	const unsigned int n = 4200007;
	const unsigned int m = 700001;
	VTPoints a(VTVector::Random(-100, 100, n), VTVector::Random(-1, 1, n),
	    VTVector::Random(0, 1e6f, n), VTVector::Random(0, 1, n),
	    VTVector::Random(0, 1, n), VTVector::Random(0, 1, n));
	VTPoints b(VTVector::Random(-100, 100, m), VTVector::Random(-1, 1, m),
	    VTVector::Random(0, 1e6f, m), VTVector::Random(0, 1, m),
	    VTVector::Random(0, 1, m), VTVector::Random(0, 1, m));
	for (float t : {0.37f, -0.7f}) {
		SCOPED_TRACE(t);
		VTPoints morph = VTPoints::Morphing(b, a, t);
		ASSERT_EQ(morph.CountPoints(), n);
		for (unsigned int i = 0; i < n; i++) {
			const unsigned int j = BounceIndex(i, m);
			for (int c = 0; c < 3; c++) {
				ASSERT_EQ(morph.Coords()[3 * i + c],
				    Blended(b.Coords()[3 * j + c], a.Coords()[3 * i + c], t))
				    << "point " << i << ", coordinate " << c;
			}
			const uint8* from = &b.Colors()[j].red;
			const uint8* to = &a.Colors()[i].red;
			const uint8* result = &morph.Colors()[i].red;
			for (int c = 0; c < 3; c++) {
				ASSERT_EQ(result[c], BlendedByte(from[c], to[c], t))
				    << "point " << i << ", component " << c;
			}
			ASSERT_EQ(result[3], 255) << "point " << i;
		}
	}
}

TEST(VTPointsMorph, AMorphIntoASetGivesWhatMorphingGivesInItsOwnMemory)
{
	VTPoints a(VTVector::Random(-100, 100, 257), VTVector::Random(-1, 1, 257),
	    VTVector::Random(0, 1e6f, 257), VTVector::Random(0, 1, 257),
	    VTVector::Random(0, 1, 257), VTVector::Random(0, 1, 257));
	VTPoints b(VTVector::Random(-100, 100, 101), VTVector::Random(-1, 1, 101),
	    VTVector::Random(0, 1e6f, 101), VTVector::Random(0, 1, 101),
	    VTVector::Random(0, 1, 101), VTVector::Random(0, 1, 101));
	VTPoints empty;
	const struct {
		const char* what;
		VTPoints* from;
		VTPoints* to;
		float t;
		unsigned int before; // points the target holds first
		bool sameMemory;
	} cases[] = {
	    {"a blend into a set of its size", &a, &b, 0.37f, 257, true},
	    {"the other way round", &b, &a, 0.9f, 257, true},
	    {"a factor beyond the ends", &a, &b, -0.7f, 257, true},
	    {"a blend into a set of another size", &a, &b, 0.1f, 100, false},
	    {"an end", &a, &b, 1.0f, 257, false},
	    {"not a number", &a, &b, std::nanf(""), 257, false},
	    {"an empty side", &empty, &b, 0.5f, 101, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		VTPoints target(VTPoints::Segment(0, 0, 0, 1, 1, 1, c.before));
		const float* memory = target.Coords();
		EXPECT_EQ(&target.SetToMorph(*c.from, *c.to, c.t), &target);
		EXPECT_EQ(PointsOf(target),
		    PointsOf(VTPoints::Morphing(*c.from, *c.to, c.t)));
		if (c.sameMemory) {
			EXPECT_EQ(target.Coords(), memory);
		}
	}
	// A set morphed with another into itself reads what it was.
	VTPoints same(a);
	same.SetToMorph(same, b, 0.37f);
	EXPECT_EQ(PointsOf(same), PointsOf(VTPoints::Morphing(a, b, 0.37f)));
}

TEST(VTPointsMorph, ColoursBlendAndClampOutsideTheRange)
{
	struct Case {
		float t;
		float x;
		rgb_color color;
	};
	// x runs from 0 in a to 2 in b; red (255, 0, 0) in a, blue in b.
	const Case cases[] = {
	    {0.5f, 1, {127, 0, 127, 255}},
	    {0.25f, 0.5f, {191, 0, 63, 255}},
	    {1.5f, 3, {0, 0, 255, 255}},
	    {-0.5f, -1, {255, 0, 0, 255}},
	    {-2.0f, -4, {255, 0, 0, 255}},
	    {1.1f, 2.2f, {0, 0, 255, 255}},
	};
	VTPoints a = MakePoints({{0, 0, 0, s_red}});
	VTPoints b = MakePoints({{2, 0, 0, s_blue}});
	for (const Case& test : cases) {
		SCOPED_TRACE(test.t);
		VTPoints morph = VTPoints::Morphing(a, b, test.t);
		ASSERT_EQ(morph.CountPoints(), 1u);
		EXPECT_NEAR(morph.Coords()[0], test.x, s_tolerance);
		// Blended points get an opaque alpha, whatever the inputs held.
		EXPECT_EQ(morph.Colors()[0], test.color);
	}
}

TEST(VTPointsMorph, ExtrapolatedColoursTruncateInsideTheByteRange)
{
	// The float 1.2 is 1.2000000477, so in double precision 100 and 200 give
	// -0.2000000477 x 100 + 1.2000000477 x 200 = 220.0000048, and 200 and 100
	// give 79.9999952: both inside 0 ... 255, so only truncated.
	VTPoints a = MakePoints({{0, 0, 0, {100, 200, 0, 0}}});
	VTPoints b = MakePoints({{0, 0, 0, {200, 100, 0, 0}}});
	VTPoints morph = VTPoints::Morphing(a, b, 1.2f);
	EXPECT_EQ(morph.Colors()[0], (rgb_color{220, 79, 0, 255}));
}

TEST(VTPointsMorph, EqualColoursStayWithinTheRange)
{
	const rgb_color grey = {201, 77, 13, 0};
	VTPoints a = MakePoints({{0, 0, 0, grey}, {1, 1, 1, grey}});
	VTPoints b
	    = MakePoints({{5, 5, 5, grey}, {6, 6, 6, grey}, {7, 7, 7, grey}});
	for (float t : {0.1f, 0.25f, 0.37f, 0.5f, 0.9f}) {
		VTPoints morph = VTPoints::Morphing(a, b, t);
		for (unsigned int i = 0; i < morph.CountPoints(); i++) {
			EXPECT_EQ(morph.Colors()[i], (rgb_color{201, 77, 13, 255}))
			    << "t " << t << ", point " << i;
		}
	}
}

TEST(VTPointsMorph, AFactorThatIsNotANumberGivesTheFirstSet)
{
	VTPoints a = MakePoints({{1, 2, 3, s_red}});
	VTPoints b = MakePoints({{4, 5, 6, s_blue}, {7, 8, 9, s_blue}});
	EXPECT_EQ(PointsOf(VTPoints::Morphing(a, b, NAN)), PointsOf(a));
}

TEST(VTPointsMorph, FarFactorsStayInsideTheColourRange)
{
	VTPoints a = MakePoints({{0, 0, 0, {0, 100, 255, 0}}});
	VTPoints b = MakePoints({{1, 0, 0, {0, 200, 0, 0}}});
	EXPECT_EQ(VTPoints::Morphing(a, b, 1e30f).Colors()[0],
	    (rgb_color{0, 255, 0, 255}));
	EXPECT_EQ(VTPoints::Morphing(a, b, -1e30f).Colors()[0],
	    (rgb_color{0, 0, 255, 255}));

	// An infinite factor makes every byte -inf x a + inf x b or a product of
	// infinity and 0: not a number, which gives the byte 0.
	for (float t : {INFINITY, -INFINITY}) {
		VTPoints morph = VTPoints::Morphing(a, b, t);
		ASSERT_EQ(morph.CountPoints(), 1u);
		EXPECT_EQ(morph.Colors()[0], (rgb_color{0, 0, 0, 255})) << t;
	}
}

TEST(VTPointsMorph, ASetMayBeMorphedWithItself)
{
	VTPoints a = MakePoints({{1, 2, 3, s_red}, {4, 5, 6, s_blue}});
	VTPoints morph = VTPoints::Morphing(a, a, 0.5f);
	EXPECT_EQ(PointsOf(morph),
	    (Points{{1, 2, 3, {255, 0, 0, 255}}, {4, 5, 6, {0, 0, 255, 255}}}));
}

TEST(VTPointsMorph, SegmentSpacesWhitePointsEvenly)
{
	const rgb_color white = {255, 255, 255, 255};
	EXPECT_EQ(PointsOf(VTPoints::Segment(0, 0, 0, 3, 0, 0, 4)),
	    (Points{{0, 0, 0, white}, {1, 0, 0, white}, {2, 0, 0, white},
	        {3, 0, 0, white}}));
	EXPECT_EQ(PointsOf(VTPoints::Segment(1, -2, 4, 3, 2, 0, 3)),
	    (Points{{1, -2, 4, white}, {2, 0, 2, white}, {3, 2, 0, white}}));
	// One point is the first end.
	EXPECT_EQ(PointsOf(VTPoints::Segment(1, 2, 3, 4, 5, 6, 1)),
	    (Points{{1, 2, 3, white}}));
	EXPECT_EQ(VTPoints::Segment(1, 2, 3, 4, 5, 6, 0).CountPoints(), 0u);
}

TEST(VTPointsMorph, CircleRunsCounterClockwiseFromTheXAxis)
{
	VTPoints circle = VTPoints::Circle(4);
	ASSERT_EQ(circle.CountPoints(), 4u);
	const float expected[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
	for (unsigned int i = 0; i < 4; i++) {
		EXPECT_NEAR(circle.Coords()[3 * i], expected[i][0], s_tolerance) << i;
		EXPECT_NEAR(circle.Coords()[3 * i + 1], expected[i][1], s_tolerance)
		    << i;
		EXPECT_EQ(circle.Coords()[3 * i + 2], 0) << i;
		EXPECT_EQ(circle.Colors()[i], (rgb_color{255, 255, 255, 255})) << i;
	}
	EXPECT_EQ(PointsOf(VTPoints::Circle(1)),
	    (Points{{1, 0, 0, {255, 255, 255, 255}}}));
	EXPECT_EQ(VTPoints::Circle(0).CountPoints(), 0u);
}

namespace {

// A set of 2 x 65536 - 3 points and one of 65536 whose bounce pairs every
// colour byte with every other in each channel: point k of the smaller
// set, and each point of the larger set paired with it, carries the bytes
// (k / 256, k % 256, k / 256) and (k % 256, k / 256, (k + 85) % 256).
// The larger set's second run is backward and ends off a multiple of
// eight points.
struct EveryBytePair {
	static const unsigned int s_small = 65536;
	static const unsigned int s_large = 2 * s_small - 3;

	EveryBytePair()
	    : large(MakeSet(s_large, 1, true)), small(MakeSet(s_small, 2, false))
	{
	}

	static VTPoints MakeSet(unsigned int count, float scale, bool first)
	{
		VTVector x = VTVector::Random(-scale, scale, count);
		VTVector y = VTVector::Random(-100, 100, count);
		VTVector z = VTVector::Random(0, 1e5f, count);
		std::vector<float> coords;
		std::vector<rgb_color> colors;
		for (unsigned int i = 0; i < count; i++) {
			coords.insert(coords.end(), {x[i], y[i], z[i]});
			unsigned int k = BounceIndex(i, s_small);
			uint8 high = uint8(k / 256);
			uint8 low = uint8(k % 256);
			colors.push_back(first ? rgb_color{high, low, high, 3}
			                       : rgb_color{low, high, uint8(k + 85), 5});
		}
		return VTPoints(count, coords.data(), colors.data());
	}

	VTPoints large;
	VTPoints small;
};

// How many values of the morph of a with b differ from the formula applied
// point by point to a's point i and b's point at its bounce index.
unsigned int CountDifferences(const VTPoints& a, const VTPoints& b, float t)
{
	const VTPoints morph = VTPoints::Morphing(
	    const_cast<VTPoints&>(a), const_cast<VTPoints&>(b), t);
	const unsigned int n = std::max(a.CountPoints(), b.CountPoints());
	if (morph.CountPoints() != n)
		return n;
	unsigned int differences = 0;
	for (unsigned int i = 0; i < n; i++) {
		unsigned int ia = BounceIndex(i, a.CountPoints());
		unsigned int ib = BounceIndex(i, b.CountPoints());
		for (int c = 0; c < 3; c++) {
			differences += morph.Coords()[3 * i + c]
			               != Blended(a.Coords()[3 * ia + c],
			                   b.Coords()[3 * ib + c], t);
		}
		const uint8* from = &a.Colors()[ia].red;
		const uint8* to = &b.Colors()[ib].red;
		const uint8* result = &morph.Colors()[i].red;
		for (int c = 0; c < 3; c++)
			differences += result[c] != BlendedByte(from[c], to[c], t);
		differences += result[3] != 255;
	}
	return differences;
}

} // namespace

TEST(VTPointsMorph, EveryBytePairBlendsAsInDoublePrecision)
{
	// Factors whose weights are whole multiples of 2^-24 (0.37, 0.3, 0.5,
	// 0.999), of 2^-35 at most (0.1, 0.001, 0.00025, the last at 2^-35
	// itself) and of nothing as small (0.0001, 1e-7), inside and outside
	// 0 ... 1, with either set as the larger one.
	const EveryBytePair sets;
	for (float t : {0.37f, 0.3f, 0.5f, 0.999f, 0.1f, 0.001f, 0.00025f,
	         0.0001f, 1e-7f, -0.3f, 1.7f}) {
		SCOPED_TRACE(t);
		EXPECT_EQ(CountDifferences(sets.large, sets.small, t), 0u);
		EXPECT_EQ(CountDifferences(sets.small, sets.large, t), 0u);
	}
}

TEST(VTPointsMorph, InfiniteFactorsMakeEveryColourOfALongSetBlack)
{
	// Long enough for the blend's wide steps, odd for its tail.
	VTPoints a(VTVector::Random(-1, 1, 21), VTVector::Random(-1, 1, 21),
	    VTVector::Random(-1, 1, 21), VTVector::Random(0, 1, 21),
	    VTVector::Random(0, 1, 21), VTVector::Random(0, 1, 21));
	VTPoints b(VTVector::Random(-1, 1, 13), VTVector::Random(-1, 1, 13),
	    VTVector::Random(-1, 1, 13), VTVector::Random(0, 1, 13),
	    VTVector::Random(0, 1, 13), VTVector::Random(0, 1, 13));
	for (float t : {INFINITY, -INFINITY}) {
		VTPoints morph = VTPoints::Morphing(a, b, t);
		ASSERT_EQ(morph.CountPoints(), 21u);
		for (unsigned int i = 0; i < 21; i++) {
			EXPECT_EQ(morph.Colors()[i], (rgb_color{0, 0, 0, 255}))
			    << "t " << t << ", point " << i;
		}
	}
}
