// A regular file opened for reading, writing or both: a node that is also
// a positioned stream, so a message can flatten into it.
//
// The open mode is one access mode of StorageDefs.h with any of its flags.
// B_FAIL_IF_EXISTS implies creation and refuses an existing file with
// B_FILE_EXISTS without touching it; B_ERASE_FILE needs write access;
// B_OPEN_AT_END makes every Write() append. Opening reports the file
// system's answer: B_ENTRY_NOT_FOUND for a missing file that is not to be
// created, B_PERMISSION_DENIED, B_IS_A_DIRECTORY for a folder, B_BAD_TYPE
// for anything else that is not a regular file, B_BAD_VALUE for a mode
// that is not one.
//
// Read() and Write() move the position; ReadAt() and WriteAt() leave it.
// A stream call that the mode does not allow gives B_NOT_ALLOWED, and any
// call on a file that is not open gives B_NO_INIT.
#ifndef _FILE_H
#define _FILE_H

#include <DataIO.h>
#include <Node.h>

class BFile : public BNode, public BPositionIO {
public:
	BFile();
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	BFile(const BDirectory* directory, const char* path, uint32 openMode);
	virtual ~BFile();

	// A failure leaves the file closed with InitCheck() giving the error.
	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	status_t SetTo(
	    const BDirectory* directory, const char* path, uint32 openMode);
	void Unset();

	bool IsReadable() const;
	bool IsWritable() const;

	virtual ssize_t Read(void* buffer, size_t size) override;
	virtual ssize_t Write(const void* buffer, size_t size) override;
	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	virtual ssize_t WriteAt(
	    off_t position, const void* buffer, size_t size) override;
	virtual off_t Seek(off_t position, uint32 seekMode) override;
	virtual off_t Position() const override;

	virtual status_t GetSize(off_t* size) const override;
	// Cuts the file or extends it with zero bytes; needs write access.
	virtual status_t SetSize(off_t size) override;

protected:
	virtual int _OpenFlags() const override;
	virtual status_t _Accept(int fd) override;
	virtual void _Close() override;

private:
	status_t _SetMode(uint32 openMode);

	uint32 fMode;          // open mode of the open file
	uint32 fRequestedMode; // open mode of the open in progress
	int fFlags;            // its open(2) flags
};

#endif
