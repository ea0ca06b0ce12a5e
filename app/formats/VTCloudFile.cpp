#include "VTCloudFile.h"

#include "LinePieces.h"

#include <VTBusy.h>
#include <VTColorConversion.h>
#include <VTThreads.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

using VTPrivate::ClampedByte;
using VTPrivate::CoreCount;
using VTPrivate::RunParts;

// The most threads that a reader's pieces or ranges run on.
const size_t s_mostPieces = 8;

// The points as they are read, into arrays of the size announced, and the
// one check every reader makes before it asks for memory: that the count
// fits a set.
class Builder {
public:
	bool Reserve(uint64 count, std::string* error)
	{
		if (count > UINT32_MAX) {
			*error = "It announces more points than the toolkit can hold.";
			return false;
		}
		fCoords.reset(new (std::nothrow) float[3 * size_t(count) + 3]);
		fColors.reset(new (std::nothrow) rgb_color[size_t(count) + 1]);
		if (fCoords == nullptr || fColors == nullptr) {
			*error = "There is not enough memory for its "
			         + std::to_string(count) + " points.";
			return false;
		}
		fCapacity = count;
		return true;
	}
	// Room for point `index`, for readers that fill pieces at once.
	float* CoordsAt(uint64 index) { return &fCoords[3 * size_t(index)]; }
	rgb_color* ColorAt(uint64 index) { return &fColors[size_t(index)]; }
	// Moves `count` points from `from` down to the end of those kept.
	void Keep(uint64 from, uint64 count)
	{
		if (from != fCount) {
			std::memmove(CoordsAt(fCount), CoordsAt(from), 12 * size_t(count));
			std::memmove(ColorAt(fCount), ColorAt(from), 4 * size_t(count));
		}
		fCount += count;
	}
	// Room for the next point; the readers never add more than reserved.
	float* NextCoords() { return &fCoords[3 * size_t(fCount)]; }
	rgb_color* NextColor() { return &fColors[size_t(fCount)]; }
	void Added() { fCount++; }
	void Add(float x, float y, float z, rgb_color color)
	{
		if (fCount >= fCapacity)
			return;
		float* xyz = NextCoords();
		xyz[0] = x;
		xyz[1] = y;
		xyz[2] = z;
		*NextColor() = color;
		fCount++;
	}
	uint64 Count() const { return fCount; }
	// Leaves out the points without a position (a NaN or an infinite
	// coordinate: organised clouds mark their holes so), keeping the order
	// of the others; gives how many went. Most files have none, which the
	// look at once on several threads tells.
	uint64 DropUnplaced()
	{
		const auto placed = [this](uint64 i) {
			const float* xyz = CoordsAt(i);
			return std::isfinite(xyz[0]) && std::isfinite(xyz[1])
			       && std::isfinite(xyz[2]);
		};
		const size_t parts = std::clamp<size_t>(
		    size_t(fCount / 1000000), 1, CoreCount(s_mostPieces));
		std::vector<char> holes(parts, 0);
		RunParts(parts, [&](size_t n) {
			for (uint64 i = fCount * n / parts; i < fCount * (n + 1) / parts;
			     i++) {
				if (!placed(i)) {
					holes[n] = 1;
					return;
				}
			}
		});
		if (std::find(holes.begin(), holes.end(), 1) == holes.end())
			return 0;
		uint64 kept = 0;
		for (uint64 i = 0; i < fCount; i++) {
			if (!placed(i))
				continue;
			if (kept != i) {
				std::memcpy(CoordsAt(kept), CoordsAt(i), 12);
				*ColorAt(kept) = *ColorAt(i);
			}
			kept++;
		}
		const uint64 dropped = fCount - kept;
		fCount = kept;
		return dropped;
	}
	VTPoints* Finish(std::string* error)
	{
		try {
			return new VTPoints(unsigned(fCount), fCoords.get(), fColors.get());
		} catch (const std::bad_alloc&) {
			*error = "There is not enough memory for its points.";
			return nullptr;
		}
	}

private:
	std::unique_ptr<float[]> fCoords;
	std::unique_ptr<rgb_color[]> fColors;
	uint64 fCapacity = 0;
	uint64 fCount = 0;
};

