/*
 * Moves evenly spaced cuts forward to the next line end, each piece starting where the last
 * stopped.
 */
#include "LinePieces.h"

#include <VTThreads.h>

#include <algorithm>

std::vector<LinePiece> CutIntoLines(
    const char* begin, const char* end, size_t least, size_t most)
{
	const size_t size = size_t(end - begin);
	// Rounded down: 10 bytes with a `least` of 4 give at most 2 parts.
	const size_t parts = std::clamp<size_t>(
	    size / std::max<size_t>(least, 1), 1, VTPrivate::CoreCount(most));
	std::vector<LinePiece> pieces;
	const char* at = begin;
	for (size_t i = 1; i <= parts && at < end; i++) {
		const char* stop = end;
		if (i < parts) {
			// A long line may have carried `at` past this cut; pieces must not overlap.
			stop = std::max(at, begin + size / parts * i);
			while (stop < end && *stop != '\n' && *stop != '\r')
				stop++;
			// A CR-LF stays in one piece.
			if (stop + 1 < end && stop[0] == '\r' && stop[1] == '\n')
				stop++;
			stop = stop < end ? stop + 1 : end;
		}
		pieces.push_back(LinePiece{at, stop});
		at = stop;
	}
	return pieces;
}
