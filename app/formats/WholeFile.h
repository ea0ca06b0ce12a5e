// A chosen file, as every reader takes it: opened, typed (by its content
// for the point-cloud formats, as the desktop types it otherwise) and read
// whole into memory.
#ifndef _WHOLE_FILE_H
#define _WHOLE_FILE_H

#include <MimeType.h>
#include <SupportDefs.h>

#include <cstddef>
#include <utility>

class BFile;
struct entry_ref;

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

#endif
