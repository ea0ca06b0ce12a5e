// Readers of the common point-cloud files: PLY (ASCII, binary in either
// byte order), PCD (ASCII and binary), text clouds (XYZ and its kin) and
// LAS; compressed LAS (LAZ) and E57 are known, and refused by name.
//
// Each reader takes the whole file in memory and gives the points with a
// colour each: the file's own, or a neutral grey when it has none.
//   PLY  the "vertex" element's x, y, z (any numeric type) and red, green,
//        blue (bytes, or floats from 0 to 1); other elements, lists
//        included, are stepped over.
//   PCD  the fields x, y, z (F, I or U of their size) and rgb or rgba (the
//        colour packed in 4 bytes as 0x00RRGGBB), as text, binary or
//        "binary_compressed" (LZF) data.
//   XYZ  one point a line, in the dialects of XyzFile.cpp (a line of
//        names, a PTS count, colours as bytes or fractions); empty lines
//        and lines that start with '#' are left out.
//   LAS  versions 1.0 to 1.4, record formats 0 to 10 (LasFile.cpp).
// Points whose coordinates are not all finite are left out, and counted.
// A file that is not what its header says, ends early, or announces more
// points than memory holds gives false and says why in one sentence; the
// caller's points stay as they were.
#ifndef _VT_CLOUD_FILE_H
#define _VT_CLOUD_FILE_H

#include <SupportDefs.h>
#include <VTPoints.h>

#include <string>

enum cloud_format {
	kCloudPLY,
	kCloudPCD,
	kCloudXYZ,
	kCloudLAS,
	// Known by their types, and refused.
	kCloudLAZ,
	kCloudE57,
};

// What a file held, for the object's panel.
struct CloudInfo {
	cloud_format format = kCloudXYZ;
	// The fields read, as the file names them ("x y z red green blue").
	std::string fields;
	bool colored = false;
	// Points of the file left out for want of a position (NaN or infinite
	// coordinates).
	uint64 dropped = 0;
	// The shift subtracted from every position, in double, before it was
	// rounded to a float; all zero for none.
	bool shifted = false;
	double shift[3] = {0, 0, 0};
};

// The grey of points without a colour.
const rgb_color s_cloudGrey = {180, 180, 180, 255};

// The format a MIME type names, or false for none of them.
bool CloudFormatOf(const char* type, cloud_format* format);

// The MIME type that a file's first bytes prove, whatever its name says:
// a PLY header ("ply" on the first line), a PCD header ("# .PCD" or
// "VERSION" first), the LAS signature ("LASF"; compressed LAS when its
// point format has the compression bit) or the E57 signature; null for
// anything else. A name alone can mislead (other packages give "*.dat" to
// chemistry files), the headers cannot. Looks at most at the first
// kCloudSniffLength bytes.
constexpr size_t kCloudSniffLength = 105;
const char* CloudTypeOfContent(const void* head, size_t size);
// The type of a file named `name` that the desktop typed `type`, when it
// is a text cloud after all; null when `type` stands. The names that are
// the toolkit's own (".xyz", ".pts", ".xyzrgb", ".xyzn") stay text clouds
// even where another package claims them too (chemistry files take
// ".xyz", and win on a desktop that prefers a kind of text to plain
// text); ".asc" names PGP files too, whose armour begins "-----BEGIN".
const char* CloudTypeOfNamedText(
    const char* name, const char* type, const void* head, size_t size);

// The text files (ASCII PLY, XYZ) are read in line-aligned pieces on
// several threads at once, with the points, errors and colours of reading
// them line by line. A piece is at least this many bytes (1 MiB); tests
// make it small to read small files in many pieces. Gives the old size.
size_t SetCloudPieceSize(size_t bytes);

// Coordinates far from the origin for their cloud's own extent (scans in a
// geographic frame, around 5,000,000) would lose their detail as floats:
// such a cloud is read with a shift subtracted first. The first far cloud
// read since the program started sets the shift, rounded to thousands;
// later far clouds use the same one where it brings them near (two scans
// of one site stay where they are to each other), or a shift of their own.
// Forgets the program's shift, for tests.
void ForgetCloudShift();

// A new set of the file's points, which the caller owns; null on failure,
// with `error` saying why.
VTPoints* ReadPointCloud(cloud_format format, const void* data, size_t size,
    CloudInfo* info, std::string* error);

#endif
