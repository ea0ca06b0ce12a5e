#include "VTPoints.h"

#include "VTColorConversion.h"
#include "VTMatrix.h"
#include "VTThreads.h"
#include "VTVector.h"

#include <cstring>

using VTPrivate::LowByteOf;
using VTPrivate::s_computedAlpha;
using VTPrivate::WrappedUnitByte;

namespace {

// Arrays are allocated without value initialisation: every element is
// written right after, and a set of a million points is copied per frame.
float* NewCoords(size_t count)
{
	return count == 0 ? nullptr : new float[3 * count];
}

rgb_color* NewColors(size_t count)
{
	return count == 0 ? nullptr : new rgb_color[count];
}

// Copies a set's arrays into fresh ones. Large arrays are copied in parts
// by several threads at once: most of the time of a copy into fresh memory
// is the kernel's clearing of its pages as they are first written, which
// goes on in parallel for parts written by different threads.
void CopyBytes(void* to, const void* from, size_t bytes)
{
	const size_t parts = VTPrivate::PartsOf(bytes, size_t(4) << 20);
	VTPrivate::RunParts(parts, [=](size_t i) {
		const size_t begin = bytes / parts * i;
		const size_t end = i + 1 == parts ? bytes : bytes / parts * (i + 1);
		std::memcpy(static_cast<char*>(to) + begin,
		    static_cast<const char*>(from) + begin, end - begin);
	});
}

bool SameCounts(const VTVector& x, const VTVector& y, const VTVector& z,
    const VTVector& red, const VTVector& green, const VTVector& blue)
{
	unsigned int count = x.CountValues();
	return y.CountValues() == count && z.CountValues() == count
	       && red.CountValues() == count && green.CountValues() == count
	       && blue.CountValues() == count;
}

// Writes count points built from six vectors of count elements each.
void FillFromVectors(float* coords, rgb_color* colors, const VTVector& x,
    const VTVector& y, const VTVector& z, const VTVector& red,
    const VTVector& green, const VTVector& blue)
{
	for (unsigned int i = 0; i < x.CountValues(); i++) {
		coords[3 * i] = x[i];
		coords[3 * i + 1] = y[i];
		coords[3 * i + 2] = z[i];
		colors[i].red = WrappedUnitByte(red[i]);
		colors[i].green = WrappedUnitByte(green[i]);
		colors[i].blue = WrappedUnitByte(blue[i]);
		colors[i].alpha = s_computedAlpha;
	}
}

// Weight of the first and last end of a gradient at point i of D + 1,
// computed as first x (D - i) / D + last x i / D in double precision. A
// gradient over one point (D = 0) would divide 0 by 0; that point gets the
// first end.
double GradientValue(double first, double last, uint32 i, uint32 d)
{
	if (d == 0)
		return first;
	return first * static_cast<double>(d - i) / d
	       + last * static_cast<double>(i) / d;
}

} // namespace

VTPoints::VTPoints() : fCount(0), fCoords(nullptr), fColors(nullptr) {}

VTPoints::VTPoints(
    unsigned int count, const float* coords, const rgb_color* colors)
    : VTPoints()
{
	SetTo(count, coords, colors);
}

VTPoints::VTPoints(const VTVector& x, const VTVector& y, const VTVector& z,
    const VTVector& red, const VTVector& green, const VTVector& blue)
    : VTPoints()
{
	SetTo(x, y, z, red, green, blue);
}

VTPoints::VTPoints(const VTPoints& other)
    : BArchivable(), fCount(0), fCoords(nullptr), fColors(nullptr)
{
	SetTo(other);
}

VTPoints::VTPoints(VTPoints&& other) noexcept
    : BArchivable(), fCount(other.fCount), fCoords(other.fCoords),
      fColors(other.fColors)
{
	other.fCount = 0;
	other.fCoords = nullptr;
	other.fColors = nullptr;
}

VTPoints::~VTPoints()
{
	delete[] fCoords;
	delete[] fColors;
}

VTPoints& VTPoints::SetTo(
    unsigned int count, const float* coords, const rgb_color* colors)
{
	// A count without both arrays to copy from is bad input and leaves the
	// set as it was.
	if (count > 0 && (coords == nullptr || colors == nullptr))
		return *this;
	// The copies are made before the old arrays go, so that copying from
	// this set's own arrays (SetTo(*this)) reads nothing already freed.
	float* newCoords = NewCoords(count);
	rgb_color* newColors = NewColors(count);
	if (count > 0) {
		CopyBytes(newCoords, coords, 3 * sizeof(float) * size_t(count));
		CopyBytes(newColors, colors, sizeof(rgb_color) * size_t(count));
	}
	_Adopt(count, newCoords, newColors);
	return *this;
}

VTPoints& VTPoints::SetTo(const VTPoints& other)
{
	return SetTo(other.fCount, other.fCoords, other.fColors);
}

VTPoints& VTPoints::SetTo(const VTVector& x, const VTVector& y,
    const VTVector& z, const VTVector& red, const VTVector& green,
    const VTVector& blue)
{
	if (!SameCounts(x, y, z, red, green, blue))
		return *this;
	unsigned int count = x.CountValues();
	float* coords = NewCoords(count);
	rgb_color* colors = NewColors(count);
	FillFromVectors(coords, colors, x, y, z, red, green, blue);
	_Adopt(count, coords, colors);
	return *this;
}

