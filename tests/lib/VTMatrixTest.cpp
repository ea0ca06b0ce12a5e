/*
 * Checks the layout and the arithmetic of a transform held as twelve floats: nine for the linear
 * part, then three for the translation. Apply works out the point rule from the raw elements,
 * apart from the library's own product, so composing matrices can be compared with moving points.
 * Results that floats hold exactly are compared exactly, and those that go through sine and cosine
 * of a quarter turn or an inverse pair get a small tolerance. Points are row vectors, which is why
 * a product applies its left operand first.
 */
#include <VTMatrix.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

typedef std::array<float, 3> Point;

const float s_halfPi = 1.57079632679f;
// The float nearest to a quarter turn is not exact: its cosine is about -4e-8 and not 0. The turns
// below therefore miss their whole-number targets by a little.
const float s_tolerance = 1e-6f;

// The point rule of the matrix: x' = x m0 + y m3 + z m6 + m9, and so on.
Point Apply(const VTMatrix& matrix, Point p)
{
	const float* m = matrix.Elements();
	return {m[9] + p[0] * m[0] + p[1] * m[3] + p[2] * m[6],
	    m[10] + p[0] * m[1] + p[1] * m[4] + p[2] * m[7],
	    m[11] + p[0] * m[2] + p[1] * m[5] + p[2] * m[8]};
}

void ExpectNear(Point actual, Point expected, float tolerance)
{
	for (int i = 0; i < 3; i++)
		EXPECT_NEAR(actual[i], expected[i], tolerance) << "coordinate " << i;
}

// Compares without tolerance. EXPECT_EQ on floats takes -0 and 0 as equal, so the sign of a zero
// does not matter here.
void ExpectElements(const VTMatrix& matrix, std::array<float, 12> expected)
{
	for (int i = 0; i < 12; i++)
		EXPECT_EQ(matrix.Elements()[i], expected[i]) << "element m" << i;
}

} // namespace

TEST(VTMatrix, DefaultAndZeroTranslationAreTheIdentity)
{
	const std::array<float, 12> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
	ExpectElements(VTMatrix(), identity);
	ExpectElements(VTMatrix::Translate(0, 0, 0), identity);
	Point p = {3.5f, -2, 7};
	EXPECT_EQ(Apply(VTMatrix(), p), p);
}

