// Text clouds as the usual tools write them (XYZ, ASC, PTS, CSV, XYZRGB,
// XYZN): one point a line, its numbers parted by blanks, tabs, commas or
// semicolons. Where the colours are is decided once, here, for the whole
// file:
//   - a first line of names ("//X,Y,Z,R,G,B", "x;y;z;intensity") gives
//     the columns by their names; the others are stepped over;
//   - a first line of one whole number is the point count of a PTS file,
//     whose lines are x y z intensity r g b; seven numbers a line are read
//     so without the count too;
//   - otherwise columns 4 to 6, where there are six or more, are colours
//     when every value in them is a whole number from 0 to 255 (bytes) or
//     every value is from 0 to 1, not all whole (fractions); anything else
//     there (normals, intensities) is no colour, and the points are grey.
// Named colour columns are fractions or bytes by the same test, bytes
// (clamped) when they are neither.
#include "CloudReading.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace CloudReading {

namespace {

const Separators s_listSeparators(",;");

// Where a line's numbers go: the columns of x, y, z and of the colours
// (-1 for none), and how many columns a point needs to be read.
struct Columns {
	int position[3] = {0, 1, 2};
	int color[3] = {-1, -1, -1};
	// The colours are decided from the values (no names, no count line).
	bool guessed = false;
	int needed = 3;
	// What the panel calls them.
	std::string positionFields = "x y z";
	std::string colorFields;
};

// The values seen in the colour columns, for the decision at the end.
struct ColorValues {
	uint64 seen = 0;
	bool allBytes = true;     // whole numbers from 0 to 255
	bool allFractions = true; // from 0 to 1
	bool anyBroken = false;   // some strictly between 0 and 1

	void Add(float v)
	{
		seen++;
		const bool inBytes = v >= 0 && v <= 255;
		allBytes = allBytes && inBytes && v == float(int32(inBytes ? v : 0));
		allFractions = allFractions && v >= 0 && v <= 1;
		// Among values from 0 to 1, those that are not whole.
		anyBroken = anyBroken || (v > 0 && v < 1);
	}
	void Add(const ColorValues& other)
	{
		seen += other.seen;
		allBytes = allBytes && other.allBytes;
		allFractions = allFractions && other.allFractions;
		anyBroken = anyBroken || other.anyBroken;
	}
};

enum color_reading { kNoColor, kBytes, kFractions };

// A point's colour is stored before the file is decided on in a way that
// either reading can finish: a value from 0 to 1 as its fraction's byte,
// with a mark in the alpha byte when it was exactly 1 (the byte 1, read as
// bytes); any other value clamped as a byte. Points without colour
// columns are grey with an opaque alpha, which no mark gives.
const uint8 s_marked = 0x80;
// Colours finished on one thread at the least.
const uint64 s_finishedPerPart = 65536;

inline uint8 StoredChannel(float v, uint8* alpha, int channel)
{
	if (v >= 0 && v <= 1) {
		if (v == 1)
			*alpha |= uint8(1 << channel);
		return ClampedByte(v, true);
	}
	return ClampedByte(v, false);
}

inline rgb_color Finished(rgb_color stored, color_reading reading)
{
	if (stored.alpha == 255)
		return stored;
	if (reading == kNoColor)
		return s_cloudGrey;
	if (reading == kBytes) {
		// A fraction's byte of a whole number from 0 to 1 is 0 or 255;
		// read as bytes, those are 0 and 1.
		uint8* channel = &stored.red;
		for (int c = 0; c < 3; c++) {
			if ((stored.alpha & (1 << c)) != 0)
				channel[c] = 1;
		}
	}
	stored.alpha = 255;
	return stored;
}

bool IsNumber(std::string_view word)
{
	double ignored;
	return Number(word, &ignored);
}

std::string Lower(std::string_view word)
{
	std::string lower(word);
	for (char& c : lower)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return lower;
}

// The columns a line of names gives; false when x, y or z is missing.
bool NamedColumns(std::string_view line, Columns* columns)
{
	while (!line.empty() && (line[0] == '/' || line[0] == '#'))
		line.remove_prefix(1);
	std::vector<std::string_view> names = Words(line, s_listSeparators);
	// Some writers quote their names.
	for (std::string_view& name : names) {
		if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
			name = name.substr(1, name.size() - 2);
	}
	int position[3] = {-1, -1, -1};
	int color[3] = {-1, -1, -1};
	std::string used[6];
	static const char* const s_names[6][2] = {{"x", nullptr}, {"y", nullptr},
	    {"z", nullptr}, {"r", "red"}, {"g", "green"}, {"b", "blue"}};
	for (size_t i = 0; i < names.size(); i++) {
		const std::string name = Lower(names[i]);
		for (int n = 0; n < 6; n++) {
			int& column = n < 3 ? position[n] : color[n - 3];
			if (column < 0
			    && (name == s_names[n][0]
			        || (s_names[n][1] != nullptr && name == s_names[n][1]))) {
				column = int(i);
				used[n] = std::string(names[i]);
			}
		}
	}
	if (position[0] < 0 || position[1] < 0 || position[2] < 0)
		return false;
	const bool colored = color[0] >= 0 && color[1] >= 0 && color[2] >= 0;
	columns->positionFields = used[0] + " " + used[1] + " " + used[2];
	if (colored)
		columns->colorFields = used[3] + " " + used[4] + " " + used[5];
	columns->needed = 0;
	for (int n = 0; n < 3; n++) {
		columns->position[n] = position[n];
		columns->color[n] = colored ? color[n] : -1;
		columns->needed = std::max(columns->needed, position[n] + 1);
	}
	return true;
}

// The columns of numbered lines: a PTS layout after a count or for seven
// numbers, colours to be decided for six or more, none for fewer.
Columns NumberedColumns(size_t numbers, bool afterCount)
{
	Columns columns;
	if (afterCount || numbers == 7) {
		columns.color[0] = 4;
		columns.color[1] = 5;
		columns.color[2] = 6;
		columns.positionFields = "x y z intensity";
		columns.colorFields = "r g b";
	} else if (numbers >= 6) {
		columns.color[0] = 3;
		columns.color[1] = 4;
		columns.color[2] = 5;
		columns.guessed = true;
		columns.colorFields = "r g b";
	}
	return columns;
}

} // namespace

