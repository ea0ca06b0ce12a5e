#include "CloudReading.h"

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

struct PlyProperty {
	std::string name;
	ValueType type;
	bool list = false;
	ValueType countType;
};

struct PlyElement {
	std::string name;
	uint64 count = 0;
	std::vector<PlyProperty> properties;
};

bool PlyType(std::string_view name, ValueType* type)
{
	static const struct {
		const char* name;
		value_kind kind;
		size_t size;
	} types[] = {{"char", kSigned, 1}, {"int8", kSigned, 1},
	    {"uchar", kUnsigned, 1}, {"uint8", kUnsigned, 1}, {"short", kSigned, 2},
	    {"int16", kSigned, 2}, {"ushort", kUnsigned, 2},
	    {"uint16", kUnsigned, 2}, {"int", kSigned, 4}, {"int32", kSigned, 4},
	    {"uint", kUnsigned, 4}, {"uint32", kUnsigned, 4}, {"float", kReal, 4},
	    {"float32", kReal, 4}, {"double", kReal, 8}, {"float64", kReal, 8}};
	for (const auto& t : types) {
		if (name == t.name) {
			*type = ValueType{t.kind, t.size};
			return true;
		}
	}
	return false;
}

// Where the vertex's fields are among its properties (-1 for none).
struct VertexFields {
	int index[6] = {-1, -1, -1, -1, -1, -1};

	bool Find(const PlyElement& vertex, CloudInfo* info)
	{
		static const char* const names[6][2] = {{"x", "x"}, {"y", "y"},
		    {"z", "z"}, {"red", "r"}, {"green", "g"}, {"blue", "b"}};
		for (int f = 0; f < 6; f++) {
			for (size_t p = 0; p < vertex.properties.size(); p++) {
				const std::string& name = vertex.properties[p].name;
				if (!vertex.properties[p].list
				    && (name == names[f][0] || name == names[f][1]))
					index[f] = int(p);
			}
		}
		if (index[0] < 0 || index[1] < 0 || index[2] < 0)
			return false;
		info->colored = index[3] >= 0 && index[4] >= 0 && index[5] >= 0;
		info->fields = "x y z";
		if (info->colored) {
			for (int f = 3; f < 6; f++)
				info->fields += " " + vertex.properties[size_t(index[f])].name;
		}
		return true;
	}
};

// What a PLY header announces.
enum ply_format { kAscii, kLittle, kBig };
struct PlyHeader {
	ply_format format = kAscii;
	std::vector<PlyElement> elements;
};

// The header from the "ply" line to "end_header"; false for anything that
// is not one.
bool ReadHeader(Text& text, PlyHeader* header)
{
	std::string_view line;
	if (!text.Line(&line) || line != "ply")
		return false;
	bool formatSeen = false;
	std::vector<PlyElement>& elements = header->elements;
	ply_format& format = header->format;
	bool ended = false;
	while (!ended && text.Line(&line)) {
		const std::vector<std::string_view> words = Words(line);
		if (words.empty() || words[0] == "comment" || words[0] == "obj_info")
			continue;
		if (words[0] == "format" && words.size() == 3) {
			formatSeen = true;
			if (words[1] == "ascii")
				format = kAscii;
			else if (words[1] == "binary_little_endian")
				format = kLittle;
			else if (words[1] == "binary_big_endian")
				format = kBig;
			else
				formatSeen = false;
		} else if (words[0] == "element" && words.size() == 3) {
			PlyElement element;
			element.name = std::string(words[1]);
			if (!Count(words[2], &element.count)) {
				return false;
			}
			elements.push_back(element);
		} else if (words[0] == "property" && !elements.empty()) {
			PlyProperty property;
			if (words.size() == 3 && PlyType(words[1], &property.type)) {
				property.name = std::string(words[2]);
			} else if (words.size() == 5 && words[1] == "list"
			           && PlyType(words[2], &property.countType)
			           && property.countType.kind != kReal
			           && PlyType(words[3], &property.type)) {
				property.list = true;
				property.name = std::string(words[4]);
			} else {
				return false;
			}
			elements.back().properties.push_back(property);
		} else if (words[0] == "end_header") {
			ended = true;
		} else {
			return false;
		}
	}
	return ended && formatSeen;
}

using Vertex = std::vector<PlyElement>::const_iterator;

