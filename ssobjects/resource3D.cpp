/*
 * Loads a count and a flattened message from a module's resources, once, in the constructor; the
 * other methods answer from these alone. GetName() turns an index into a field name, by which
 * GetData() finds the coordinates, while the colours are found by the index itself. A step that
 * fails in the constructor leaves the count at 0 or the archive empty, so later calls simply find
 * nothing.
 */
#include "resource3D.h"

#include <File.h>
#include <String.h>
#include <TypeConstants.h>
#include <VTPoints.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

const type_code s_countType = 'ULNG';
const type_code s_archiveType = 'RAWT';
const int32 s_resourceId = 0;
const char* const s_colorsField = "colors";

// Three coordinates a point, four colour bytes.
const size_t s_pointBytes = 3 * sizeof(float);
const size_t s_colorBytes = sizeof(rgb_color);

} // namespace

Resource3D::Resource3D(BFile* file) : fCount(0)
{
	if (file == nullptr || file->InitCheck() != B_OK)
		return;
	if (fResources.SetTo(file, false) != B_OK)
		return;
	size_t size = 0;
	const void* count = fResources.LoadResource(s_countType, s_resourceId, &size);
	if (count == nullptr)
		return;
	// A count shorter than its 4 bytes takes what there is.
	uint32 value = 0;
	std::memcpy(&value, count, std::min(size, sizeof(value)));
	fCount = value;
	const void* archive
	    = fResources.LoadResource(s_archiveType, s_resourceId, &size);
	if (archive == nullptr
	    || fArchive.Unflatten(static_cast<const char*>(archive), ssize_t(size))
	           != B_OK)
		fArchive.MakeEmpty();
}

Resource3D::~Resource3D() {}

uint32 Resource3D::CountHeldObjects() const
{
	// A stated count of 0xFFFFFFFF over 12 float fields gives 12; a stated 5 gives 5. A negative
	// result is raised to 0 first, or it would become a huge unsigned number.
	const int32 held = fArchive.CountNames(B_FLOAT_TYPE);
	return std::min(fCount, uint32(std::max<int32>(held, 0)));
}

void Resource3D::GetName(unsigned int index, BString& name)
{
	const char* found = nullptr;
	type_code type;
	// An index above INT32_MAX would turn negative in the cast to int32.
	if (index > unsigned(INT32_MAX)
	    || fArchive.GetInfo(B_FLOAT_TYPE, int32(index), &found, &type) != B_OK
	    || found == nullptr) {
		name = "";
		return;
	}
	name = found;
}

VTPoints* Resource3D::GetData(unsigned int index)
{
	BString name;
	GetName(index, name);
	const void* coords = nullptr;
	ssize_t coordBytes = 0;
	if (fArchive.FindData(name.String(), B_FLOAT_TYPE, &coords, &coordBytes)
	        != B_OK
	    || coordBytes < 0)
		return nullptr;
	const void* colors = nullptr;
	ssize_t colorBytes = 0;
	if (index > unsigned(INT32_MAX)
	    || fArchive.FindData(s_colorsField, B_RGB_COLOR_TYPE, int32(index),
	           &colors, &colorBytes)
	           != B_OK
	    || colorBytes < 0)
		return nullptr;

	// Whole points only, and only those that have a colour.
	const size_t count = std::min(
	    size_t(coordBytes) / s_pointBytes, size_t(colorBytes) / s_colorBytes);
	// With 30 bytes of coordinates and 12 of colours, 30 / 12 gives 2 whole points and 12 / 4
	// gives 3 colours, so count is 2.
	if (count > UINT32_MAX)
		return nullptr;
	try {
		// The items lie in the archive's buffer at any address: their
		// floats are copied out before they are read as floats.
		std::unique_ptr<float[]> xyz(new float[3 * count + 1]);
		std::memcpy(xyz.get(), coords, count * s_pointBytes);
		return new VTPoints(unsigned(count), xyz.get(),
		    static_cast<const rgb_color*>(colors));
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}
