// LAS 1.0 to 1.4, the lidar exchange format: a public header, variable
// length records, then the point records, all little-endian.
//
// Every record format from 0 to 10 is read: its coordinates are integers
// that the header's scale and offset turn into positions (in double, then
// rounded to the set's floats), and formats 2, 3, 5, 7, 8 and 10 carry a
// colour of three 16-bit channels. Many writers put 8-bit values in them;
// a file whose channels all stay within 0 to 255 is read so, any other
// scaled from 16 bits to bytes. Bytes a record has beyond its format's
// (the "extra bytes" of LAS 1.4) are stepped over. Compressed files (LAZ,
// the format's compression bits set) are refused by name.
#include "CloudReading.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace CloudReading {

namespace {

// Where the public header keeps what is read here.
const size_t s_versionMinor = 25;
const size_t s_headerSize = 94;
const size_t s_pointOffset = 96;
const size_t s_recordFormat = 104;
const size_t s_recordLength = 105;
const size_t s_legacyCount = 107;
const size_t s_scale = 131;
const size_t s_offset = 155;
const size_t s_count64 = 247;
// The header of LAS 1.0 to 1.2; 1.4 adds a 64-bit point count at 247.
const size_t s_smallestHeader = 227;
const size_t s_headerWithCount64 = 255;

template <class T> T At(const char* data, size_t offset)
{
	T value;
	std::memcpy(&value, data + offset, sizeof(T));
	return value;
}

// A record format's own bytes, and where its colour lies (0 for none).
struct RecordFormat {
	size_t size;
	size_t color;
};

const RecordFormat s_recordFormats[11] = {{20, 0}, {28, 0}, {26, 20}, {34, 28},
    {57, 0}, {63, 28}, {30, 0}, {36, 30}, {38, 30}, {59, 0}, {67, 30}};

inline uint8 ScaledChannel(uint16 value, bool wide)
{
	return wide ? uint8((uint32(value) * 255 + 32767) / 65535) : uint8(value);
}

} // namespace

bool ReadLas(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	// 1. The header, checked against the file before anything is kept.
	const std::string bad = "Its LAS header is not valid.";
	if (size < s_smallestHeader || std::memcmp(data, "LASF", 4) != 0) {
		*error = bad;
		return false;
	}
	const uint8 formatByte = At<uint8>(data, s_recordFormat);
	if ((formatByte & 0xC0) != 0) {
		*error = s_compressedLas;
		return false;
	}
	const uint8 format = formatByte;
	const size_t headerSize = At<uint16>(data, s_headerSize);
	const size_t pointOffset = At<uint32>(data, s_pointOffset);
	const size_t recordLength = At<uint16>(data, s_recordLength);
	if (format > 10 || headerSize < s_smallestHeader || headerSize > size
	    || pointOffset < headerSize || pointOffset > size
	    || recordLength < s_recordFormats[format].size) {
		*error = bad;
		return false;
	}
	uint64 count = At<uint32>(data, s_legacyCount);
	if (At<uint8>(data, s_versionMinor) >= 4
	    && headerSize >= s_headerWithCount64 && count == 0)
		count = At<uint64>(data, s_count64);
	if (count > (size - pointOffset) / recordLength) {
		*error = EndsBefore(count);
		return false;
	}
	double scale[3];
	double offset[3];
	for (int c = 0; c < 3; c++) {
		scale[c] = At<double>(data, s_scale + 8 * size_t(c));
		offset[c] = At<double>(data, s_offset + 8 * size_t(c));
	}
	if (!builder->Reserve(count, error))
		return false;

	// 2. With a colour, whether its channels are 8 or 16 bits wide.
	const char* const records = data + pointOffset;
	const size_t colorAt = s_recordFormats[format].color;
	std::vector<char> wide(CoreCount(s_mostPieces), 0);
	if (colorAt != 0) {
		const size_t parts = std::min<size_t>(
		    wide.size(), size_t(std::max<uint64>(count / 1000000, 1)));
		RunParts(parts, [&](size_t n) {
			for (uint64 i = count * n / parts; i < count * (n + 1) / parts;
			     i++) {
				const char* rgb = records + i * recordLength + colorAt;
				if ((At<uint16>(rgb, 0) | At<uint16>(rgb, 2)
				        | At<uint16>(rgb, 4))
				    > 255) {
					wide[n] = 1;
					return;
				}
			}
		});
	}
	const bool wideColors
	    = std::find(wide.begin(), wide.end(), 1) != wide.end();

	// 3. The points, in ranges at once.
	ForRanges(count, [&](uint64 from, uint64 to) {
		const char* record = records + from * recordLength;
		for (uint64 i = from; i < to; i++, record += recordLength) {
			float* xyz = builder->CoordsAt(i);
			for (int c = 0; c < 3; c++) {
				xyz[c] = builder->Place(
				    c, double(At<int32>(record, 4 * size_t(c))) * scale[c]
				           + offset[c]);
			}
			rgb_color color = s_cloudGrey;
			if (colorAt != 0) {
				color = rgb_color{
				    ScaledChannel(At<uint16>(record, colorAt), wideColors),
				    ScaledChannel(At<uint16>(record, colorAt + 2), wideColors),
				    ScaledChannel(At<uint16>(record, colorAt + 4), wideColors),
				    255};
			}
			*builder->ColorAt(i) = color;
		}
	});
	builder->Keep(0, count);
	info->colored = colorAt != 0;
	info->fields = "x y z" + std::string(info->colored ? " red green blue" : "")
	               + " (record format " + std::to_string(format) + ")";
	return true;
}

} // namespace CloudReading
