// The object read from a text point file (TextPointFile.h tells the
// format).
//
// Loading replaces the object's points; a load that fails leaves the object
// empty and, for a missing or unusable count or for data that ends too
// soon, says so in an alert. A point line with fewer than six numbers ends
// the load silently.
#ifndef _VT_TEXT_OBJECT_H
#define _VT_TEXT_OBJECT_H

#include "VTObjectTrans.h"

#include <CloudWriter.h>
#include <TextPointFile.h>

#include <String.h>
#include <SupportDefs.h>

#include <memory>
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
	static bool TakesType(const char* type);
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
	std::unique_ptr<VTPoints> fPoints;
	std::string fName;
};

// What the main window's "Save result" runs: writes the shown set to the
// path, and tells the user when it cannot, with "Nothing to save!" for a
// missing or empty set and "Unable to create file!" for a file that could
// not be created or written completely, with the file's path and the
// reason on a second line. Returns the writer's status.
status_t SaveTextPointFile(const char* path, const VTPoints* points);
// The same in the format asked for (CloudWriter.h).
status_t SavePointFile(const char* path, const VTPoints* points,
    cloud_write_format format, const double* shift = nullptr);

#endif