TEST(VTMatrix, ElementsAreStoredRowByRowTranslationLast)
{
	VTMatrix matrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
	ExpectElements(matrix, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});

	VTMatrix copy;
	EXPECT_EQ(&(copy = matrix), &copy);
	ExpectElements(copy, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
	ExpectElements(VTMatrix(matrix), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
}

TEST(VTMatrix, FactoriesFillTheirElements)
{
	ExpectElements(
	    VTMatrix::Translate(1, 2, 3), {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3});
	ExpectElements(
	    VTMatrix::Scale(2, 3, 4), {2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});
	ExpectElements(VTMatrix::Scale(5), {5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0});

	// Sine and cosine come from the double-precision functions, rounded.
	const float a = 0.7f;
	const float s = float(std::sin(double(a)));
	const float c = float(std::cos(double(a)));
	// Each row is the image of one axis. For RotateX the second row (0, c, s) is where the y axis
	// goes and the third (0, -s, c) where z goes; transposing the matrix would turn points the
	// other way.
	ExpectElements(VTMatrix::RotateX(a), {1, 0, 0, 0, c, s, 0, -s, c, 0, 0, 0});
	ExpectElements(VTMatrix::RotateY(a), {c, 0, -s, 0, 1, 0, s, 0, c, 0, 0, 0});
	ExpectElements(VTMatrix::RotateZ(a), {c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0});
}

TEST(VTMatrix, RotationsTurnCounterClockwiseAboutTheirAxis)
{
	struct Case {
		const char* name;
		VTMatrix matrix;
		Point from;
		Point to;
	};
	const Case cases[] = {
	    {"Z turns x to y", VTMatrix::RotateZ(s_halfPi), {1, 0, 0}, {0, 1, 0}},
	    {"X turns y to z", VTMatrix::RotateX(s_halfPi), {0, 1, 0}, {0, 0, 1}},
	    {"Y turns z to x", VTMatrix::RotateY(s_halfPi), {0, 0, 1}, {1, 0, 0}},
	    {"Z turns y to -x", VTMatrix::RotateZ(s_halfPi), {0, 1, 0}, {-1, 0, 0}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		ExpectNear(Apply(test.matrix, test.from), test.to, s_tolerance);
	}
}

TEST(VTMatrix, ProductAppliesTheLeftOperandFirst)
{
	VTMatrix translateThenScale
	    = VTMatrix::Translate(1, 2, 3) * VTMatrix::Scale(2);
	// The origin moves to (1, 2, 3) and is then doubled to (2, 4, 6). In the other order below,
	// scaling leaves the origin alone and the shift arrives undoubled.
	EXPECT_EQ(Apply(translateThenScale, {0, 0, 0}), (Point{2, 4, 6}));
	VTMatrix scaleThenTranslate
	    = VTMatrix::Scale(2) * VTMatrix::Translate(1, 2, 3);
	EXPECT_EQ(Apply(scaleThenTranslate, {0, 0, 0}), (Point{1, 2, 3}));

	// A turn about z then a shift along x: (1, 0, 0) goes to (0, 1, 0) and
	// then to (5, 1, 0).
	VTMatrix turnThenShift
	    = VTMatrix::RotateZ(s_halfPi) * VTMatrix::Translate(5, 0, 0);
	ExpectNear(Apply(turnThenShift, {1, 0, 0}), {5, 1, 0}, s_tolerance);
}

TEST(VTMatrix, ProductMatchesApplyingBothInTurn)
{
	VTMatrix a(1, 2, 0, -1, 0.5f, 3, 0, 1, 2, 4, -2, 1);
	VTMatrix b(0.5f, 0, 1, 2, -1, 0, 1, 1, 1, -3, 0, 2);
	// For example, a takes (1, 0, 0) to (5, 0, 1), and b takes that to (0.5, 1, 8); the product
	// has to do it in one step.
	VTMatrix product = a * b;
	// Every element here is small and exactly representable, so composing
	// gives exactly what applying a and then b gives.
	for (Point p : {Point{1, 0, 0}, Point{0, 1, 0}, Point{2, -3, 0.5f}})
		EXPECT_EQ(Apply(product, p), Apply(b, Apply(a, p)));
	ExpectElements(a, {1, 2, 0, -1, 0.5f, 3, 0, 1, 2, 4, -2, 1});
}

TEST(VTMatrix, CompoundProductOfItselfGivesTheSquare)
{
	VTMatrix a(1, 2, 0, 0, 1, 3, 1, 0, 1, 1, 2, 3);
	// Worked by hand, the first row is 1 (1, 2, 0) + 2 (0, 1, 3) = (1, 4, 6). The translation is
	// (1, 2, 3) L = (4, 4, 9), plus (1, 2, 3) again, giving (5, 6, 12).
	VTMatrix expected = VTMatrix(a) * VTMatrix(a);
	// Hand-computed: rows of L squared, translation t L + t.
	ExpectElements(expected, {1, 4, 6, 3, 1, 6, 2, 2, 1, 5, 6, 12});
	// Source and target are the same object, so elements written too early would spoil later ones.
	// If m1 became 4 before m2 was worked out, m2 would come to 4 * 3 = 12 instead of 2 * 3 = 6.
	EXPECT_EQ(&(a *= a), &a);
	ExpectElements(a, {1, 4, 6, 3, 1, 6, 2, 2, 1, 5, 6, 12});
}

TEST(VTMatrix, RotationAndItsInverseGiveTheIdentity)
{
	for (float angle : {0.3f, 1.0f, 2.5f, -4.0f}) {
		SCOPED_TRACE(angle);
		// The diagonal is a rounded c * c + s * s, which may miss 1 by a last digit, hence the
		// tolerance.
		VTMatrix product = VTMatrix::RotateX(angle) * VTMatrix::RotateX(-angle);
		const std::array<float, 12> identity
		    = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
		for (int i = 0; i < 12; i++)
			EXPECT_NEAR(product.Elements()[i], identity[i], s_tolerance);
	}
}
