#include "VTCloudFile.h"

#include "CloudReading.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <strings.h>

using namespace CloudReading;

size_t SetCloudPieceSize(size_t bytes)
{
	const size_t old = s_pieceSize;
	s_pieceSize = std::max<size_t>(bytes, 1);
	return old;
}

bool CloudFormatOf(const char* type, cloud_format* format)
{
	static const struct {
		const char* type;
		cloud_format format;
	} types[]
	    = {{"application/x-ply", kCloudPLY}, {"application/x-pcd", kCloudPCD},
	        {"application/x-xyz-points", kCloudXYZ}, {"text/csv", kCloudXYZ},
	        {"application/vnd.las", kCloudLAS},
	        {"application/vnd.laszip", kCloudLAZ},
	        {"application/x-e57", kCloudE57}};
	for (const auto& t : types) {
		if (type != nullptr && std::strcmp(type, t.type) == 0) {
			*format = t.format;
			return true;
		}
	}
	return false;
}

const char* CloudTypeOfContent(const void* head, size_t size)
{
	const std::string_view bytes(static_cast<const char*>(head), size);
	static const struct {
		std::string_view start;
		const char* type;
	} heads[]
	    = {{"ply\n", "application/x-ply"}, {"ply\r\n", "application/x-ply"},
	        {"# .PCD", "application/x-pcd"}, {"VERSION", "application/x-pcd"},
	        {"LASF", "application/vnd.las"}, {"ASTM-E57", "application/x-e57"}};
	// The point data format is byte 104 of a LAS header; compressed files
	// set its top bit.
	constexpr size_t lasFormat = 104;
	for (const auto& h : heads) {
		if (bytes.substr(0, h.start.size()) != h.start)
			continue;
		if (h.start == "LASF" && bytes.size() > lasFormat
		    && (static_cast<unsigned char>(bytes[lasFormat]) & 0x80) != 0)
			return "application/vnd.laszip";
		return h.type;
	}
	return nullptr;
}

const char* CloudTypeOfNamedText(
    const char* name, const char* type, const void* head, size_t size)
{
	static const char* const s_ownNames[]
	    = {".xyz", ".pts", ".xyzrgb", ".xyzn"};
	const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
	if (dot != nullptr) {
		for (const char* own : s_ownNames) {
			if (strcasecmp(dot, own) == 0)
				return "application/x-xyz-points";
		}
	}
	static const char* const s_armoured[] = {"application/pgp-signature",
	    "application/pgp-keys", "application/pgp-encrypted"};
	const std::string_view bytes(static_cast<const char*>(head), size);
	for (const char* armoured : s_armoured) {
		if (type != nullptr && std::strcmp(type, armoured) == 0)
			return bytes.substr(0, 10) == "-----BEGIN"
			           ? nullptr
			           : "application/x-xyz-points";
	}
	return nullptr;
}

VTPoints* ReadPointCloud(cloud_format format, const void* data, size_t size,
    CloudInfo* info, std::string* error)
{
	Builder builder;
	CloudInfo read;
	read.format = format;
	const char* bytes = static_cast<const char*>(data);
	bool ok = false;
	try {
		switch (format) {
		case kCloudPLY:
			ok = ReadPly(bytes, size, &builder, &read, error);
			break;
		case kCloudPCD:
			ok = ReadPcd(bytes, size, &builder, &read, error);
			break;
		case kCloudXYZ:
			ok = ReadXyz(bytes, size, &builder, &read, error);
			break;
		case kCloudLAS:
			ok = ReadLas(bytes, size, &builder, &read, error);
			break;
		case kCloudLAZ:
			*error = "Compressed LAS (LAZ) files are not read.";
			break;
		case kCloudE57:
			*error = "E57 files are not read.";
			break;
		}
	} catch (const std::bad_alloc&) {
		*error = "There is not enough memory for its points.";
		ok = false;
	}
	if (ok)
		read.dropped = builder.DropUnplaced();
	VTPoints* points = ok ? builder.Finish(error) : nullptr;
	if (points != nullptr)
		*info = read;
	return points;
}
