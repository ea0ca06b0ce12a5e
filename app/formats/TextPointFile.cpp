#include "TextPointFile.h"

#include "LinePieces.h"

#include <VTBusy.h>

#include <GraphicsDefs.h>
#include <ReplaceFile.h>
#include <VTColorConversion.h>
#include <VTPoints.h>
#include <VTThreads.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace {

using VTPrivate::CoreCount;
using VTPrivate::RunParts;
using VTPrivate::WrappedUnitByteExact;

// Sets of more points than this are read and written in two halves on two
// threads; for smaller ones starting a thread costs about what it saves.
const uint32 s_parallelPoints = 100000;
// Large data is read in pieces of at least this many bytes, one per core;
// tests make them small.
size_t s_pieceBytes = size_t(1) << 20;
const size_t s_mostPieces = 16;
// Sets are saved a block at a time, a piece's worth of text (lines are
// about 48 bytes).
uint32 SaveBlockPoints()
{
	return uint32(std::clamp<size_t>(s_pieceBytes / 48, 1, 65536));
}

// Every point needs a line of its own, and a point line is longer than
// three bytes, so data of n bytes cannot hold more than n / 3 points.
const uint32 s_minPointLineBytes = 3;

// Nothing reads the fourth colour byte; opaque is what a plain colour
// means everywhere else in the toolkit.
const uint8 s_loadedAlpha = 255;

inline bool IsBreak(char c)
{
	return c == '\r' || c == '\n';
}

