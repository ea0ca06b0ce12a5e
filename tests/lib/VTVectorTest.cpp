/*
 * Exercises a growable float vector through its public interface: copying, appending, repeating,
 * arithmetic, gathering by index, and the static functions that generate sequences. Inputs are
 * mostly built from literals with Make(), and results are read back with Values(), so that one
 * exact comparison covers both the count and the elements. The tests share no fixture, but empty
 * vectors hand out one scratch value that belongs to the whole process. A test that writes to it
 * has to set it back to zero before it ends.
 */
#include <VTVector.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// The temporary list dies on return, so this relies on the constructor copying the values.
VTVector Make(std::initializer_list<float> values)
{
	std::vector<float> list(values);
	return VTVector(static_cast<unsigned int>(list.size()), list.data());
}

// The loop must stop at CountValues(): an index past the end yields the last element again instead
// of failing.
std::vector<float> Values(const VTVector& vector)
{
	std::vector<float> values;
	for (unsigned int i = 0; i < vector.CountValues(); i++)
		values.push_back(vector[i]);
	return values;
}

// Braced lists of this type stand in extra parentheses inside the EXPECT macros, because the
// preprocessor would split them at their commas.
typedef std::vector<float> Floats;

} // namespace

TEST(VTVector, ConstructionCopiesTheGivenValues)
{
	float source[] = {1, 2, 3};
	VTVector vector(3, source);
	// A vector that merely kept the pointer would now show 9 as its first value.
	source[0] = 9;
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3}));

	VTVector copy(vector);
	copy[0] = 7;
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3}));
	EXPECT_EQ(Values(copy), (Floats{7, 2, 3}));

	EXPECT_EQ(VTVector().CountValues(), 0u);
	// A count of zero makes an empty vector even when the pointer is valid.
	EXPECT_EQ(VTVector(0, source).CountValues(), 0u);
}

TEST(VTVector, SetToReplacesTheContents)
{
	VTVector vector = Make({1, 2, 3});
	VTVector other = Make({4, 5});
	// Comparing addresses tells a returned reference to the vector from a returned copy.
	EXPECT_EQ(&vector.SetTo(other), &vector);
	EXPECT_EQ(Values(vector), (Floats{4, 5}));

	vector.SetTo(VTVector());
	EXPECT_EQ(vector.CountValues(), 0u);
}

TEST(VTVector, SetToItselfKeepsTheValues)
{
	VTVector vector = Make({1, 2, 3});
	// Freeing the old array before reading the source would lose the values here.
	vector.SetTo(vector);
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3}));

	// A source inside the vector's own array is copied before it is freed.
	vector.SetTo(2, &vector[1]);
	EXPECT_EQ(Values(vector), (Floats{2, 3}));
}

TEST(VTVector, IndexPastTheEndGivesTheLastElement)
{
	VTVector vector = Make({1, 2, 3});
	EXPECT_EQ(vector[5], 3);
	// Writing is clamped like reading: index 5 of three elements lands on index 2, so {1, 2, 3}
	// becomes {1, 2, 8}.
	vector[5] = 8;
	EXPECT_EQ(Values(vector), (Floats{1, 2, 8}));
	EXPECT_EQ(vector[3], 8);
}

TEST(VTVector, EmptyVectorsShareTheScratchValue)
{
	VTVector empty;
	VTVector other;
	EXPECT_EQ(empty[0], 0);
	// Neither the vector nor the index matters: two empty vectors give the same address, so a
	// write through one is seen through the other.
	EXPECT_EQ(&empty[0], &other[7]);

	empty[0] = 5;
	EXPECT_EQ(other[0], 5);
	// Restore the shared value for the other tests of this process.
	empty[0] = 0;
}

TEST(VTVector, AddValueAndAddValuesAppend)
{
	VTVector vector;
	EXPECT_EQ(&vector.AddValue(1), &vector);
	vector.AddValue(2);
	EXPECT_EQ(Values(vector), (Floats{1, 2}));

	EXPECT_EQ(&vector.AddValues(Make({3, 4})), &vector);
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3, 4}));

	vector.AddValues(VTVector());
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3, 4}));
}

TEST(VTVector, AddValuesOfItselfDoublesTheVector)
{
	VTVector vector = Make({1, 2, 3});
	// The source grows while it is being appended, so the count and values to add must be those
	// from before the call.
	vector.AddValues(vector);
	EXPECT_EQ(Values(vector), (Floats{1, 2, 3, 1, 2, 3}));
}

