// The object read from a text point file, and the writer of that format.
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
// Loading replaces the object's points; a load that fails leaves the object
// empty and, for a missing or unusable count or for data that ends too
// soon, says so in an alert. A point line with fewer than six numbers ends
// the load silently.
//
// A count is refused as unusable ("Invalid file!") when it is larger than a
// third of the data's size: every point needs a line of its own of at least
// three bytes, so the data cannot hold more, and the arrays for such a
// count are never allocated.
//
// Large files are read and written on two threads, split at line
// boundaries; the results are the same as on one.
#ifndef _VT_TEXT_OBJECT_H
#define _VT_TEXT_OBJECT_H

#include "VTObjectTrans.h"

#include <String.h>
#include <SupportDefs.h>

#include <string>

class VTPoints;
class VTTO_ConfigView;

// The read cursor over the data handed to Load(), which it does not own.
struct VTTO_BufferInfo {
	const char* start;
	const char* current;
	uint32 size;
};

class VTTextObject : public VTObjectTranslator {
public:
	VTTextObject();
	~VTTextObject() override;

	// A copy of the loaded set, or an empty set when nothing is loaded.
	VTPoints* Update(float value) override;
	// A new "New File" panel for this object (VTTO_ConfigView).
	BView* CreateView() override;
	// True for "text/plain" only, under MIME type equality.
	bool CanHandleType(const char* type) override;
	// The MIME type is not looked at; the data stays the caller's. Data
	// beyond 4 GiB - 1 bytes is not looked at either, since the cursor
	// counts in 32 bits.
	void Load(
	    const char* type, const void* data, unsigned long length) override;

	// Load() of a named file; the name shows in the panel while the file's
	// points are the object's, and goes when a load fails.
	void LoadNamed(const char* name, const char* type, const void* data,
	    unsigned long length);
	const char* FileName() const { return fName.c_str(); }

	// The panel made by the last CreateView(), or null; not owned.
	VTTO_ConfigView* configView;

	// Puts the next non-empty line, without its break, into the string and
	// advances the cursor past the break; false when no line is left. A run
	// of CR and LF bytes separates two lines.
	bool ReadLine(BString& line, VTTO_BufferInfo* info);

private:
	VTPoints* fPoints;
	std::string fName;
};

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

// What the main window's "Save result" runs: writes the shown set to the
// path, and tells the user when it cannot, with "Nothing to save!" for a
// missing or empty set and "Unable to create file!" for a file that could
// not be created or written completely, with the file's path and the
// reason on a second line. Returns the writer's status.
status_t SaveTextPointFile(const char* path, const VTPoints* points);

// The bytes of that file, in place of the string's content: B_OK, or
// B_BAD_VALUE for a null string or an empty set, which change nothing.
status_t WriteTextPointData(const VTPoints& points, std::string* data);

#endif