// Tells how far reading has come every million items: of `count` items,
// or, when the count is not known, at byte `offset` of `size`.
inline void ReportEvery(
    uint64 item, uint64 count, ptrdiff_t offset = 0, size_t size = 0)
{
	if ((item & 0xFFFFF) != 0xFFFFF)
		return;
	ReportProgress(
	    count > 0 ? float(double(item) / double(count))
	              : float(double(offset) / double(std::max<size_t>(size, 1))));
}

// The text of a file, read line by line and word by word.
class Text {
public:
	Text(const char* data, size_t size) : fAt(data), fEnd(data + size) {}

	bool AtEnd() const { return fAt >= fEnd; }
	const char* Position() const { return fAt; }
	void SetPosition(const char* at) { fAt = at; }

	// The next line without its line end (LF, CR-LF or a CR alone), or
	// false at the end.
	bool Line(std::string_view* line)
	{
		if (fAt >= fEnd)
			return false;
		const char* end = static_cast<const char*>(
		    std::memchr(fAt, '\n', size_t(fEnd - fAt)));
		const char* stop = end != nullptr ? end : fEnd;
		const char* cr = static_cast<const char*>(
		    std::memchr(fAt, '\r', size_t(stop - fAt)));
		if (cr != nullptr && cr + 1 != end) {
			// A CR alone ends the line.
			*line = std::string_view(fAt, size_t(cr - fAt));
			fAt = cr + 1;
			return true;
		}
		const char* last = cr != nullptr ? cr : stop;
		*line = std::string_view(fAt, size_t(last - fAt));
		fAt = end != nullptr ? end + 1 : fEnd;
		return true;
	}

private:
	const char* fAt;
	const char* fEnd;
};

// Text files are read in line-aligned pieces on several threads at once;
// a piece is at least this large, but for the last.
size_t s_pieceSize = size_t(1) << 20;

struct Piece {
	const char* begin;
	const char* end;
	// Its lines, as Text::Line() reads them.
	uint64 lines = 0;
	// The lines (or points) of the pieces before it.
	uint64 before = 0;
};

// [begin, end) cut into pieces of whole lines, each with its line count
// to come.
std::vector<Piece> SplitLines(const char* begin, const char* end)
{
	std::vector<Piece> pieces;
	for (const LinePiece& cut :
	    CutIntoLines(begin, end, s_pieceSize, s_mostPieces))
		pieces.push_back(Piece{cut.begin, cut.end});
	return pieces;
}

// Runs `work(from, to)` over [0, count) in ranges of a million items or
// more, at once; the first range here, telling how far it has come.
template <class Work> void ForRanges(uint64 count, const Work& work)
{
	const uint64 least = 1000000;
	const size_t parts
	    = size_t(std::clamp<uint64>(count / least, 1, CoreCount(s_mostPieces)));
	RunParts(parts, [&](size_t n) {
		const uint64 from = count * n / parts;
		const uint64 to = count * (n + 1) / parts;
		if (n != 0) {
			work(from, to);
			return;
		}
		for (uint64 at = from; at < to; at += least) {
			work(at, std::min(to, at + least));
			ReportProgress(float(double(at) / double(to)));
		}
	});
}

// Counts the lines of every piece at once, and what comes before each.
void CountLines(std::vector<Piece>* pieces)
{
	RunParts(pieces->size(), [pieces](size_t i) {
		Piece& piece = (*pieces)[i];
		const size_t size = size_t(piece.end - piece.begin);
		if (std::memchr(piece.begin, '\r', size) == nullptr) {
			piece.lines = uint64(std::count(piece.begin, piece.end, '\n'));
		} else {
			// As Text::Line() ends lines: a CR alone ends one too. No
			// piece ends inside a CR-LF.
			for (const char* c = piece.begin; c < piece.end; c++) {
				piece.lines
				    += *c == '\n'
				       || (*c == '\r' && (c + 1 == piece.end || c[1] != '\n'));
			}
		}
		if (size > 0 && piece.end[-1] != '\n' && piece.end[-1] != '\r')
			piece.lines++;
	});
	uint64 before = 0;
	for (Piece& piece : *pieces) {
		piece.before = before;
		before += piece.lines;
	}
}

// What separates the words of a line: blanks, and commas where asked.
struct Separators {
	bool table[256] = {};

	explicit Separators(bool commas)
	{
		table[uint8(' ')] = table[uint8('\t')] = table[uint8('\r')] = true;
		table[uint8(',')] = commas;
	}
	bool operator()(char c) const { return table[uint8(c)]; }
};

