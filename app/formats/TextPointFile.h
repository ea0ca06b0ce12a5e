// The text point file, read and written.
//
// A text point file is plain 8-bit text of three kinds of lines:
//   - a header, written empty and ignored, like every line that begins
//     with neither "#N" nor "#P";
//   - the count line "#N<count>", the first line that begins with "#N";
//   - one point line "#P<x> <y> <z> <red> <green> <blue>" per point, the
//     colour components in 0 ... 1, each printed with four decimals.
// The writer ends every line with one LF; the reader takes CR and LF alike
// as line breaks, so LF, CRLF and CR files read the same, and blank lines
// are skipped. Point lines before the count line, and beyond the announced
// count, are ignored. The text after each marker is read exactly as
// sscanf(" %d") and sscanf(" %f %f %f %f %f %f") read it.
//
// A count is refused as unusable (kTextInvalid) when it is larger than a
// third of the data's size: every point needs a line of its own of at least
// three bytes, so the data cannot hold more, and the arrays for such a
// count are never allocated.
//
// Large files are read and written on two threads, split at line
// boundaries; the results are the same as on one.
#ifndef _TEXT_POINT_FILE_H
#define _TEXT_POINT_FILE_H

#include <SupportDefs.h>

#include <string>

class VTPoints;

// How reading the data went.
enum text_read_outcome {
	kTextRead,
	// A point line with fewer than six numbers came before the last point.
	kTextBadLine,
	// The data ended before the last point.
	kTextEndTooSoon,
	// No usable count, or no memory for its points.
	kTextInvalid,
};

// The points of a text point file's data, in a new set that the caller
// owns when the outcome is kTextRead; null otherwise.
text_read_outcome ReadTextPoints(
    const char* data, uint32 size, VTPoints** points);
// Whether the data has the count line that ReadTextPoints() needs: false
// for what it refuses as kTextInvalid for want of a usable count.
bool HasPointCount(const char* data, uint32 size);
// The next non-empty line from `*at` on, without its break, and `*at`
// past it; false when no line is left. A run of CR and LF bytes separates
// two lines.
bool NextTextLine(
    const char** at, const char* end, const char** line, const char** lineEnd);

// Large data is read in line-aligned pieces on several threads at once,
// with the points and the outcome of reading its lines in order, and large
// sets are written in blocks of about a piece's text, with the bytes of
// writing them line by line. A piece is at least this many bytes (1 MiB);
// tests make it small to cut small files and sets into many pieces. Gives
// the old size.
size_t SetTextPieceSize(size_t bytes);

// Writes the set as a text point file at the path: B_OK, B_BAD_VALUE for a
// null path or an empty set, or the error that kept the file from being
// created or written. The data goes to a new file in the same folder that
// then replaces the old one, so a failed write leaves an existing file as
// it was; where no such file can be made, the path is written in place.
status_t WriteTextPointFile(const char* path, const VTPoints& points);

// The bytes of that file, in place of the string's content: B_OK, or
// B_BAD_VALUE for a null string or an empty set, which change nothing.
status_t WriteTextPointData(const VTPoints& points, std::string* data);

#endif