// The first argument repeats each element in place, the second repeats the resulting run. With 2
// and 3, {1, 2} becomes 1 1 2 2, and that run appears three times, giving 12 values. A zero for
// either argument empties the vector.
TEST(VTVector, RepeatNestsPassesElementsAndCopies)
{
	struct Case {
		unsigned int each;
		unsigned int times;
		Floats expected;
	};
	const Case cases[] = {
	    {2, 3, {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}},
	    {1, 3, {1, 2, 1, 2, 1, 2}},
	    {3, 1, {1, 1, 1, 2, 2, 2}},
	    {1, 1, {1, 2}},
	    {0, 5, {}},
	    {5, 0, {}},
	};
	for (const Case& test : cases) {
		VTVector vector = Make({1, 2});
		vector.Repeat(test.each, test.times);
		EXPECT_EQ(Values(vector), test.expected)
		    << "each " << test.each << ", times " << test.times;
	}

	VTVector empty;
	empty.Repeat(3, 3);
	EXPECT_EQ(empty.CountValues(), 0u);
}

TEST(VTVector, RepeatBeyondTheCountRangeChangesNothing)
{
	VTVector vector = Make({1, 2});
	// The new count would be 2 x 2^16 x 2^16 = 2^33. In 32 bits that product wraps to 0, so an
	// unchecked multiplication would empty the vector instead of leaving it alone.
	vector.Repeat(0x10000, 0x10000);
	EXPECT_EQ(Values(vector), (Floats{1, 2}));
}

TEST(VTVector, ConcatenationKeepsOperandsAndOrder)
{
	VTVector left = Make({1, 2, 3});
	VTVector right = Make({4});
	EXPECT_EQ(Values(left & right), (Floats{1, 2, 3, 4}));
	EXPECT_EQ(Values(left), (Floats{1, 2, 3}));
	EXPECT_EQ(Values(right), (Floats{4}));

	// A scalar on the right is appended as one element, also to an empty vector.
	EXPECT_EQ(Values(VTVector() & 7.0f), (Floats{7}));
	EXPECT_EQ(Values(left & 7.0f), (Floats{1, 2, 3, 7}));
	EXPECT_EQ((VTVector() & VTVector()).CountValues(), 0u);
	EXPECT_EQ(Values(left & left), (Floats{1, 2, 3, 1, 2, 3}));
}

TEST(VTVector, VectorOperatorsWorkElementByElement)
{
	VTVector a = Make({6, 8, -3});
	// The operands and results are exactly representable as floats, for example -3 x 0.5 = -1.5
	// and -3 / 0.5 = -6, so exact comparison is valid.
	VTVector b = Make({2, 4, 0.5f});
	EXPECT_EQ(Values(a + b), (Floats{8, 12, -2.5f}));
	EXPECT_EQ(Values(a - b), (Floats{4, 4, -3.5f}));
	EXPECT_EQ(Values(a * b), (Floats{12, 32, -1.5f}));
	EXPECT_EQ(Values(a / b), (Floats{3, 2, -6}));
	EXPECT_EQ(Values(a), (Floats{6, 8, -3}));

	VTVector c = Make({6, 8, -3});
	EXPECT_EQ(&(c += b), &c);
	EXPECT_EQ(Values(c), (Floats{8, 12, -2.5f}));
	// Each step starts from the result before it: the first element goes 8 - 2 = 6, 6 x 2 = 12, 12
	// / 2 = 6.
	c -= b;
	EXPECT_EQ(Values(c), (Floats{6, 8, -3}));
	c *= b;
	EXPECT_EQ(Values(c), (Floats{12, 32, -1.5f}));
	c /= b;
	EXPECT_EQ(Values(c), (Floats{6, 8, -3}));
}

TEST(VTVector, MismatchedCountsLeaveTheLeftOperand)
{
	VTVector a = Make({1, 2, 3});
	VTVector b = Make({1, 1});
	EXPECT_EQ(Values(a + b), (Floats{1, 2, 3}));
	EXPECT_EQ(Values(a - b), (Floats{1, 2, 3}));
	EXPECT_EQ(Values(a * b), (Floats{1, 2, 3}));
	EXPECT_EQ(Values(a / b), (Floats{1, 2, 3}));
	// An empty right operand counts as a mismatch too; it is not treated as zeros.
	EXPECT_EQ(Values(a + VTVector()), (Floats{1, 2, 3}));

	a += b;
	a -= b;
	a *= b;
	a /= b;
	EXPECT_EQ(Values(a), (Floats{1, 2, 3}));
}

