// An object built from the bytes of a file.
//
// The main window offers the whole content of a file that is not an add-on
// to each translator in turn: the first whose CanHandleType() accepts the
// file's MIME type gets the bytes through Load(). Load() reads the data and
// keeps no pointer into it; it reports its own failures and returns
// nothing. The base accepts no type and loads nothing.
#ifndef _VT_OBJECT_TRANS_H
#define _VT_OBJECT_TRANS_H

#include <MimeType.h>
#include <SupportDefs.h>
#include <VTObject.h>

#include <memory>
#include <utility>

class BFile;
struct entry_ref;

class BFilePanel;

// The application's one open panel, made and deleted by the main window
// and shown by the objects' panels too: whoever shows it sets its message
// and target just before. Null while there is no main window.
extern BFilePanel* g_FilePanel;

// The bytes of a whole file in memory. Large files get a mapping of their
// own, handed back whole when they go; ReadWholeFile() faults its pages in
// from several threads at once.
class FileBytes {
public:
	FileBytes() = default;
	~FileBytes() { Reset(); }
	FileBytes(const FileBytes&) = delete;
	FileBytes& operator=(const FileBytes&) = delete;

	// Room for `size` bytes, in place of what was held; false without it.
	bool Allocate(size_t size);
	void Reset();
	void Swap(FileBytes& other)
	{
		std::swap(fData, other.fData);
		std::swap(fSize, other.fSize);
		std::swap(fMapped, other.fMapped);
	}
	char* Data() const { return fData; }
	size_t Size() const { return fSize; }

private:
	char* fData = nullptr;
	size_t fSize = 0;
	bool fMapped = false;
};

// The whole content of a chosen file, read in one go as the translators
// take it: B_OK; B_BAD_VALUE when its size cannot be had or is 0;
// B_IO_ERROR when fewer bytes came than the size, the file shrank while it
// was read, or no memory could hold them.
status_t ReadWholeFile(BFile& file, FileBytes* data, unsigned long* size);
// A chosen file, opened read-only, and its MIME type (room for
// B_MIME_TYPE_LENGTH bytes): B_OK, or the error of opening it or of
// finding its type.
status_t OpenTypedFile(const entry_ref& ref, BFile* file, char* type);
// The form of every failure alert of the objects and the main window: one
// "Cancel", the usual width, the stop icon, run until it is answered.
void ShowFailureAlert(const char* title, const char* text);
// A short description of a status for the user ("Permission denied").
const char* StatusText(status_t status);
// Whether new files can be made in the folder at `path`: its permissions
// let this process write it (the superuser is held to the bits too, as a
// save is), and it is not on a read-only disk.
bool FolderTakesFiles(const char* path);

class VTObjectTranslator : public VTObject {
public:
	VTObjectTranslator();
	virtual ~VTObjectTranslator();

	// Whether the object can read data of this MIME type.
	virtual bool CanHandleType(const char* type);
	// Replaces the object's content with what the data describes.
	virtual void Load(const char* type, const void* data, unsigned long length);
};

#endif