bool ReadXyz(const char* data, size_t size, Builder* builder, CloudInfo* info,
    std::string* error)
{
	// 1. The first line that holds anything says what the columns are;
	//    the points start after it when it is names or a count.
	Text text(data, size);
	std::string_view line;
	uint64 lineCount = 0;
	// The words of the next line that holds any, comments left out.
	const auto nextWords = [&text, &line, &lineCount]() {
		std::vector<std::string_view> words;
		while (words.empty() && text.Line(&line)) {
			lineCount++;
			words = Words(line, s_listSeparators);
			if (!words.empty() && words[0][0] == '#')
				words.clear();
		}
		return words;
	};
	uint64 linesBefore = 0;
	const char* body = data + size;
	Columns columns;
	const std::vector<std::string_view> words = nextWords();
	if (!words.empty()) {
		linesBefore = lineCount - 1;
		body = line.data();
		uint64 count = 0;
		if (line.substr(0, 2) == "//"
		    || !std::all_of(words.begin(), words.end(), IsNumber)) {
			if (!NamedColumns(line, &columns)) {
				*error = "Its first line names no x, y and z columns.";
				return false;
			}
			linesBefore++;
			body = text.Position();
		} else if (words.size() == 1 && Count(words[0], &count)) {
			linesBefore++;
			body = text.Position();
			columns = NumberedColumns(nextWords().size(), true);
		} else {
			columns = NumberedColumns(words.size(), false);
		}
	}
	for (int c : columns.color)
		columns.needed = std::max(columns.needed, c + 1);

	// 2. Pieces of lines are read at once, each into its place after the
	//    lines before it, with what its colour columns hold.
	std::vector<Piece> pieces = SplitLines(body, data + size);
	CountLines(&pieces);
	const uint64 lines
	    = pieces.empty() ? 0 : pieces.back().before + pieces.back().lines;
	if (!builder->Reserve(lines, error))
		return false;
	struct Outcome {
		uint64 points = 0;
		uint64 badLine = 0; // from 1 in the file, 0 for none
		ColorValues colors;
	};
	std::vector<Outcome> outcomes(pieces.size());
	RunParts(pieces.size(), [&](size_t n) {
		const Piece& piece = pieces[n];
		// Counted here and handed over at the end: outcomes side by side
		// would share cache lines between the threads.
		Outcome outcome;
		// In locals: the colours' byte stores could alias them.
		const Columns layout = columns;
		const bool colorColumns = layout.color[0] >= 0;
		Text lines(piece.begin, size_t(piece.end - piece.begin),
		    piece.carriageReturns);
		std::string_view line;
		uint64 number = linesBefore + piece.before;
		std::vector<float> values(static_cast<size_t>(layout.needed));
		float* const v = values.data();
		const bool shifted = builder->Shifted();
		std::vector<double> wide(static_cast<size_t>(layout.needed));
		double* const d = wide.data();
		float* const coords = builder->CoordsAt(piece.before);
		rgb_color* const colors = builder->ColorAt(piece.before);
		while (lines.Line(&line)) {
			number++;
			ReportEvery(number, 0, line.data() - piece.begin,
			    size_t(piece.end - piece.begin));
			const char* at = line.data();
			const char* end = at + line.size();
			while (at < end && s_listSeparators(*at))
				at++;
			if (at == end || *at == '#')
				continue;
			int count = 0;
			if (shifted) {
				// Positions to be shifted are read in double.
				while (count < layout.needed && at < end
				       && NextDouble(at, end, &d[count], s_listSeparators)) {
					v[count] = float(d[count]);
					count++;
				}
			} else {
				while (count < layout.needed && at < end
				       && NextNumber(at, end, &v[count], s_listSeparators))
					count++;
			}
			if (count <= layout.position[0] || count <= layout.position[1]
			    || count <= layout.position[2]) {
				outcome.badLine = number;
				break;
			}
			float* xyz = coords + 3 * size_t(outcome.points);
			for (int c = 0; c < 3; c++) {
				const int at = layout.position[c];
				xyz[c] = shifted ? builder->Place(c, d[at]) : v[at];
			}
			rgb_color color = s_cloudGrey;
			if (colorColumns && count >= layout.needed) {
				color.alpha = s_marked;
				uint8* channel = &color.red;
				for (int c = 0; c < 3; c++) {
					const float value = v[layout.color[c]];
					outcome.colors.Add(value);
					channel[c] = StoredChannel(value, &color.alpha, c);
				}
			}
			colors[outcome.points] = color;
			outcome.points++;
		}
		outcomes[n] = outcome;
	});
	for (const Outcome& outcome : outcomes) {
		if (outcome.badLine != 0) {
			*error = "Line " + std::to_string(outcome.badLine)
			         + " is not a point.";
			return false;
		}
	}

	// 3. The colours, decided for the whole file: bytes, fractions, or
	//    none (grey), then finished in place.
	ColorValues seen;
	for (const Outcome& outcome : outcomes)
		seen.Add(outcome.colors);
	color_reading reading = kNoColor;
	if (seen.seen > 0) {
		if (seen.allBytes)
			reading = kBytes;
		else if (seen.allFractions && seen.anyBroken)
			reading = kFractions;
		else if (!columns.guessed)
			reading = kBytes;
	}
	for (size_t n = 0; n < pieces.size(); n++)
		builder->Keep(pieces[n].before, outcomes[n].points);
	const uint64 count = builder->Count();
	rgb_color* const colors = builder->ColorAt(0);
	const size_t parts = size_t(std::clamp<uint64>(
	    count / s_finishedPerPart, 1, CoreCount(s_mostTextPieces)));
	RunParts(parts, [&](size_t n) {
		for (uint64 i = count * n / parts; i < count * (n + 1) / parts; i++)
			colors[i] = Finished(colors[i], reading);
	});
	info->colored = reading != kNoColor;
	info->fields
	    = columns.positionFields
	      + (info->colored ? " " + columns.colorFields : std::string());
	return true;
}

} // namespace CloudReading