const Separators s_blanks(false);
const Separators s_blanksAndCommas(true);

// The words of a line, split at blanks, into a list that the caller keeps
// from line to line.
void SplitWords(std::string_view line, std::vector<std::string_view>* words)
{
	words->clear();
	size_t i = 0;
	while (i < line.size()) {
		while (i < line.size() && s_blanks(line[i]))
			i++;
		size_t start = i;
		while (i < line.size() && !s_blanks(line[i]))
			i++;
		if (i > start)
			words->push_back(line.substr(start, i - start));
	}
}

std::vector<std::string_view> Words(std::string_view line)
{
	std::vector<std::string_view> words;
	SplitWords(line, &words);
	return words;
}

// A whole word as a number, any spelling from_chars reads (and a leading
// plus sign), correctly rounded.
bool Number(std::string_view word, double* value)
{
	const char* begin = word.data();
	const char* end = begin + word.size();
	if (begin < end && *begin == '+')
		begin++;
	const auto result = std::from_chars(begin, end, *value);
	return result.ec == std::errc() && result.ptr == end;
}

// Up to 2^24 for the digits and ten decimals, both the digits and the power
// of ten are exact floats, so their one quotient is the correctly rounded
// float.
const float s_floatPowers[11]
    = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// The next number of a line from `p` on: false when there is none, or when
// the next word is no number. Plain decimals are read in the same pass
// that finds the word's end; other spellings go through Number().
__attribute__((always_inline)) inline bool NextNumber(
    const char*& p, const char* end, float* value, const Separators& separator)
{
	while (p < end && separator(*p))
		p++;
	const char* start = p;
	bool negative = false;
	if (p < end && (*p == '-' || *p == '+'))
		negative = *p++ == '-';
	uint32 mantissa = 0;
	int digits = 0;
	int decimals = 0;
	for (; p < end && unsigned(*p - '0') < 10 && digits < 9; p++, digits++)
		mantissa = mantissa * 10 + uint32(*p - '0');
	if (p < end && *p == '.') {
		for (p++; p < end && unsigned(*p - '0') < 10 && digits < 9;
		     p++, digits++, decimals++)
			mantissa = mantissa * 10 + uint32(*p - '0');
	}
	if (digits > 0 && mantissa <= (1u << 24) && decimals <= 10
	    && (p == end || separator(*p))) {
		const float magnitude = float(mantissa) / s_floatPowers[decimals];
		*value = negative ? -magnitude : magnitude;
		return true;
	}
	p = start;
	while (p < end && !separator(*p))
		p++;
	double wide = 0;
	if (p == start
	    || !Number(std::string_view(start, size_t(p - start)), &wide))
		return false;
	*value = float(wide);
	return true;
}

