// What the point-cloud readers share: the set they fill, the text of a
// file cut into lines and words, values of binary files, and the pieces
// and ranges they read on several threads at once. Each format reads in a
// file of its own (PlyFile.cpp, PcdFile.cpp, XyzFile.cpp); VTCloudFile.h is
// what the rest of the application sees. Kept inline for the readers'
// inner loops.
#ifndef _CLOUD_READING_H
#define _CLOUD_READING_H

#include "LinePieces.h"
#include "VTCloudFile.h"

#include <VTBusy.h>

#include <VTColorConversion.h>
#include <VTThreads.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CloudReading {

using VTPrivate::ClampedByte;
using VTPrivate::CoreCount;
using VTPrivate::RunParts;

// The most threads that a reader's pieces or ranges run on.
const size_t s_mostPieces = 8;

// The points as they are read, into arrays of the size announced, and the
// one check every reader makes before it asks for memory: that the count
// fits a set. A builder may carry a shift, which readers subtract from the
// positions they have in double before they round them to floats.
class Builder {
public:
	void SetShift(const double shift[3])
	{
		for (int c = 0; c < 3; c++)
			fShift[c] = shift[c];
		fShifted = shift[0] != 0 || shift[1] != 0 || shift[2] != 0;
	}
	bool Shifted() const { return fShifted; }
	double ShiftOf(int axis) const { return fShift[axis]; }
	// A position read in double, shifted and rounded.
	float Place(int axis, double value) const
	{
		return float(value - fShift[axis]);
	}
	void AddPlaced(double x, double y, double z, rgb_color color)
	{
		Add(Place(0, x), Place(1, y), Place(2, z), color);
	}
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
		// One look over the points on several threads: whether any has
		// no position, and the bounds of those that have one.
		struct Look {
			bool hole = false;
			float low[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
			float high[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
		};
		const size_t parts = std::clamp<size_t>(
		    size_t(fCount / 262144), 1, CoreCount(s_mostPieces));
		std::vector<Look> looks(parts);
		RunParts(parts, [&](size_t n) {
			Look look;
			for (uint64 i = fCount * n / parts; i < fCount * (n + 1) / parts;
			     i++) {
				if (!placed(i)) {
					look.hole = true;
					continue;
				}
				const float* xyz = CoordsAt(i);
				for (int c = 0; c < 3; c++) {
					look.low[c] = std::min(look.low[c], xyz[c]);
					look.high[c] = std::max(look.high[c], xyz[c]);
				}
			}
			looks[n] = look;
		});
		bool holes = false;
		for (int c = 0; c < 3; c++) {
			fLow[c] = HUGE_VAL;
			fHigh[c] = -HUGE_VAL;
		}
		for (const Look& look : looks) {
			holes = holes || look.hole;
			for (int c = 0; c < 3; c++) {
				fLow[c] = std::min(fLow[c], double(look.low[c]));
				fHigh[c] = std::max(fHigh[c], double(look.high[c]));
			}
		}
		if (!holes)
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

	// The least and the largest coordinate of the points on each axis,
	// from their floats, as DropUnplaced() found them; false for no points.
	bool Bounds(double low[3], double high[3]) const
	{
		if (fCount == 0)
			return false;
		for (int c = 0; c < 3; c++) {
			low[c] = fLow[c];
			high[c] = fHigh[c];
		}
		return true;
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
	double fShift[3] = {0, 0, 0};
	bool fShifted = false;
	double fLow[3] = {0, 0, 0};
	double fHigh[3] = {0, 0, 0};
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
	// `carriageReturns` false: the text is known to hold none, which
	// spares looking for them.
	Text(const char* data, size_t size, bool carriageReturns = true)
	    : fAt(data), fEnd(data + size), fCarriageReturns(carriageReturns)
	{
	}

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
		const char* cr = fCarriageReturns ? static_cast<const char*>(
		                     std::memchr(fAt, '\r', size_t(stop - fAt)))
		                                  : nullptr;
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
	bool fCarriageReturns;
};

// Text files are read in line-aligned pieces on several threads at once;
// a piece is at least this large, but for the last.
inline size_t s_pieceSize = size_t(1) << 20;

struct Piece {
	const char* begin;
	const char* end;
	// Its lines, as Text::Line() reads them.
	uint64 lines = 0;
	// The lines (or points) of the pieces before it.
	uint64 before = 0;
	// Whether it holds a CR.
	bool carriageReturns = true;
};

// Reading text is work for the processor, not for memory: text is read on
// as many threads as the toolkit's own text reader takes.
const size_t s_mostTextPieces = 16;

// [begin, end) cut into pieces of whole lines, each with its line count
// to come.
inline std::vector<Piece> SplitLines(const char* begin, const char* end)
{
	std::vector<Piece> pieces;
	for (const LinePiece& cut :
	    CutIntoLines(begin, end, s_pieceSize, s_mostTextPieces))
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

// The LFs of [begin, end), and whether there is a CR among them, in one
// pass sixteen bytes at a time.
inline uint64 CountLineFeeds(const char* begin, const char* end, bool* sawCR)
{
	uint64 count = 0;
	const char* at = begin;
#if defined(__SSE2__)
	const __m128i lf = _mm_set1_epi8('\n');
	const __m128i cr = _mm_set1_epi8('\r');
	__m128i crs = _mm_setzero_si128();
	for (; end - at >= 16; at += 16) {
		const __m128i bytes
		    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
		count += uint64(__builtin_popcount(
		    unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))));
		crs = _mm_or_si128(crs, _mm_cmpeq_epi8(bytes, cr));
	}
	*sawCR = _mm_movemask_epi8(crs) != 0;
#else
	*sawCR = false;
#endif
	for (; at < end; at++) {
		count += *at == '\n';
		*sawCR = *sawCR || *at == '\r';
	}
	return count;
}

// Counts the lines of every piece at once, and what comes before each.
inline void CountLines(std::vector<Piece>* pieces)
{
	RunParts(pieces->size(), [pieces](size_t i) {
		Piece& piece = (*pieces)[i];
		const size_t size = size_t(piece.end - piece.begin);
		bool sawCR = false;
		const uint64 lineFeeds = CountLineFeeds(piece.begin, piece.end, &sawCR);
		piece.carriageReturns = sawCR;
		if (!sawCR) {
			piece.lines = lineFeeds;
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

// What separates the words of a line: blanks, and the characters given.
struct Separators {
	bool table[256] = {};

	explicit Separators(const char* others)
	{
		table[uint8(' ')] = table[uint8('\t')] = table[uint8('\r')] = true;
		for (const char* c = others; *c != '\0'; c++)
			table[uint8(*c)] = true;
	}
	bool operator()(char c) const { return table[uint8(c)]; }
};

const Separators s_blanks("");

// The words of a line, split at blanks (or at the separators given), into
// a list that the caller keeps from line to line.
inline void SplitWords(std::string_view line,
    std::vector<std::string_view>* words,
    const Separators& separator = s_blanks)
{
	words->clear();
	size_t i = 0;
	while (i < line.size()) {
		while (i < line.size() && separator(line[i]))
			i++;
		size_t start = i;
		while (i < line.size() && !separator(line[i]))
			i++;
		if (i > start)
			words->push_back(line.substr(start, i - start));
	}
}

inline std::vector<std::string_view> Words(
    std::string_view line, const Separators& separator = s_blanks)
{
	std::vector<std::string_view> words;
	SplitWords(line, &words, separator);
	return words;
}

// What a reader says of a compressed LAS file (LAZ), which it does not read.
const char* const s_compressedLas = "Compressed LAS (LAZ) files are not read.";

// A whole word as a number, any spelling from_chars reads (and a leading
// plus sign), correctly rounded.
inline bool Number(std::string_view word, double* value)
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
	// Read as a float at once: through a double, a number halfway between
	// two floats once rounded could round the wrong way.
	const char* from = start < p && *start == '+' ? start + 1 : start;
	if (p == start)
		return false;
	const auto result = std::from_chars(from, p, *value);
	if (result.ec == std::errc::result_out_of_range) {
		// Beyond a float's range: infinite, or zero, as a double would
		// round it.
		double wide = 0;
		if (!Number(std::string_view(start, size_t(p - start)), &wide))
			return false;
		*value = float(wide);
		return true;
	}
	return result.ec == std::errc() && result.ptr == p;
}

// The next number of a line from `p` on, as a double, for positions that
// are shifted before they are rounded; false as NextNumber() says.
inline bool NextDouble(
    const char*& p, const char* end, double* value, const Separators& separator)
{
	while (p < end && separator(*p))
		p++;
	const char* start = p;
	while (p < end && !separator(*p))
		p++;
	return p != start
	       && Number(std::string_view(start, size_t(p - start)), value);
}

inline bool Count(std::string_view word, uint64* value)
{
	const auto result
	    = std::from_chars(word.data(), word.data() + word.size(), *value);
	return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// Values in binary files.

enum value_kind { kSigned, kUnsigned, kReal };

struct ValueType {
	value_kind kind = kReal;
	size_t size = 0;
};

// Reads one value of the type at `at`, in the file's byte order.
inline double ReadValue(const uint8* at, ValueType type, bool bigEndian)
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

// What a reader says of a file that ends before its `count` points.
inline std::string EndsBefore(uint64 count)
{
	return "It ends before its " + std::to_string(count) + " points.";
}

// The readers of the formats: the file's points into `builder`, what it
// held into `info`; false with `error` saying why.
bool ReadPly(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error);
bool ReadPcd(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error);
bool ReadXyz(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error);
bool ReadLas(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error);

} // namespace CloudReading

#endif
