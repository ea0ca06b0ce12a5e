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

} // namespace CloudReading
