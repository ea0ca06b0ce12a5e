/*
 * Builds rotations, translations and scalings as twelve-float matrices and multiplies them. The
 * factories fill in the elements directly, and a chain of transforms is composed through
 * operator*=, which operator* applies to a copy. Since points are row vectors, the leftmost factor
 * acts first.
 */
#include "VTMatrix.h"

#include <cmath>

namespace {

// Sine and cosine of the angle in double precision, each rounded once.
struct SinCos {
	float sine;
	float cosine;
};

// The angle is in radians, as std::sin and std::cos take it.
SinCos SinCosOf(float angle)
{
	double a = static_cast<double>(angle);
	return {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a))};
}

} // namespace

VTMatrix::VTMatrix() : VTMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0) {}

VTMatrix::VTMatrix(float m0, float m1, float m2, float m3, float m4, float m5,
    float m6, float m7, float m8, float m9, float m10, float m11)
    : fElements{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11}
{
}

VTMatrix& VTMatrix::operator=(const VTMatrix& other)
{
	for (int i = 0; i < 12; i++)
		fElements[i] = other.fElements[i];
	return *this;
}

VTMatrix VTMatrix::RotateX(float angle)
{
	SinCos a = SinCosOf(angle);
	// The rows are the images of the axes, so a positive quarter turn takes y to z; RotateY takes
	// z to x and RotateZ takes x to y.
	return VTMatrix(
	    1, 0, 0, 0, a.cosine, a.sine, 0, -a.sine, a.cosine, 0, 0, 0);
}

VTMatrix VTMatrix::RotateY(float angle)
{
	SinCos a = SinCosOf(angle);
	return VTMatrix(
	    a.cosine, 0, -a.sine, 0, 1, 0, a.sine, 0, a.cosine, 0, 0, 0);
}

VTMatrix VTMatrix::RotateZ(float angle)
{
	SinCos a = SinCosOf(angle);
	return VTMatrix(
	    a.cosine, a.sine, 0, -a.sine, a.cosine, 0, 0, 0, 1, 0, 0, 0);
}

VTMatrix VTMatrix::Translate(float x, float y, float z)
{
	return VTMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, x, y, z);
}

VTMatrix VTMatrix::Scale(float x, float y, float z)
{
	return VTMatrix(x, 0, 0, 0, y, 0, 0, 0, z, 0, 0, 0);
}

VTMatrix VTMatrix::Scale(float factor)
{
	return Scale(factor, factor, factor);
}

VTMatrix& VTMatrix::operator*=(const VTMatrix& other)
{
	// Both operands are read from copies: the result overwrites this matrix
	// row by row, and the argument may be this matrix itself.
	const VTMatrix a(*this);
	const VTMatrix b(other);
	// Row 3 is this matrix's translation, which must also pass through the other's linear part.
	for (int row = 0; row < 4; row++) {
		for (int column = 0; column < 3; column++) {
			float sum = a.fElements[3 * row] * b.fElements[column];
			sum = sum + a.fElements[3 * row + 1] * b.fElements[3 + column];
			sum = sum + a.fElements[3 * row + 2] * b.fElements[6 + column];
			fElements[3 * row + column] = sum;
		}
	}
	// The other's translation is added once, to the last row only. Translate(1, 0, 0) * Scale(2)
	// thus moves x by 1 * 2 + 0 = 2, while the reverse order gives 0 * 1 + 1 = 1.
	for (int column = 0; column < 3; column++)
		fElements[9 + column] = fElements[9 + column] + b.fElements[9 + column];
	return *this;
}

VTMatrix VTMatrix::operator*(const VTMatrix& other) const
{
	VTMatrix result(*this);
	result *= other;
	return result;
}
