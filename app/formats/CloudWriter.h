// Point sets written in the formats other tools read: PLY (binary
// little-endian, or ASCII), PCD (binary) and XYZ text, beside the
// toolkit's own text point file (TextPointFile.h).
//
//   PLY  "vertex" with float x, y, z and uchar red, green, blue.
//   PCD  version 0.7, fields x y z rgb of four bytes each, the colour
//        packed as 0x00RRGGBB in a float's bytes, as the usual tools
//        write it; one row (HEIGHT 1), "DATA binary".
//   XYZ  one line a point: x y z r g b, the colour as bytes, the
//        coordinates as the shortest text that reads back to the same
//        float.
// Every file is little-endian where it is binary, whatever the machine,
// and written as the text writer writes: to a new file that replaces the
// old one only once it is whole.
#ifndef _CLOUD_WRITER_H
#define _CLOUD_WRITER_H

#include <SupportDefs.h>

#include <string>

class VTPoints;

enum cloud_write_format {
	kWriteTextPoints,
	kWritePlyBinary,
	kWritePlyAscii,
	kWritePcdBinary,
	kWriteXyz,
};

// The format a file's name asks for by its extension (".ply", ".pcd",
// ".xyz", in any case); the toolkit's own text point format for any other
// name.
cloud_write_format WriteFormatOfName(const char* name);
// The extension of a format's files, with its dot (".txt" for the
// toolkit's own).
const char* ExtensionOf(cloud_write_format format);

// Writes the set in the format at the path: B_OK, B_BAD_VALUE for a null
// path or an empty set, or the error that kept the file from being made.
// A far cloud's `shift` (three doubles; none for null or zeros) is added
// back to every position, written in double in PLY and PCD and with as
// many digits as it needs in XYZ; the toolkit's own format, of floats,
// takes none.
status_t WriteCloudFile(const char* path, const VTPoints& points,
    cloud_write_format format, const double* shift = nullptr);
// The bytes of that file, in place of the string's content.
status_t WriteCloudData(const VTPoints& points, cloud_write_format format,
    std::string* data, const double* shift = nullptr);

#endif