// The vertices of a text file, after its header:
//   1. the items of the elements before them are stepped over, a line each;
//   2. the vertex lines are read in pieces at once, each into its place;
//   3. the first invalid point in the file's order refuses the file, and a
//      file without all of its lines only when every line it has is valid.
bool ReadAsciiVertices(Text& text, const char* data, size_t size,
    const PlyHeader& header, Vertex vertex, const VertexFields& fields,
    Builder* builder, const CloudInfo* info, std::string* error)
{
	const std::string truncated = EndsBefore(vertex->count);
	std::string_view line;
	// Each item one line, in the order of the elements.
	if (vertex->count > size / 2) {
		*error = truncated;
		return false;
	}
	for (auto e = header.elements.begin(); e != vertex; e++) {
		for (uint64 i = 0; i < e->count; i++) {
			if (!text.Line(&line)) {
				*error = truncated;
				return false;
			}
		}
	}
	if (!builder->Reserve(vertex->count, error))
		return false;
	// The vertices are the next `count` lines: pieces of them are read
	// at once, each into its place. The first invalid point in the
	// file's order is the one reported; a file without all of its
	// lines, only when every line it has is valid.
	std::vector<Piece> pieces = SplitLines(text.Position(), data + size);
	CountLines(&pieces);
	std::vector<uint64> failed(pieces.size(), 0);
	RunParts(pieces.size(), [&](size_t n) {
		const Piece& piece = pieces[n];
		if (piece.before >= vertex->count)
			return;
		const uint64 take = std::min(piece.lines, vertex->count - piece.before);
		Text lines(piece.begin, size_t(piece.end - piece.begin));
		std::string_view line;
		std::vector<float> values(vertex->properties.size());
		// Positions to be shifted are read in double.
		const bool shifted = builder->Shifted();
		std::vector<double> wide(vertex->properties.size());
		std::vector<char> position(vertex->properties.size(), 0);
		for (int c = 0; c < 3; c++)
			position[size_t(fields.index[c])] = 1;
		for (uint64 k = 0; k < take && lines.Line(&line); k++) {
			const uint64 i = piece.before + k;
			ReportEvery(k, take);
			const char* at = line.data();
			const char* lineEnd = at + line.size();
			bool ok = true;
			for (size_t p = 0; ok && p < vertex->properties.size(); p++) {
				const PlyProperty& property = vertex->properties[p];
				float items = 1;
				if (property.list && !NextNumber(at, lineEnd, &items, s_blanks))
					items = -1;
				ok = items >= 0;
				for (float m = 0; ok && m < items; m++) {
					if (shifted && position[p] != 0)
						ok = NextDouble(at, lineEnd, &wide[p], s_blanks);
					else
						ok = NextNumber(at, lineEnd, &values[p], s_blanks);
				}
			}
			if (!ok) {
				failed[n] = i + 1;
				return;
			}
			rgb_color color = s_cloudGrey;
			if (info->colored) {
				for (int c = 0; c < 3; c++) {
					const PlyProperty& p
					    = vertex->properties[size_t(fields.index[3 + c])];
					(&color.red)[c]
					    = ClampedByte(values[size_t(fields.index[3 + c])],
					        p.type.kind == kReal);
				}
			}
			float* xyz = builder->CoordsAt(i);
			for (int c = 0; c < 3; c++) {
				const size_t at = size_t(fields.index[c]);
				xyz[c] = shifted ? builder->Place(c, wide[at]) : values[at];
			}
			*builder->ColorAt(i) = color;
		}
	});
	uint64 lines = 0;
	for (size_t n = 0; n < pieces.size(); n++) {
		if (failed[n] != 0) {
			*error = "Point " + std::to_string(failed[n]) + " is not valid.";
			return false;
		}
		lines += pieces[n].lines;
	}
	if (lines < vertex->count) {
		*error = truncated;
		return false;
	}
	builder->Keep(0, vertex->count);
	return true;
}

