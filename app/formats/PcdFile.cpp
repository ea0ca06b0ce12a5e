#include "CloudReading.h"

#include <lzf.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace CloudReading {

namespace {

struct PcdField {
	std::string name;
	ValueType type;
	uint64 count = 1;
	size_t offset = 0;
};

rgb_color PackedColor(uint32 packed)
{
	return rgb_color{
	    uint8(packed >> 16), uint8(packed >> 8), uint8(packed), 255};
}

const char* const s_bad = "Its PCD header is not valid.";

// What a PCD header announces: the fields and where each lies in a point,
// the point count, the kind of data, and which fields are the position
// and the colour (-1 for none).
struct PcdHeader {
	std::vector<PcdField> fields;
	size_t stride = 0;
	uint64 points = 0;
	std::string dataKind;
	int x = -1, y = -1, z = -1, rgb = -1;
};

// The header up to its "DATA" line, with the fields checked and placed;
// false with `error` saying why it is none.
bool ReadHeader(
    Text& text, PcdHeader* header, CloudInfo* info, std::string* error)
{
	std::string_view line;
	std::vector<PcdField>& fields = header->fields;
	std::vector<std::string_view> sizes;
	std::vector<std::string_view> types;
	std::vector<std::string_view> counts;
	uint64& points = header->points;
	uint64 width = 0;
	uint64 height = 1;
	bool pointsSeen = false;
	std::string& dataKind = header->dataKind;
	while (dataKind.empty() && text.Line(&line)) {
		const std::vector<std::string_view> words = Words(line);
		if (words.empty() || words[0][0] == '#')
			continue;
		const std::vector<std::string_view> rest(
		    words.begin() + 1, words.end());
		if (words[0] == "FIELDS") {
			for (std::string_view name : rest)
				fields.push_back(PcdField{std::string(name), {}, 1, 0});
		} else if (words[0] == "SIZE") {
			sizes = rest;
		} else if (words[0] == "TYPE") {
			types = rest;
		} else if (words[0] == "COUNT") {
			counts = rest;
		} else if (words[0] == "WIDTH" && rest.size() == 1) {
			if (!Count(rest[0], &width)) {
				*error = s_bad;
				return false;
			}
		} else if (words[0] == "HEIGHT" && rest.size() == 1) {
			if (!Count(rest[0], &height)) {
				*error = s_bad;
				return false;
			}
		} else if (words[0] == "POINTS" && rest.size() == 1) {
			pointsSeen = Count(rest[0], &points);
		} else if (words[0] == "DATA" && rest.size() == 1) {
			dataKind = std::string(rest[0]);
		} else if (words[0] != "VERSION" && words[0] != "VIEWPOINT") {
			*error = s_bad;
			return false;
		}
	}
	if (!pointsSeen && __builtin_mul_overflow(width, height, &points)) {
		*error = "It announces more points than the toolkit can hold.";
		return false;
	}
	if (fields.empty() || sizes.size() != fields.size()
	    || types.size() != fields.size()
	    || (!counts.empty() && counts.size() != fields.size())) {
		*error = s_bad;
		return false;
	}
	int& x = header->x;
	int& y = header->y;
	int& z = header->z;
	int& rgb = header->rgb;
	size_t& stride = header->stride;
	for (size_t f = 0; f < fields.size(); f++) {
		PcdField& field = fields[f];
		uint64 bytes = 0;
		if (!Count(sizes[f], &bytes) || types[f].size() != 1
		    || (!counts.empty() && !Count(counts[f], &field.count))) {
			*error = s_bad;
			return false;
		}
		const char kind = types[f][0];
		field.type.size = size_t(bytes);
		field.type.kind = kind == 'F'   ? kReal
		                  : kind == 'I' ? kSigned
		                                : kUnsigned;
		const bool sizeOk = kind == 'F' ? (bytes == 4 || bytes == 8)
		                                : (bytes == 1 || bytes == 2
		                                    || bytes == 4 || bytes == 8);
		if ((kind != 'F' && kind != 'I' && kind != 'U') || !sizeOk
		    || field.count == 0 || field.count > 1024) {
			*error = s_bad;
			return false;
		}
		field.offset = stride;
		stride += size_t(bytes * field.count);
		if (field.name == "x")
			x = int(f);
		if (field.name == "y")
			y = int(f);
		if (field.name == "z")
			z = int(f);
		if ((field.name == "rgb" || field.name == "rgba") && bytes == 4)
			rgb = int(f);
	}
	if (x < 0 || y < 0 || z < 0) {
		*error = "It has no x, y and z fields.";
		return false;
	}
	info->colored = rgb >= 0;
	info->fields
	    = "x y z" + (rgb >= 0 ? " " + fields[size_t(rgb)].name : std::string());
	return true;
}

// The points of binary data, from `at` to `end`: consecutive floats in
// this machine's order are copied as they lie, anything else read value by
// value.
bool ReadBinaryPoints(const uint8* at, const uint8* end,
    const PcdHeader& header, Builder* builder, std::string* error)
{
	const std::vector<PcdField>& fields = header.fields;
	const uint64 points = header.points;
	const size_t stride = header.stride;
	const int x = header.x, y = header.y, z = header.z, rgb = header.rgb;
	const std::string truncated = EndsBefore(points);
	const size_t left = size_t(end - at);
	if (double(points) * double(stride) > double(left)) {
		*error = truncated;
		return false;
	}
	if (!builder->Reserve(points, error))
		return false;
	const auto single = [&](int f) {
		return fields[size_t(f)].type.kind == kReal
		       && fields[size_t(f)].type.size == 4;
	};
	// Consecutive floats in this machine's order are read as they lie,
	// unless they are to be shifted.
	if (!builder->Shifted() && std::endian::native == std::endian::little
	    && single(x) && single(y) && single(z)
	    && fields[size_t(y)].offset == fields[size_t(x)].offset + 4
	    && fields[size_t(z)].offset == fields[size_t(x)].offset + 8) {
		const size_t xyz = fields[size_t(x)].offset;
		const size_t color = rgb >= 0 ? fields[size_t(rgb)].offset : 0;
		ForRanges(points, [&](uint64 from, uint64 to) {
			const uint8* item = at + size_t(from) * stride;
			for (uint64 i = from; i < to; i++, item += stride) {
				std::memcpy(builder->CoordsAt(i), item + xyz, 12);
				uint32 packed = 0;
				if (rgb >= 0)
					std::memcpy(&packed, item + color, 4);
				*builder->ColorAt(i)
				    = rgb >= 0 ? PackedColor(packed) : s_cloudGrey;
			}
		});
		builder->Keep(0, points);
		return true;
	}
	for (uint64 i = 0; i < points; i++, at += stride) {
		ReportEvery(i, points);
		rgb_color color = s_cloudGrey;
		if (rgb >= 0) {
			uint32 packed;
			std::memcpy(&packed, at + fields[size_t(rgb)].offset, 4);
			color = PackedColor(packed);
		}
		builder->AddPlaced(ReadValue(at + fields[size_t(x)].offset,
		                       fields[size_t(x)].type, false),
		    ReadValue(
		        at + fields[size_t(y)].offset, fields[size_t(y)].type, false),
		    ReadValue(
		        at + fields[size_t(z)].offset, fields[size_t(z)].type, false),
		    color);
	}
	return true;
}

// LZF gives back at most this many bytes for each byte it takes: a
// back reference of three bytes stands for at most 264.
const uint64 s_mostExpansion = 88;

// The points of compressed binary data, from `at` to `end`: the sizes
// before and after compression (two 32-bit words), then the LZF stream of
// every point's first field, every point's second, and so on. The sizes
// are checked against the file and the header before anything is
// allocated.
bool ReadCompressedPoints(const uint8* at, const uint8* end,
    const PcdHeader& header, Builder* builder, std::string* error)
{
	const std::vector<PcdField>& fields = header.fields;
	const uint64 points = header.points;
	const int x = header.x, y = header.y, z = header.z, rgb = header.rgb;
	uint32 compressed = 0;
	uint32 uncompressed = 0;
	if (end - at < 8) {
		*error = EndsBefore(points);
		return false;
	}
	std::memcpy(&compressed, at, 4);
	std::memcpy(&uncompressed, at + 4, 4);
	at += 8;
	if (compressed > size_t(end - at)) {
		*error = EndsBefore(points);
		return false;
	}
	if (double(points) * double(header.stride) != double(uncompressed)
	    || uint64(uncompressed) > uint64(compressed) * s_mostExpansion) {
		*error = "Its compressed data is not valid.";
		return false;
	}
	if (!builder->Reserve(points, error))
		return false;
	std::unique_ptr<uint8[]> data(
	    new (std::nothrow) uint8[size_t(uncompressed) + 1]);
	if (data == nullptr) {
		*error = "There is not enough memory for its points.";
		return false;
	}
	if (uncompressed > 0
	    && lzf_decompress(at, compressed, data.get(), uncompressed)
	           != uncompressed) {
		*error = "Its compressed data is not valid.";
		return false;
	}
	// Where each field's values start: the fields one after the other,
	// each of every point.
	std::vector<size_t> block(fields.size());
	size_t start = 0;
	for (size_t f = 0; f < fields.size(); f++) {
		block[f] = start;
		start += size_t(points) * fields[f].type.size * size_t(fields[f].count);
	}
	const uint8* values = data.get();
	const auto value = [&](int f, uint64 i) {
		const PcdField& field = fields[size_t(f)];
		return ReadValue(
		    values + block[size_t(f)]
		        + size_t(i) * field.type.size * size_t(field.count),
		    field.type, false);
	};
	ForRanges(points, [&](uint64 from, uint64 to) {
		for (uint64 i = from; i < to; i++) {
			float* xyz = builder->CoordsAt(i);
			xyz[0] = builder->Place(0, value(x, i));
			xyz[1] = builder->Place(1, value(y, i));
			xyz[2] = builder->Place(2, value(z, i));
			rgb_color color = s_cloudGrey;
			if (rgb >= 0) {
				uint32 packed;
				std::memcpy(&packed,
				    values + block[size_t(rgb)]
				        + 4 * size_t(i) * size_t(fields[size_t(rgb)].count),
				    4);
				color = PackedColor(packed);
			}
			*builder->ColorAt(i) = color;
		}
	});
	builder->Keep(0, points);
	return true;
}

// The points of text data, a line each; the first line that is no point
// refuses the file. `size` is the whole file's.
bool ReadAsciiPoints(Text& text, size_t size, const PcdHeader& header,
    Builder* builder, std::string* error)
{
	const std::vector<PcdField>& fields = header.fields;
	const uint64 points = header.points;
	const int x = header.x, y = header.y, z = header.z, rgb = header.rgb;
	const std::string truncated = EndsBefore(points);
	std::string_view line;
	if (points > size / 2) {
		*error = truncated;
		return false;
	}
	if (!builder->Reserve(points, error))
		return false;
	// The position of each field's first word on a line.
	std::vector<size_t> word(fields.size());
	size_t words = 0;
	for (size_t f = 0; f < fields.size(); f++) {
		word[f] = words;
		words += size_t(fields[f].count);
	}
	uint64 read = 0;
	std::vector<std::string_view> values;
	while (read < points && text.Line(&line)) {
		ReportEvery(read, points);
		SplitWords(line, &values);
		if (values.empty())
			continue;
		double v[3];
		if (values.size() < words || !Number(values[word[size_t(x)]], &v[0])
		    || !Number(values[word[size_t(y)]], &v[1])
		    || !Number(values[word[size_t(z)]], &v[2])) {
			*error = "Point " + std::to_string(read + 1) + " is not valid.";
			return false;
		}
		rgb_color color = s_cloudGrey;
		if (rgb >= 0) {
			double packed = 0;
			if (!Number(values[word[size_t(rgb)]], &packed)) {
				*error = "Point " + std::to_string(read + 1) + " is not valid.";
				return false;
			}
			// A float field holds the colour's bits; an integer its value,
			// which must be one of 32 bits, signed or not.
			uint32 bits;
			if (fields[size_t(rgb)].type.kind == kReal) {
				// Beyond a float's range the bits are an infinity's.
				const float f
				    = std::fabs(packed) <= double(FLT_MAX) || std::isnan(packed)
				          ? float(packed)
				      : packed > 0 ? HUGE_VALF
				                   : -HUGE_VALF;
				std::memcpy(&bits, &f, 4);
			} else if (packed >= -2147483648.0 && packed < 4294967296.0) {
				bits = uint32(int64(packed));
			} else {
				*error = "Point " + std::to_string(read + 1) + " is not valid.";
				return false;
			}
			color = PackedColor(bits);
		}
		builder->AddPlaced(v[0], v[1], v[2], color);
		read++;
	}
	if (read < points) {
		*error = truncated;
		return false;
	}
	return true;
}

} // namespace

bool ReadPcd(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	Text text(data, size);
	PcdHeader header;
	if (!ReadHeader(text, &header, info, error))
		return false;
	if (header.dataKind == "binary") {
		return ReadBinaryPoints(reinterpret_cast<const uint8*>(text.Position()),
		    reinterpret_cast<const uint8*>(data) + size, header, builder,
		    error);
	}
	if (header.dataKind == "binary_compressed") {
		return ReadCompressedPoints(
		    reinterpret_cast<const uint8*>(text.Position()),
		    reinterpret_cast<const uint8*>(data) + size, header, builder,
		    error);
	}
	if (header.dataKind != "ascii") {
		*error = s_bad;
		return false;
	}
	return ReadAsciiPoints(text, size, header, builder, error);
}

} // namespace CloudReading