// White space of the C locale, which is what scanf skips.
inline bool IsSpace(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

// Whether a line begins with '#' and the given marker letter.
inline bool IsMarked(const char* line, const char* lineEnd, char marker)
{
	return lineEnd - line >= 2 && line[0] == '#' && line[1] == marker;
}

// Splits data into lines at CR and LF bytes, skipping runs of breaks. The
// next CR and the next LF found are remembered between lines, so each byte
// is searched once even in a file that uses only one of the two.
class LineScanner {
public:
	LineScanner(const char* current, const char* end)
	    : fCurrent(current), fEnd(end), fNextCR(nullptr), fNextLF(nullptr)
	{
	}

	const char* Current() const { return fCurrent; }

	// The next non-empty line, [*line, *lineEnd); false when none is left.
	bool Next(const char** line, const char** lineEnd)
	{
		while (fCurrent < fEnd && IsBreak(*fCurrent))
			fCurrent++;
		if (fCurrent == fEnd)
			return false;
		fNextCR = NextOf('\r', fNextCR);
		fNextLF = NextOf('\n', fNextLF);
		const char* stop = std::min(fNextCR, fNextLF);
		*line = fCurrent;
		*lineEnd = stop;
		fCurrent = stop < fEnd ? stop + 1 : fEnd;
		return true;
	}

private:
	// A remembered position at or after the cursor is still the next one:
	// it was the first from an earlier cursor.
	const char* NextOf(char c, const char* remembered) const
	{
		if (remembered != nullptr && remembered >= fCurrent)
			return remembered;
		const void* found = std::memchr(fCurrent, c, fEnd - fCurrent);
		return found != nullptr ? static_cast<const char*>(found) : fEnd;
	}

	const char* fCurrent;
	const char* fEnd;
	const char* fNextCR;
	const char* fNextLF;
};

// The count as sscanf(" %d") reads it from the text: white space, an
// optional sign, decimal digits. glibc converts the digits with strtol,
// which saturates at the range of long, and stores the low 32 bits of that
// in the int; the count keeps those bits. A NUL byte ends the text as it
// ends a C string. False, with the count untouched, when no digit follows.
bool ParseCount(const char* p, const char* end, uint32* count)
{
	while (p < end && IsSpace(*p))
		p++;
	bool negative = false;
	if (p < end && (*p == '+' || *p == '-')) {
		negative = *p == '-';
		p++;
	}
	if (p == end || !IsDigit(*p))
		return false;

	const uint64 limit = negative ? uint64(INT64_MAX) + 1 : uint64(INT64_MAX);
	uint64 magnitude = 0;
	for (; p < end && IsDigit(*p); p++) {
		const uint64 digit = uint64(*p - '0');
		if (magnitude > (limit - digit) / 10)
			magnitude = limit;
		else
			magnitude = magnitude * 10 + digit;
	}
	*count = uint32(negative ? 0 - magnitude : magnitude);
	return true;
}

const float s_powersOfTen[]
    = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
const int s_maxExactPower = 10;
const uint64 s_maxExactMantissa = uint64(1) << 24;
const int s_maxExactDigits = 19;

enum NumberResult {
	kNumberRead,
	// Only white space was left: sscanf converts no more numbers.
	kNumberMissing,
	// Not a plain decimal number followed by white space: sscanf decides.
	kNumberUnusual,
};

// One plain decimal number, after white space: [+-] digits [. digits]
// [e [+-] digits], with a digit somewhere before the exponent, followed by
// white space or the end of the line. Any other spelling (hexadecimal,
// "inf", "nan", a number run into other text) is left to sscanf.
//
// Up to 2^24 for the digits and ten decimals, both the digits and the power
// of ten are exact floats, so their one quotient is the correctly rounded
// value, as strtof gives it. Other plain numbers go to from_chars, which
// rounds correctly as well; values that leave the range of float go to
// sscanf, which gives them as strtof does.
NumberResult ReadNumber(const char*& p, const char* end, float* value)
{
	while (p < end && IsSpace(*p))
		p++;
	if (p == end)
		return kNumberMissing;

	const char* number = p;
	bool negative = false;
	if (*p == '+' || *p == '-') {
		negative = *p == '-';
		p++;
		// from_chars takes a minus sign but no plus sign.
		if (!negative)
			number = p;
	}
	uint64 mantissa = 0;
	int digits = 0;
	int decimals = 0;
	for (; p < end && IsDigit(*p); p++, digits++)
		mantissa = mantissa * 10 + uint64(*p - '0');
	if (p < end && *p == '.') {
		for (p++; p < end && IsDigit(*p); p++, digits++, decimals++)
			mantissa = mantissa * 10 + uint64(*p - '0');
	}
	if (digits == 0)
		return kNumberUnusual;
	bool exponent = false;
	if (p < end && (*p == 'e' || *p == 'E')) {
		exponent = true;
		p++;
		if (p < end && (*p == '+' || *p == '-'))
			p++;
		if (p == end || !IsDigit(*p))
			return kNumberUnusual;
		while (p < end && IsDigit(*p))
			p++;
	}
	if (p < end && !IsSpace(*p))
		return kNumberUnusual;

	if (!exponent && digits <= s_maxExactDigits
	    && mantissa <= s_maxExactMantissa && decimals <= s_maxExactPower) {
		const float magnitude = float(mantissa) / s_powersOfTen[decimals];
		*value = negative ? -magnitude : magnitude;
		return kNumberRead;
	}
	float converted = 0;
	const std::from_chars_result result = std::from_chars(number, p, converted);
	if (result.ec != std::errc() || result.ptr != p)
		return kNumberUnusual;
	*value = converted;
	return kNumberRead;
}

// sscanf itself, on a NUL-terminated copy of the text. Lines of usual
// length are copied to the stack; a longer one that finds no memory for its
// copy counts as a line without six numbers.
bool ScanPoint(const char* text, const char* end, float (&values)[6])
{
	const size_t length = size_t(end - text);
	char local[512];
	std::string heap;
	const char* copy = local;
	if (length < sizeof(local)) {
		std::memcpy(local, text, length);
		local[length] = '\0';
	} else {
		try {
			heap.assign(text, end);
		} catch (const std::bad_alloc&) {
			return false;
		}
		copy = heap.c_str();
	}
	return std::sscanf(copy, " %f %f %f %f %f %f", &values[0], &values[1],
	           &values[2], &values[3], &values[4], &values[5])
	       == 6;
}

// The six numbers of a point line's text as sscanf(" %f %f %f %f %f %f")
// converts them; false when it would convert fewer than six.
bool ParsePoint(const char* text, const char* end, float (&values)[6])
{
	const char* p = text;
	for (float& value : values) {
		switch (ReadNumber(p, end, &value)) {
		case kNumberRead:
			break;
		case kNumberMissing:
			return false;
		case kNumberUnusual:
			return ScanPoint(text, end, values);
		}
	}
	return true;
}

struct ChunkResult {
	uint32 points = 0;
	// Reading stopped at a point line without six numbers.
	bool badLine = false;
};

// Reads up to `limit` point lines of [begin, end) into arrays with room for
// that many points, and stops at the first point line that does not hold
// six numbers. Lines of other kinds are skipped.
ChunkResult ReadPoints(const char* begin, const char* end, uint32 limit,
    float* coords, rgb_color* colors)
{
	ChunkResult result;
	LineScanner lines(begin, end);
	const char* line;
	const char* lineEnd;
	const double span = double(std::max<ptrdiff_t>(1, end - begin));
	while (result.points < limit && lines.Next(&line, &lineEnd)) {
		if (!IsMarked(line, lineEnd, 'P'))
			continue;
		if ((result.points & 0xFFFF) == 0xFFFF)
			ReportProgress(float(double(line - begin) / span));
		float values[6];
		if (!ParsePoint(line + 2, lineEnd, values)) {
			result.badLine = true;
			break;
		}
		float* xyz = coords + 3 * size_t(result.points);
		xyz[0] = values[0];
		xyz[1] = values[1];
		xyz[2] = values[2];
		colors[result.points] = rgb_color{WrappedUnitByteExact(values[3]),
		    WrappedUnitByteExact(values[4]), WrappedUnitByteExact(values[5]),
		    s_loadedAlpha};
		result.points++;
	}
	return result;
}

enum ReadOutcome {
	kReadComplete,
	kReadBadLine,
	kReadEndOfData,
};

ReadOutcome OutcomeOf(const ChunkResult& result, uint32 count)
{
	if (result.points == count)
		return kReadComplete;
	return result.badLine ? kReadBadLine : kReadEndOfData;
}

// Reads `count` points from the data after the count line. Large data is
// read in pieces at once:
//   1. cut the data after line breaks into pieces of at least
//      s_pieceBytes, one per core;
//   2. read the first piece into the result arrays here, each other into
//      arrays of its own on a thread of its own, up to its first bad line;
//   3. take the pieces' points in order until there are `count`, stopping
//      at a piece that ended on a bad line first, and copy them in place
//      at once.
// The outcome is that of reading the lines in order: a bad line counts only
// when it comes before the last point needed.
ReadOutcome ReadAllPoints(const char* begin, const char* end, uint32 count,
    float* coords, rgb_color* colors)
{
	struct Piece {
		const char* begin = nullptr;
		const char* end = nullptr;
		std::unique_ptr<float[]> coords;
		std::unique_ptr<rgb_color[]> colors;
		uint32 room = 0;
		ChunkResult result;
		// Where its points go, and how many of them are taken.
		uint32 at = 0;
		uint32 taken = 0;
	};
	std::vector<Piece> pieces;
	for (const LinePiece& cut :
	    CutIntoLines(begin, end, s_pieceBytes, s_mostPieces)) {
		Piece piece;
		piece.begin = cut.begin;
		piece.end = cut.end;
		if (!pieces.empty()) {
			piece.room = uint32(std::min<size_t>(
			    count, size_t(cut.end - cut.begin) / s_minPointLineBytes + 1));
			piece.coords.reset(
			    new (std::nothrow) float[3 * size_t(piece.room)]);
			piece.colors.reset(new (std::nothrow) rgb_color[piece.room]);
			if (!piece.coords || !piece.colors)
				return OutcomeOf(
				    ReadPoints(begin, end, count, coords, colors), count);
		}
		pieces.push_back(std::move(piece));
	}
	if (pieces.size() <= 1)
		return OutcomeOf(ReadPoints(begin, end, count, coords, colors), count);

	RunParts(pieces.size(), [&](size_t i) {
		Piece& piece = pieces[i];
		piece.result
		    = i == 0 ? ReadPoints(piece.begin, piece.end, count, coords, colors)
		             : ReadPoints(piece.begin, piece.end, piece.room,
		                 piece.coords.get(), piece.colors.get());
	});

	uint32 taken = pieces[0].result.points;
	ReadOutcome outcome = kReadEndOfData;
	if (taken == count)
		outcome = kReadComplete;
	else if (pieces[0].result.badLine)
		outcome = kReadBadLine;
	for (size_t i = 1; i < pieces.size() && outcome == kReadEndOfData; i++) {
		Piece& piece = pieces[i];
		piece.at = taken;
		piece.taken = std::min(piece.result.points, count - taken);
		taken += piece.taken;
		if (taken == count)
			outcome = kReadComplete;
		else if (piece.result.badLine)
			outcome = kReadBadLine;
	}
	if (outcome != kReadComplete)
		return outcome;
	RunParts(pieces.size() - 1, [&](size_t i) {
		const Piece& piece = pieces[i + 1];
		if (piece.taken == 0)
			return;
		std::memcpy(coords + 3 * size_t(piece.at), piece.coords.get(),
		    3 * size_t(piece.taken) * sizeof(float));
		std::memcpy(colors + piece.at, piece.colors.get(),
		    size_t(piece.taken) * sizeof(rgb_color));
	});
	return kReadComplete;
}

// printf("%1.4f") of a float widened to double, without printf. The value
// is m x 2^e exactly; below 2^50 the product with 10^4 fits 64 bits and is
// rounded to an integer here, to nearest with ties to even as printf does.
// Larger values go to to_chars, which prints the same exact digits. NaN
// and the infinities are spelled as glibc spells them, with their sign.
const int s_maxExactShift = 25;
const int s_maxLineBytes = 2 + 3 * 48 + 3 * 8 + 1;

char* FormatFixed4(char* out, float value)
{
	uint32 bits;
	std::memcpy(&bits, &value, sizeof(bits));
	const bool negative = (bits >> 31) != 0;
	const uint32 exponentField = (bits >> 23) & 0xff;
	const uint64 fraction = bits & 0x7fffff;
	if (exponentField == 0xff) {
		if (negative)
			*out++ = '-';
		std::memcpy(out, fraction == 0 ? "inf" : "nan", 3);
		return out + 3;
	}
	const uint64 mantissa
	    = exponentField == 0 ? fraction : fraction | (uint64(1) << 23);
	const int shift = exponentField == 0 ? -149 : int(exponentField) - 150;
	if (shift > s_maxExactShift) {
		return std::to_chars(
		    out, out + 48, double(value), std::chars_format::fixed, 4)
		    .ptr;
	}

	uint64 scaled;
	if (shift >= 0) {
		scaled = (mantissa << shift) * 10000;
	} else if (-shift >= 40) {
		// The product is below 2^38, so the value is below a quarter of
		// the last decimal.
		scaled = 0;
	} else {
		const int right = -shift;
		const uint64 product = mantissa * 10000;
		const uint64 rest = product & ((uint64(1) << right) - 1);
		const uint64 half = uint64(1) << (right - 1);
		scaled = product >> right;
		if (rest > half || (rest == half && (scaled & 1) != 0))
			scaled++;
	}

	if (negative)
		*out++ = '-';
	out = std::to_chars(out, out + 24, scaled / 10000).ptr;
	uint32 decimals = uint32(scaled % 10000);
	out[0] = '.';
	for (int i = 4; i >= 1; i--) {
		out[i] = char('0' + decimals % 10);
		decimals /= 10;
	}
	return out + 5;
}

// The printed form of every colour byte: the byte / 255.0, rounded to
// float, with four decimals. All 256 are six characters long.
struct ColorTexts {
	char text[256][6];

	ColorTexts()
	{
		for (int byte = 0; byte < 256; byte++) {
			char buffer[64];
			FormatFixed4(buffer, float(byte / 255.0));
			std::memcpy(text[byte], buffer, 6);
		}
	}
};

const ColorTexts& TheColorTexts()
{
	static const ColorTexts texts;
	return texts;
}

// Writes the point lines of points [first, last) from `out` on, which has
// room for s_maxLineBytes a point; gives the end of what was written.
char* FormatPoints(const VTPoints& points, uint32 first, uint32 last, char* out)
{
	const ColorTexts& colorTexts = TheColorTexts();
	const float* coords = points.Coords();
	const rgb_color* colors = points.Colors();
	for (uint32 i = first; i < last; i++) {
		*out++ = '#';
		*out++ = 'P';
		const float* xyz = coords + 3 * size_t(i);
		for (int axis = 0; axis < 3; axis++) {
			out = FormatFixed4(out, xyz[axis]);
			*out++ = ' ';
		}
		const uint8 bytes[3] = {colors[i].red, colors[i].green, colors[i].blue};
		for (int c = 0; c < 3; c++) {
			std::memcpy(out, colorTexts.text[bytes[c]], 6);
			out += 6;
			*out++ = c < 2 ? ' ' : '\n';
		}
	}
	return out;
}

// Where formatted text goes, in order; anything but B_OK stops the
// formatting.
using TextSink = std::function<status_t(const char* text, size_t size)>;

// The file's text, handed to `sink` in order: the count line, then the
// point lines in blocks. A round of blocks, one per core, is formatted at
// once into buffers that every round uses again, so a file of any size
// needs only a few blocks' worth of memory, which is never cleared first.
status_t FormatFile(const VTPoints& points, const TextSink& sink)
{
	const uint32 count = points.CountPoints();
	const std::string header = "#N" + std::to_string(count) + "\n";
	status_t status = sink(header.data(), header.size());
	const size_t workers
	    = count > s_parallelPoints ? CoreCount(s_mostPieces) : 1;
	const uint32 block = std::min<uint32>(count, SaveBlockPoints());
	std::vector<std::unique_ptr<char[]>> buffers(workers);
	std::vector<size_t> used(workers, 0);
	for (std::unique_ptr<char[]>& buffer : buffers) {
		buffer.reset(new (std::nothrow) char[size_t(block) * s_maxLineBytes]);
		if (buffer == nullptr)
			return B_NO_MEMORY;
	}
	for (uint64 first = 0; first < count && status == B_OK;
	     first += uint64(block) * workers) {
		RunParts(workers, [&](size_t w) {
			const uint64 from
			    = std::min<uint64>(count, first + uint64(w) * block);
			const uint64 to = std::min<uint64>(count, from + block);
			char* start = buffers[w].get();
			used[w] = size_t(
			    FormatPoints(points, uint32(from), uint32(to), start) - start);
		});
		for (size_t w = 0; w < workers && status == B_OK; w++) {
			if (used[w] > 0)
				status = sink(buffers[w].get(), used[w]);
		}
		ReportProgress(float(double(first) / double(count)));
	}
	return status;
}

} // namespace