TEST(VTVector, ScalarOperatorsApplyToEveryElement)
{
	EXPECT_EQ(Values(Make({5, 6}) + 1.0f), (Floats{6, 7}));
	EXPECT_EQ(Values(Make({5, 6}) - 1.0f), (Floats{4, 5}));
	EXPECT_EQ(Values(Make({5, 6}) * 2.0f), (Floats{10, 12}));
	EXPECT_EQ(Values(Make({6, 8}) / 2.0f), (Floats{3, 4}));
	EXPECT_EQ((VTVector() + 1.0f).CountValues(), 0u);

	VTVector vector = Make({6, 8});
	EXPECT_EQ(&(vector += 2.0f), &vector);
	EXPECT_EQ(Values(vector), (Floats{8, 10}));
	vector -= 4.0f;
	EXPECT_EQ(Values(vector), (Floats{4, 6}));
	vector *= 0.5f;
	EXPECT_EQ(Values(vector), (Floats{2, 3}));
	vector /= 4.0f;
	EXPECT_EQ(Values(vector), (Floats{0.5f, 0.75f}));
}

TEST(VTVector, DivisionByZeroFollowsIEEE)
{
	// 1 / 0 gives infinity, -1 / 0 negative infinity and 0 / 0 NaN, which needs isnan() because it
	// compares unequal even to itself.
	VTVector result = Make({1, -1, 0}) / 0.0f;
	EXPECT_EQ(result[0], INFINITY);
	EXPECT_EQ(result[1], -INFINITY);
	EXPECT_TRUE(std::isnan(result[2]));
}

TEST(VTVector, GatherPicksSourceValuesByWrappedIndex)
{
	struct Case {
		const char* name;
		Floats indexes;
		Floats expected;
	};
	// An index is truncated toward zero first and then wrapped into the source's count. With three
	// values, 3.9 becomes 3 and wraps to 0, giving 10; -1 wraps to 2, giving 30; -0.9 becomes 0,
	// not -1, and gives 10.
	const Case cases[] = {
	    {"in range", {2, 0, 1}, {30, 10, 20}},
	    {"truncated and wrapped", {3.9f, -1}, {10, 30}},
	    {"negative truncates toward zero", {-0.9f, -1.5f, -4}, {10, 30, 30}},
	    // 2^31 = 3 x 715827882 + 2 and 2^40 = 1 (mod 3).
	    {"beyond 32 bits", {2147483648.0f, -2147483648.0f, 1099511627776.0f},
	        {30, 20, 20}},
	    {"empty indexes", {}, {}},
	};
	const VTVector source = Make({10, 20, 30});
	for (const Case& test : cases) {
		VTVector indexes(static_cast<unsigned int>(test.indexes.size()),
		    test.indexes.data());
		EXPECT_EQ(Values(indexes ^ source), test.expected) << test.name;
	}
}

TEST(VTVector, GatherWithoutAPositionSelectsTheFirstElement)
{
	// NaN and the infinities have no integer value, and converting them to an integer type is
	// undefined in C++, so they need handling before the truncation.
	VTVector indexes = Make({NAN, INFINITY, -INFINITY});
	EXPECT_EQ(Values(indexes ^ Make({10, 20, 30})), (Floats{10, 10, 10}));
}

TEST(VTVector, GatherFromAnEmptySourceGivesZeros)
{
	VTVector scratchWriter;
	// With 5 in the scratch value, a gather that indexed the empty source would return fives
	// instead of the expected zeros.
	scratchWriter[0] = 5;
	VTVector result = Make({0, 1, 2}) ^ VTVector();
	scratchWriter[0] = 0;
	EXPECT_EQ(Values(result), (Floats{0, 0, 0}));
}

TEST(VTVector, TrigonometryUsesSinglePrecisionFunctions)
{
	VTVector angles = Make({0.0f, 0.5f, 1.0f});
	VTVector sines = sin(angles);
	VTVector cosines = cos(angles);
	VTVector tangents = tan(angles);
	for (unsigned int i = 0; i < 3; i++) {
		// The comparison is exact on purpose: a double-precision sine rounded to float can differ
		// from sinf() in the last bit.
		EXPECT_EQ(sines[i], sinf(angles[i]));
		EXPECT_EQ(cosines[i], cosf(angles[i]));
		EXPECT_EQ(tangents[i], tanf(angles[i]));
	}
	EXPECT_EQ(Values(angles), (Floats{0.0f, 0.5f, 1.0f}));

	VTVector inPlace(angles);
	inPlace.sin();
	EXPECT_EQ(Values(inPlace), Values(sines));
	// The member functions overwrite the vector, so the angles are put back before the next one is
	// applied.
	inPlace.SetTo(angles);
	inPlace.cos();
	EXPECT_EQ(Values(inPlace), Values(cosines));
	inPlace.SetTo(angles);
	inPlace.tan();
	EXPECT_EQ(Values(inPlace), Values(tangents));
}