bool Count(std::string_view word, uint64* value)
{
	const auto result
	    = std::from_chars(word.data(), word.data() + word.size(), *value);
	return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// --- values in binary files
// ---------------------------------------------------

enum value_kind { kSigned, kUnsigned, kReal };

struct ValueType {
	value_kind kind = kReal;
	size_t size = 0;
};

// Reads one value of the type at `at`, in the file's byte order.
double ReadValue(const uint8* at, ValueType type, bool bigEndian)
{
	uint8 bytes[8];
	std::memcpy(bytes, at, type.size);
	if (bigEndian)
		std::reverse(bytes, bytes + type.size);
	switch (type.size) {
	case 1:
		return type.kind == kSigned ? double(int8(bytes[0])) : double(bytes[0]);
	case 2: {
		uint16 v;
		std::memcpy(&v, bytes, 2);
		return type.kind == kSigned ? double(int16(v)) : double(v);
	}
	case 4: {
		if (type.kind == kReal) {
			float f;
			std::memcpy(&f, bytes, 4);
			return f;
		}
		uint32 v;
		std::memcpy(&v, bytes, 4);
		return type.kind == kSigned ? double(int32(v)) : double(v);
	}
	default: {
		if (type.kind == kReal) {
			double d;
			std::memcpy(&d, bytes, 8);
			return d;
		}
		uint64 v;
		std::memcpy(&v, bytes, 8);
		return type.kind == kSigned ? double(int64(v)) : double(v);
	}
	}
}

// --- PLY
// ----------------------------------------------------------------------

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

bool ReadPly(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	const std::string bad = "Its PLY header is not valid.";
	Text text(data, size);
	std::string_view line;
	if (!text.Line(&line) || line != "ply") {
		*error = bad;
		return false;
	}
	enum { kAscii, kLittle, kBig } format = kAscii;
	bool formatSeen = false;
	std::vector<PlyElement> elements;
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
				*error = bad;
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
				*error = bad;
				return false;
			}
			elements.back().properties.push_back(property);
		} else if (words[0] == "end_header") {
			ended = true;
		} else {
			*error = bad;
			return false;
		}
	}
	const auto vertex = std::find_if(elements.begin(), elements.end(),
	    [](const PlyElement& e) { return e.name == "vertex"; });
	VertexFields fields;
	if (!ended || !formatSeen || vertex == elements.end()
	    || !fields.Find(*vertex, info)) {
		*error = bad;
		return false;
	}
	const std::string truncated
	    = "It ends before its " + std::to_string(vertex->count) + " points.";

	if (format == kAscii) {
		// Each item one line, in the order of the elements.
		if (vertex->count > size / 2) {
			*error = truncated;
			return false;
		}
		for (auto e = elements.begin(); e != vertex; e++) {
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
			const uint64 take
			    = std::min(piece.lines, vertex->count - piece.before);
			Text lines(piece.begin, size_t(piece.end - piece.begin));
			std::string_view line;
			std::vector<float> values(vertex->properties.size());
			for (uint64 k = 0; k < take && lines.Line(&line); k++) {
				const uint64 i = piece.before + k;
				ReportEvery(k, take);
				const char* at = line.data();
				const char* lineEnd = at + line.size();
				bool ok = true;
				for (size_t p = 0; ok && p < vertex->properties.size(); p++) {
					const PlyProperty& property = vertex->properties[p];
					float items = 1;
					if (property.list
					    && !NextNumber(at, lineEnd, &items, s_blanks))
						items = -1;
					ok = items >= 0;
					for (float m = 0; ok && m < items; m++)
						ok = NextNumber(at, lineEnd, &values[p], s_blanks);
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
				xyz[0] = values[size_t(fields.index[0])];
				xyz[1] = values[size_t(fields.index[1])];
				xyz[2] = values[size_t(fields.index[2])];
				*builder->ColorAt(i) = color;
			}
		});
		uint64 lines = 0;
		for (size_t n = 0; n < pieces.size(); n++) {
			if (failed[n] != 0) {
				*error
				    = "Point " + std::to_string(failed[n]) + " is not valid.";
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

	// Binary: step over the elements before the vertices, item by item
	// where they hold lists.
	const bool big = format == kBig;
	const uint8* at = reinterpret_cast<const uint8*>(text.Position());
	const uint8* end = reinterpret_cast<const uint8*>(data) + size;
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
	for (auto e = elements.begin(); e != vertex; e++) {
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
	if (fixed && big == (std::endian::native == std::endian::big)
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
		builder->Add(float(value(item, 0)), float(value(item, 1)),
		    float(value(item, 2)), color);
	}
	return true;
}

// --- PCD
// ----------------------------------------------------------------------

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

bool ReadPcd(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	const std::string bad = "Its PCD header is not valid.";
	Text text(data, size);
	std::string_view line;
	std::vector<PcdField> fields;
	std::vector<std::string_view> sizes;
	std::vector<std::string_view> types;
	std::vector<std::string_view> counts;
	uint64 points = 0;
	uint64 width = 0;
	uint64 height = 1;
	bool pointsSeen = false;
	std::string dataKind;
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
				*error = bad;
				return false;
			}
		} else if (words[0] == "HEIGHT" && rest.size() == 1) {
			if (!Count(rest[0], &height)) {
				*error = bad;
				return false;
			}
		} else if (words[0] == "POINTS" && rest.size() == 1) {
			pointsSeen = Count(rest[0], &points);
		} else if (words[0] == "DATA" && rest.size() == 1) {
			dataKind = std::string(rest[0]);
		} else if (words[0] != "VERSION" && words[0] != "VIEWPOINT") {
			*error = bad;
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
		*error = bad;
		return false;
	}
	int x = -1, y = -1, z = -1, rgb = -1;
	size_t stride = 0;
	for (size_t f = 0; f < fields.size(); f++) {
		PcdField& field = fields[f];
		uint64 bytes = 0;
		if (!Count(sizes[f], &bytes) || types[f].size() != 1
		    || (!counts.empty() && !Count(counts[f], &field.count))) {
			*error = bad;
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
			*error = bad;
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
	const std::string truncated
	    = "It ends before its " + std::to_string(points) + " points.";

	if (dataKind == "binary") {
		const uint8* at = reinterpret_cast<const uint8*>(text.Position());
		const size_t left
		    = size_t(reinterpret_cast<const uint8*>(data) + size - at);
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
		// Consecutive floats in this machine's order are read as they lie.
		if (std::endian::native == std::endian::little && single(x) && single(y)
		    && single(z)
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
			builder->Add(float(ReadValue(at + fields[size_t(x)].offset,
			                 fields[size_t(x)].type, false)),
			    float(ReadValue(at + fields[size_t(y)].offset,
			        fields[size_t(y)].type, false)),
			    float(ReadValue(at + fields[size_t(z)].offset,
			        fields[size_t(z)].type, false)),
			    color);
		}
		return true;
	}
	if (dataKind != "ascii") {
		*error = dataKind == "binary_compressed"
		             ? "Compressed PCD files are not read."
		             : bad;
		return false;
	}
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
		builder->Add(float(v[0]), float(v[1]), float(v[2]), color);
		read++;
	}
	if (read < points) {
		*error = truncated;
		return false;
	}
	return true;
}

// --- XYZ
// ----------------------------------------------------------------------

bool ReadXyz(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	// Pieces of lines are read at once, each into its place after the
	// lines before it, then moved together. The first point of the file
	// says whether it has colours; the first line that is no point, in the
	// file's order, is the one reported.
	std::vector<Piece> pieces = SplitLines(data, data + size);
	CountLines(&pieces);
	const uint64 lines
	    = pieces.empty() ? 0 : pieces.back().before + pieces.back().lines;
	if (!builder->Reserve(lines, error))
		return false;
	struct Outcome {
		uint64 points = 0;
		uint64 badLine = 0;  // from 1 in the file, 0 for none
		int firstValues = 0; // of the piece's first point, 0 for none
	};
	std::vector<Outcome> outcomes(pieces.size());
	RunParts(pieces.size(), [&](size_t n) {
		const Piece& piece = pieces[n];
		Outcome& outcome = outcomes[n];
		Text text(piece.begin, size_t(piece.end - piece.begin));
		std::string_view line;
		uint64 number = piece.before;
		while (text.Line(&line)) {
			number++;
			ReportEvery(number, 0, line.data() - piece.begin,
			    size_t(piece.end - piece.begin));
			const char* at = line.data();
			const char* end = at + line.size();
			while (at < end
			       && (*at == ' ' || *at == '\t' || *at == '\r' || *at == ','))
				at++;
			if (at == end || *at == '#')
				continue;
			float v[6];
			int count = 0;
			while (count < 6 && at < end
			       && NextNumber(at, end, &v[count], s_blanksAndCommas))
				count++;
			if (count < 3) {
				outcome.badLine = number;
				return;
			}
			if (outcome.firstValues == 0)
				outcome.firstValues = count;
			const uint64 index = piece.before + outcome.points;
			float* xyz = builder->CoordsAt(index);
			xyz[0] = v[0];
			xyz[1] = v[1];
			xyz[2] = v[2];
			*builder->ColorAt(index)
			    = count >= 6 ? rgb_color{ClampedByte(v[3], false),
			          ClampedByte(v[4], false), ClampedByte(v[5], false), 255}
			                 : s_cloudGrey;
			outcome.points++;
		}
	});
	info->colored = false;
	for (size_t n = 0; n < pieces.size(); n++) {
		if (outcomes[n].badLine != 0) {
			*error = "Line " + std::to_string(outcomes[n].badLine)
			         + " is not a point.";
			return false;
		}
	}
	for (const Outcome& outcome : outcomes) {
		if (outcome.firstValues != 0) {
			info->colored = outcome.firstValues >= 6;
			break;
		}
	}
	for (size_t n = 0; n < pieces.size(); n++)
		builder->Keep(pieces[n].before, outcomes[n].points);
	// A file whose first point has no colour is grey throughout.
	if (!info->colored)
		std::fill(builder->ColorAt(0),
		    builder->ColorAt(0) + size_t(builder->Count()), s_cloudGrey);
	info->fields = info->colored ? "x y z r g b" : "x y z";
	return true;
}

} // namespace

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
	        {"application/x-xyz-points", kCloudXYZ}};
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