namespace {

// The count of the first "#N" line, which ends the search even when it
// holds no number, and where the lines after it start; 0 for none, or for
// one the data cannot hold.
uint32 PointCount(const char* data, uint32 size, const char** after)
{
	uint32 count = 0;
	LineScanner lines(data, data + size);
	const char* line;
	const char* lineEnd;
	while (lines.Next(&line, &lineEnd)) {
		if (IsMarked(line, lineEnd, 'N')) {
			ParseCount(line + 2, lineEnd, &count);
			break;
		}
	}
	*after = lines.Current();
	return count <= size / s_minPointLineBytes ? count : 0;
}

} // namespace

bool HasPointCount(const char* data, uint32 size)
{
	const char* after;
	return data != nullptr && PointCount(data, size, &after) != 0;
}

text_read_outcome ReadTextPoints(
    const char* data, uint32 size, VTPoints** points)
{
	*points = nullptr;
	const char* const end = data + size;
	const char* body = nullptr;
	const uint32 count = PointCount(data, size, &body);
	if (count == 0)
		return kTextInvalid;

	std::unique_ptr<float[]> coords(
	    new (std::nothrow) float[3 * size_t(count)]);
	std::unique_ptr<rgb_color[]> colors(new (std::nothrow) rgb_color[count]);
	if (!coords || !colors)
		return kTextInvalid;
	switch (ReadAllPoints(body, end, count, coords.get(), colors.get())) {
	case kReadComplete:
		*points = new VTPoints(count, coords.get(), colors.get());
		return kTextRead;
	case kReadBadLine:
		return kTextBadLine;
	case kReadEndOfData:
		break;
	}
	return kTextEndTooSoon;
}

