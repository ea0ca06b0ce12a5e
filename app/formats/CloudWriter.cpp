#include "CloudWriter.h"

#include "TextPointFile.h"

#include <ReplaceFile.h>
#include <VTPoints.h>
#include <VTThreads.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

using Sink = std::function<status_t(const char* bytes, size_t size)>;

// Points formatted a block at a time: a few megabytes of file, whatever
// the set's size.
const uint32 s_blockPoints = 65536;

// A value's bytes, little-endian.
template <class T> void PutLittle(std::string* out, T value)
{
	char bytes[sizeof(T)];
	std::memcpy(bytes, &value, sizeof(T));
	if constexpr (std::endian::native == std::endian::big)
		std::reverse(bytes, bytes + sizeof(T));
	out->append(bytes, sizeof(T));
}

// A far cloud's shift, added back to every position: the positions are
// then written in double.
struct AddedShift {
	bool any = false;
	double offset[3] = {0, 0, 0};
};

std::string Header(
    const VTPoints& points, cloud_write_format format, const AddedShift& shift)
{
	const std::string count = std::to_string(points.CountPoints());
	const std::string position = shift.any ? "double" : "float";
	switch (format) {
	case kWritePlyBinary:
	case kWritePlyAscii:
		return std::string("ply\nformat ")
		       + (format == kWritePlyAscii ? "ascii" : "binary_little_endian")
		       + " 1.0\ncomment written by the Vantrel Toolkit\nelement vertex "
		       + count + "\nproperty " + position + " x\nproperty " + position
		       + " y\nproperty " + position
		       + " z\n"
		         "property uchar red\nproperty uchar green\nproperty uchar "
		         "blue\n"
		         "end_header\n";
	case kWritePcdBinary:
		return "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\n"
		       "FIELDS x y z rgb\nSIZE "
		       + std::string(shift.any ? "8 8 8" : "4 4 4")
		       + " 4\nTYPE F F F F\nCOUNT 1 1 1 1\n"
		         "WIDTH "
		       + count + "\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " + count
		       + "\nDATA binary\n";
	default:
		return std::string();
	}
}

void PutPosition(std::string* out, const float* xyz, const AddedShift& shift)
{
	for (int c = 0; c < 3; c++) {
		if (shift.any)
			PutLittle(out, double(xyz[c]) + shift.offset[c]);
		else
			PutLittle(out, xyz[c]);
	}
}

void PutPoint(std::string* out, const float* xyz, rgb_color color,
    cloud_write_format format, const AddedShift& shift)
{
	switch (format) {
	case kWritePlyBinary:
		PutPosition(out, xyz, shift);
		{
			const char rgb[3]
			    = {char(color.red), char(color.green), char(color.blue)};
			out->append(rgb, 3);
		}
		break;
	case kWritePcdBinary:
		PutPosition(out, xyz, shift);
		PutLittle(out, uint32(color.red) << 16 | uint32(color.green) << 8
		                   | uint32(color.blue));
		break;
	case kWritePlyAscii:
	case kWriteXyz: {
		// The line in place, appended at once: a number's shortest text
		// takes at most 24 characters, a byte 3.
		char line[3 * 25 + 3 * 4 + 1];
		char* at = line;
		char* const end = line + sizeof(line);
		for (int c = 0; c < 3; c++) {
			at = shift.any
			         ? std::to_chars(at, end, double(xyz[c]) + shift.offset[c])
			               .ptr
			         : std::to_chars(at, end, xyz[c]).ptr;
			*at++ = ' ';
		}
		const uint8 channels[3] = {color.red, color.green, color.blue};
		for (int c = 0; c < 3; c++) {
			at = std::to_chars(at, end, unsigned(channels[c])).ptr;
			*at++ = c < 2 ? ' ' : '\n';
		}
		out->append(line, size_t(at - line));
		break;
	}
	case kWriteTextPoints:
		break;
	}
}