// The vertices of a binary file, after its header: the elements before
// them are stepped over, item by item where they hold lists; the usual
// layout is then copied as it lies, any other read value by value.
bool ReadBinaryVertices(const uint8* at, const uint8* end, bool big,
    const PlyHeader& header, Vertex vertex, const VertexFields& fields,
    Builder* builder, const CloudInfo* info, std::string* error)
{
	const std::string truncated = EndsBefore(vertex->count);
	auto skip = [&](const PlyElement& e) {
		for (uint64 i = 0; i < e.count; i++) {
			for (const PlyProperty& p : e.properties) {
				if (!p.list) {
					if (size_t(end - at) < p.type.size)
						return false;
					at += p.type.size;
					continue;
				}
				if (size_t(end - at) < p.countType.size)
					return false;
				const double items = ReadValue(at, p.countType, big);
				at += p.countType.size;
				if (items < 0 || items * double(p.type.size) > double(end - at))
					return false;
				at += size_t(items) * p.type.size;
			}
		}
		return true;
	};
	for (auto e = header.elements.begin(); e != vertex; e++) {
		if (!skip(*e)) {
			*error = truncated;
			return false;
		}
	}
	bool fixed = true;
	size_t stride = 0;
	// The fewest bytes a vertex takes: a list takes at least its count.
	size_t least = 0;
	std::vector<size_t> offsets;
	for (const PlyProperty& p : vertex->properties) {
		fixed = fixed && !p.list;
		offsets.push_back(stride);
		stride += p.type.size;
		least += p.list ? p.countType.size : p.type.size;
	}
	if (double(vertex->count) * double(least) > double(end - at)) {
		*error = truncated;
		return false;
	}
	if (!builder->Reserve(vertex->count, error))
		return false;
	// The usual layout is read as it lies: x, y and z as consecutive
	// floats and red, green and blue as bytes, in this machine's order.
	const auto offsetOf
	    = [&](int field) { return offsets[size_t(fields.index[field])]; };
	const auto typed = [&](int field, value_kind kind, size_t bytes) {
		const ValueType& t
		    = vertex->properties[size_t(fields.index[field])].type;
		return t.kind == kind && t.size == bytes;
	};
	if (!builder->Shifted() && fixed
	    && big == (std::endian::native == std::endian::big)
	    && typed(0, kReal, 4) && typed(1, kReal, 4) && typed(2, kReal, 4)
	    && offsetOf(1) == offsetOf(0) + 4 && offsetOf(2) == offsetOf(0) + 8
	    && (!info->colored
	        || (typed(3, kUnsigned, 1) && typed(4, kUnsigned, 1)
	            && typed(5, kUnsigned, 1)))) {
		const size_t xyz = offsetOf(0);
		const size_t r = info->colored ? offsetOf(3) : 0;
		const size_t g = info->colored ? offsetOf(4) : 0;
		const size_t b = info->colored ? offsetOf(5) : 0;
		const bool colored = info->colored;
		ForRanges(vertex->count, [&](uint64 from, uint64 to) {
			const uint8* item = at + size_t(from) * stride;
			for (uint64 i = from; i < to; i++, item += stride) {
				std::memcpy(builder->CoordsAt(i), item + xyz, 12);
				*builder->ColorAt(i)
				    = colored ? rgb_color{item[r], item[g], item[b], 255}
				              : s_cloudGrey;
			}
		});
		builder->Keep(0, vertex->count);
		return true;
	}
	const auto value = [&](const uint8* item, int field) {
		return ReadValue(item + offsets[size_t(fields.index[field])],
		    vertex->properties[size_t(fields.index[field])].type, big);
	};
	for (uint64 i = 0; i < vertex->count; i++) {
		ReportEvery(i, vertex->count);
		const uint8* item = at;
		if (fixed) {
			at += stride;
		} else {
			// Lists move the fields that follow them: find them anew.
			size_t offset = 0;
			for (size_t p = 0; p < vertex->properties.size(); p++) {
				const PlyProperty& property = vertex->properties[p];
				offsets[p] = offset;
				size_t bytes = property.type.size;
				if (property.list) {
					if (size_t(end - at) < offset + property.countType.size) {
						*error = truncated;
						return false;
					}
					const double items
					    = ReadValue(at + offset, property.countType, big);
					bytes = property.countType.size
					        + size_t(std::max(0.0, items)) * property.type.size;
				}
				offset += bytes;
			}
			if (size_t(end - at) < offset) {
				*error = truncated;
				return false;
			}
			at += offset;
		}
		rgb_color color = s_cloudGrey;
		if (info->colored) {
			for (int c = 0; c < 3; c++) {
				(&color.red)[c] = ClampedByte(value(item, 3 + c),
				    vertex->properties[size_t(fields.index[3 + c])].type.kind
				        == kReal);
			}
		}
		builder->AddPlaced(
		    value(item, 0), value(item, 1), value(item, 2), color);
	}
	return true;
}

} // namespace

bool ReadPly(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	const std::string bad = "Its PLY header is not valid.";
	Text text(data, size);
	PlyHeader header;
	if (!ReadHeader(text, &header)) {
		*error = bad;
		return false;
	}
	const Vertex vertex
	    = std::find_if(header.elements.cbegin(), header.elements.cend(),
	        [](const PlyElement& e) { return e.name == "vertex"; });
	VertexFields fields;
	if (vertex == header.elements.cend() || !fields.Find(*vertex, info)) {
		*error = bad;
		return false;
	}
	if (header.format == kAscii) {
		return ReadAsciiVertices(
		    text, data, size, header, vertex, fields, builder, info, error);
	}
	return ReadBinaryVertices(reinterpret_cast<const uint8*>(text.Position()),
	    reinterpret_cast<const uint8*>(data) + size, header.format == kBig,
	    header, vertex, fields, builder, info, error);
}

} // namespace CloudReading