bool NextTextLine(
    const char** at, const char* end, const char** line, const char** lineEnd)
{
	LineScanner lines(*at, end);
	const bool found = lines.Next(line, lineEnd);
	*at = lines.Current();
	return found;
}

size_t SetTextPieceSize(size_t bytes)
{
	const size_t old = s_pieceBytes;
	s_pieceBytes = std::max<size_t>(bytes, 1);
	return old;
}

status_t WriteTextPointData(const VTPoints& points, std::string* data)
{
	if (data == nullptr || points.CountPoints() == 0)
		return B_BAD_VALUE;
	try {
		std::string text;
		// Most lines take about 50 bytes: room for them in one go.
		text.reserve(16 + size_t(points.CountPoints()) * 52);
		const status_t status
		    = FormatFile(points, [&text](const char* bytes, size_t size) {
			      text.append(bytes, size);
			      return B_OK;
		      });
		if (status != B_OK)
			return status;
		data->swap(text);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t WriteTextPointFile(const char* path, const VTPoints& points)
{
	if (path == nullptr || *path == '\0' || points.CountPoints() == 0)
		return B_BAD_VALUE;
	// A save that stops half way, for whatever reason, leaves the old file
	// whole; a link stays a link.
	return BPrivate::ReplaceFile(path, [&points](int fd) -> status_t {
		try {
			return FormatFile(points, [fd](const char* bytes, size_t size) {
				return BPrivate::WriteFully(fd, bytes, size);
			});
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
	});
}
