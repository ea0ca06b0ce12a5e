// Text cut into pieces of whole lines, for readers that take the pieces on
// several threads at once.
#ifndef _LINE_PIECES_H
#define _LINE_PIECES_H

#include <cstddef>
#include <vector>

struct LinePiece {
	const char* begin;
	const char* end;
};

// [begin, end) cut into one piece a core (at most `most`) of at least
// `least` bytes each, but for the last. Each piece ends after a line end,
// an LF, a CR alone or a whole CR-LF, or at `end`; none is empty, and
// empty text has none.
std::vector<LinePiece> CutIntoLines(
    const char* begin, const char* end, size_t least, size_t most);

#endif
