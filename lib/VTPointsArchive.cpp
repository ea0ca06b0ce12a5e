// The archive of a point set: "NumPoints" (the count), "Coords" (all x, y,
// z floats in machine byte order), "Colors" (all four bytes of every
// colour) and "class", followed by whatever the base class adds.
#include "VTPoints.h"

#include <Message.h>
#include <TypeConstants.h>

#include <climits>

const char* const mn_npoints = "NumPoints";
const char* const mn_coords = "Coords";
const char* const mn_colors = "Colors";

namespace {

const char* const s_className = "VTPoints";

// The exact size in bytes of `count` items of `itemSize` bytes, or false
// when that size does not fit the message's size type.
bool ExpectedSize(uint32 count, size_t itemSize, ssize_t* size)
{
	size_t bytes;
	if (__builtin_mul_overflow(size_t(count), itemSize, &bytes)
	    || bytes > size_t(SSIZE_MAX))
		return false;
	*size = static_cast<ssize_t>(bytes);
	return true;
}

} // namespace

VTPoints::VTPoints(BMessage* archive) : VTPoints()
{
	if (archive == nullptr)
		return;
	// The count is stored in a signed field; it is read back as the unsigned
	// count it was written from.
	int32 stored;
	if (archive->FindInt32(mn_npoints, &stored) != B_OK)
		return;
	const uint32 count = static_cast<uint32>(stored);

	ssize_t coordsSize;
	ssize_t colorsSize;
	if (!ExpectedSize(count, 3 * sizeof(float), &coordsSize)
	    || !ExpectedSize(count, sizeof(rgb_color), &colorsSize))
		return;

	const void* coords = nullptr;
	const void* colors = nullptr;
	ssize_t size = 0;
	if (archive->FindData(mn_coords, B_FLOAT_TYPE, &coords, &size) != B_OK
	    || size != coordsSize)
		return;
	if (archive->FindData(mn_colors, B_RGB_COLOR_TYPE, &colors, &size) != B_OK
	    || size != colorsSize)
		return;
	SetTo(count, static_cast<const float*>(coords),
	    static_cast<const rgb_color*>(colors));
}

status_t VTPoints::Archive(BMessage* into, bool deep) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	// An empty set stores both data fields with zero bytes, so that every
	// archive has the same fields; the reader takes them as the empty set
	// they describe (0 = 12 x 0). The results of the additions are not checked:
	// the base class's status is the archive's.
	static const char s_noData = 0;
	const void* coords
	    = fCount > 0 ? static_cast<const void*>(fCoords) : &s_noData;
	const void* colors
	    = fCount > 0 ? static_cast<const void*>(fColors) : &s_noData;
	into->AddInt32(mn_npoints, static_cast<int32>(fCount));
	into->AddData(mn_coords, B_FLOAT_TYPE, coords,
	    3 * sizeof(float) * ssize_t(fCount), true);
	into->AddData(mn_colors, B_RGB_COLOR_TYPE, colors,
	    sizeof(rgb_color) * ssize_t(fCount), true);
	into->AddString(B_CLASS_FIELD, s_className);
	return BArchivable::Archive(into, deep);
}

BArchivable* VTPoints::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, s_className))
		return nullptr;
	return new VTPoints(archive);
}