VTPoints& VTPoints::Add(const VTVector& x, const VTVector& y, const VTVector& z,
    const VTVector& red, const VTVector& green, const VTVector& blue)
{
	if (!SameCounts(x, y, z, red, green, blue))
		return *this;
	return Add(VTPoints(x, y, z, red, green, blue));
}

VTPoints& VTPoints::Add(const VTPoints& other)
{
	if (other.fCount == 0)
		return *this;
	// Both parts go into the new arrays before the old ones are freed, so a
	// set may append itself.
	uint32 count = fCount + other.fCount;
	// A combined count beyond the 32-bit count cannot be held.
	if (count < fCount)
		return *this;
	float* coords = NewCoords(count);
	rgb_color* colors = NewColors(count);
	if (fCount > 0) {
		std::memcpy(coords, fCoords, 3 * sizeof(float) * size_t(fCount));
		std::memcpy(colors, fColors, sizeof(rgb_color) * size_t(fCount));
	}
	std::memcpy(coords + 3 * size_t(fCount), other.fCoords,
	    3 * sizeof(float) * size_t(other.fCount));
	std::memcpy(colors + fCount, other.fColors,
	    sizeof(rgb_color) * size_t(other.fCount));
	_Adopt(count, coords, colors);
	return *this;
}

VTPoints VTPoints::operator&(const VTPoints& other) const
{
	VTPoints result(*this);
	result.Add(other);
	return result;
}

bool VTPoints::SetCoordinates(
    const VTVector& x, const VTVector& y, const VTVector& z)
{
	if (x.CountValues() != fCount || y.CountValues() != fCount
	    || z.CountValues() != fCount)
		return false;
	for (uint32 i = 0; i < fCount; i++) {
		fCoords[3 * size_t(i)] = x[i];
		fCoords[3 * size_t(i) + 1] = y[i];
		fCoords[3 * size_t(i) + 2] = z[i];
	}
	return true;
}

bool VTPoints::SetCoordinates(const VTPoints& other)
{
	if (other.fCount != fCount)
		return false;
	if (fCount > 0 && &other != this)
		std::memcpy(fCoords, other.fCoords, 3 * sizeof(float) * size_t(fCount));
	return true;
}

bool VTPoints::SetColor(const rgb_color& color)
{
	// The colour is copied first: it may be one of this set's own.
	const rgb_color value = color;
	for (uint32 i = 0; i < fCount; i++)
		fColors[i] = value;
	return true;
}

bool VTPoints::SetColor(float red, float green, float blue)
{
	const uint8 r = WrappedUnitByte(red);
	const uint8 g = WrappedUnitByte(green);
	const uint8 b = WrappedUnitByte(blue);
	for (uint32 i = 0; i < fCount; i++) {
		fColors[i].red = r;
		fColors[i].green = g;
		fColors[i].blue = b;
	}
	return true;
}

bool VTPoints::SetColor(
    const VTVector& red, const VTVector& green, const VTVector& blue)
{
	if (red.CountValues() != fCount || green.CountValues() != fCount
	    || blue.CountValues() != fCount)
		return false;
	for (uint32 i = 0; i < fCount; i++) {
		fColors[i].red = WrappedUnitByte(red[i]);
		fColors[i].green = WrappedUnitByte(green[i]);
		fColors[i].blue = WrappedUnitByte(blue[i]);
	}
	return true;
}

bool VTPoints::SetColor(const VTPoints& other)
{
	if (other.fCount != fCount)
		return false;
	if (fCount > 0 && &other != this)
		std::memcpy(fColors, other.fColors, sizeof(rgb_color) * size_t(fCount));
	return true;
}

bool VTPoints::SetColor(const rgb_color& first, const rgb_color& last)
{
	const rgb_color from = first;
	const rgb_color to = last;
	const uint32 d = fCount == 0 ? 0 : fCount - 1;
	// Both ends are bytes and the weights lie in 0 ... 1, so each value lies
	// in 0 ... 255 and truncates to a byte as it stands.
	for (uint32 i = 0; i < fCount; i++) {
		fColors[i].red = uint8(GradientValue(from.red, to.red, i, d));
		fColors[i].green = uint8(GradientValue(from.green, to.green, i, d));
		fColors[i].blue = uint8(GradientValue(from.blue, to.blue, i, d));
	}
	return true;
}

bool VTPoints::SetColor(float firstRed, float firstGreen, float firstBlue,
    float lastRed, float lastGreen, float lastBlue)
{
	const uint32 d = fCount == 0 ? 0 : fCount - 1;
	for (uint32 i = 0; i < fCount; i++) {
		fColors[i].red
		    = LowByteOf(255.0 * GradientValue(firstRed, lastRed, i, d));
		fColors[i].green
		    = LowByteOf(255.0 * GradientValue(firstGreen, lastGreen, i, d));
		fColors[i].blue
		    = LowByteOf(255.0 * GradientValue(firstBlue, lastBlue, i, d));
	}
	return true;
}

void VTPoints::_Adopt(uint32 count, float* coords, rgb_color* colors)
{
	delete[] fCoords;
	delete[] fColors;
	fCount = count;
	fCoords = coords;
	fColors = colors;
}