// Blocks are formatted on several threads at once, and handed to the sink
// in their order: the bytes are those of formatting the points one by one.
status_t FormatCloud(const VTPoints& points, cloud_write_format format,
    const AddedShift& shift, const Sink& sink)
{
	const std::string header = Header(points, format, shift);
	status_t status = sink(header.data(), header.size());
	const uint32 count = points.CountPoints();
	const float* coords = points.Coords();
	const rgb_color* colors = points.Colors();
	const size_t workers = count > s_blockPoints ? VTPrivate::CoreCount(16) : 1;
	// As many points a block as spread the set evenly over the workers'
	// rounds: a round of one block would take as long as a full one.
	const uint64 rounds = (uint64(count) + uint64(s_blockPoints) * workers - 1)
	                      / (uint64(s_blockPoints) * workers);
	const uint64 blockPoints
	    = std::max<uint64>(1, (uint64(count) + rounds * workers - 1)
	                              / std::max<uint64>(rounds * workers, 1));
	std::vector<std::string> blocks(workers);
	for (uint64 first = 0; first < count && status == B_OK;
	     first += blockPoints * workers) {
		VTPrivate::RunParts(workers, [&](size_t w) {
			std::string& block = blocks[w];
			block.clear();
			// Room for a block's lines at once (text lines stay below this).
			block.reserve(size_t(blockPoints) * 72);
			const uint64 from
			    = std::min<uint64>(count, first + w * blockPoints);
			const uint64 to = std::min<uint64>(count, from + blockPoints);
			for (uint64 i = from; i < to; i++)
				PutPoint(
				    &block, coords + 3 * size_t(i), colors[i], format, shift);
		});
		for (size_t w = 0; w < workers && status == B_OK; w++) {
			if (!blocks[w].empty())
				status = sink(blocks[w].data(), blocks[w].size());
		}
	}
	return status;
}

AddedShift ShiftOf(const double* shift)
{
	AddedShift added;
	if (shift != nullptr) {
		for (int c = 0; c < 3; c++)
			added.offset[c] = shift[c];
		added.any = shift[0] != 0 || shift[1] != 0 || shift[2] != 0;
	}
	return added;
}

} // namespace

cloud_write_format WriteFormatOfName(const char* name)
{
	const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
	if (dot == nullptr)
		return kWriteTextPoints;
	std::string extension(dot);
	for (char& c : extension)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	if (extension == ".ply")
		return kWritePlyBinary;
	if (extension == ".pcd")
		return kWritePcdBinary;
	if (extension == ".xyz")
		return kWriteXyz;
	return kWriteTextPoints;
}

const char* ExtensionOf(cloud_write_format format)
{
	switch (format) {
	case kWritePlyBinary:
	case kWritePlyAscii:
		return ".ply";
	case kWritePcdBinary:
		return ".pcd";
	case kWriteXyz:
		return ".xyz";
	case kWriteTextPoints:
		break;
	}
	return ".txt";
}

status_t WriteCloudFile(const char* path, const VTPoints& points,
    cloud_write_format format, const double* shift)
{
	if (format == kWriteTextPoints)
		return WriteTextPointFile(path, points);
	if (path == nullptr || *path == '\0' || points.CountPoints() == 0)
		return B_BAD_VALUE;
	return BPrivate::ReplaceFile(path, [&](int fd) -> status_t {
		try {
			return FormatCloud(points, format, ShiftOf(shift),
			    [fd](const char* bytes, size_t size) {
				    return BPrivate::WriteFully(fd, bytes, size);
			    });
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
	});
}

status_t WriteCloudData(const VTPoints& points, cloud_write_format format,
    std::string* data, const double* shift)
{
	if (format == kWriteTextPoints)
		return WriteTextPointData(points, data);
	if (data == nullptr || points.CountPoints() == 0)
		return B_BAD_VALUE;
	try {
		std::string bytes;
		// Room for most files in one go: binary records are 15 or 16 bytes,
		// text lines rarely longer than 64.
		const bool binary
		    = format == kWritePlyBinary || format == kWritePcdBinary;
		bytes.reserve(512 + size_t(points.CountPoints()) * (binary ? 16 : 64));
		FormatCloud(points, format, ShiftOf(shift),
		    [&bytes](const char* at, size_t size) {
			    bytes.append(at, size);
			    return B_OK;
		    });
		data->swap(bytes);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}