TEST(VTVector, ConstantRepeatsTheValue)
{
	EXPECT_EQ(Values(VTVector::Constant(7, 3)), (Floats{7, 7, 7}));
	EXPECT_EQ(VTVector::Constant(7, 0).CountValues(), 0u);
}

TEST(VTVector, GradientsComputeEachElementFromItsIndex)
{
	const float pi = 3.14159265358979f;
	struct Case {
		const char* name;
		VTVector result;
		Floats expected;
	};
	// The exclusive form divides the span by the count, the inclusive form by the count less one:
	// (4 - 0) / 4 and (3 - 0) / (4 - 1) both give a step of 1.
	const Case cases[] = {
	    {"exc 0 4 4", VTVector::GradientExc(0, 4, 4), {0, 1, 2, 3}},
	    {"inc 0 3 4", VTVector::GradientInc(0, 3, 4), {0, 1, 2, 3}},
	    {"inc -1 1 3", VTVector::GradientInc(-1, 1, 3), {-1, 0, 1}},
	    {"exc a b 1", VTVector::GradientExc(2.5f, 9, 1), {2.5f}},
	    {"inc 0 1 0", VTVector::GradientInc(0, 1, 0), {}},
	    {"exc 0 1 0", VTVector::GradientExc(0, 1, 0), {}},
	};
	for (const Case& test : cases)
		EXPECT_EQ(Values(test.result), test.expected) << test.name;

	VTVector angles = VTVector::GradientExc(0, 2 * pi, 4);
	// Stops the test on a wrong count, since indexing a shorter vector would quietly repeat its
	// last element.
	ASSERT_EQ(angles.CountValues(), 4u);
	EXPECT_EQ(angles[0], 0);
	EXPECT_FLOAT_EQ(angles[1], pi / 2);
	EXPECT_FLOAT_EQ(angles[2], pi);
	EXPECT_FLOAT_EQ(angles[3], 3 * pi / 2);
}

TEST(VTVector, GradientsRoundOnceFromDoublePrecision)
{
	// Between equal ends every element is the end value again: in double
	// precision 0.1 x (1 - f) + 0.1 x f rounds back to 0.1f, where a
	// single-precision evaluation strays by an ulp at several positions.
	VTVector flat = VTVector::GradientInc(0.1f, 0.1f, 11);
	for (unsigned int i = 0; i < 11; i++)
		EXPECT_EQ(flat[i], 0.1f) << "element " << i;

	// Each element is computed from its own index; adding a step instead
	// drifts away from these values.
	const unsigned int n = 7;
	VTVector result = VTVector::GradientInc(0.1f, 0.7f, n);
	for (unsigned int i = 0; i < n; i++) {
		// The last index gives 6 / 6 = 1, so the first term vanishes and the final element is
		// exactly 0.7f.
		double f = double(i) / (n - 1);
		float expected = float(double(0.1f) * (1 - f) + double(0.7f) * f);
		EXPECT_EQ(result[i], expected) << "element " << i;
	}
	EXPECT_EQ(result[n - 1], 0.7f);

	VTVector exclusive = VTVector::GradientExc(0, 1000, 1000);
	for (unsigned int i = 0; i < 1000; i++)
		ASSERT_EQ(exclusive[i], float(i)) << "element " << i;
}

// With one element the divisor, count less one, is zero, so this case cannot go through the
// general formula.
TEST(VTVector, GradientIncOfOneElementGivesTheStart)
{
	EXPECT_EQ(Values(VTVector::GradientInc(4, 9, 1)), (Floats{4}));
}

TEST(VTVector, RandomScalesSuccessiveRandValues)
{
	// Seeding twice with the same number makes both loops draw the same sequence. A call to rand()
	// between the second seeding and Random() would shift it.
	srand(12345);
	Floats expected;
	for (int i = 0; i < 100; i++) {
		// Dividing by 2^31 maps a draw of 2^30 to 0.5, which gives 2 + 2 x 0.5 = 3. A draw of 2^31
		// - 1 rounds up to 2^31 as a float, so the fraction can reach 1 and the upper bound 4 is
		// inclusive.
		float fraction = float(rand()) * (1.0f / 2147483648.0f);
		expected.push_back(2.0f + 2.0f * fraction);
	}
	srand(12345);
	VTVector result = VTVector::Random(2, 4, 100);
	EXPECT_EQ(Values(result), expected);
	for (float value : Values(result)) {
		EXPECT_GE(value, 2.0f);
		EXPECT_LE(value, 4.0f);
	}

	EXPECT_EQ(VTVector::Random(0, 1, 0).CountValues(), 0u);
}
