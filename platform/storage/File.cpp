/*
 * Turns an open mode into open(2) flags, opens regular files through the node base class and moves
 * bytes through the descriptor. The SetTo() forms first run _SetMode(), which stores the flags;
 * BNode::SetTo() then fetches them through _OpenFlags(), opens the path and hands the descriptor
 * to _Accept(), which makes the requested mode current. The reading and writing calls check that
 * the file is open, then that the mode permits them, then their arguments, and loop in MoveAll().
 * The kernel keeps the position with the descriptor, so Read(), Write() and Seek() share it.
 */
#include <File.h>

#include "StoragePrivate.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::LastStorageError;

namespace {

constexpr uint32 kKnownModeBits = B_ACCESS_MODE_MASK | B_FAIL_IF_EXISTS
                                  | B_CREATE_FILE | B_ERASE_FILE
                                  | B_OPEN_AT_END;

// The open(2) flags for an open mode, or -1 when the mode is not one.
int FlagsForMode(uint32 openMode)
{
	// An unknown bit refuses the whole mode, so a caller's mistake is reported instead of being
	// dropped.
	if ((openMode & ~kKnownModeBits) != 0)
		return -1;
	int flags;
	switch (openMode & B_ACCESS_MODE_MASK) {
	case B_READ_ONLY:
		flags = O_RDONLY;
		break;
	case B_WRITE_ONLY:
		flags = O_WRONLY;
		break;
	case B_READ_WRITE:
		flags = O_RDWR;
		break;
	default:
		return -1;
	}
	// Linux would truncate a file opened read-only; a mode that asks for
	// that is a mistake, not a way to empty a file.
	if ((openMode & B_ERASE_FILE) != 0) {
		if (flags == O_RDONLY)
			return -1;
		flags |= O_TRUNC;
	}
	if ((openMode & B_CREATE_FILE) != 0)
		flags |= O_CREAT;
	// O_EXCL needs O_CREAT to have a defined effect, so both are set even without B_CREATE_FILE:
	// B_WRITE_ONLY | B_FAIL_IF_EXISTS gives O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK.
	if ((openMode & B_FAIL_IF_EXISTS) != 0)
		flags |= O_CREAT | O_EXCL;
	if ((openMode & B_OPEN_AT_END) != 0)
		flags |= O_APPEND;
	// Opening a pipe must not wait for its other end; it is refused anyway.
	return flags | O_NONBLOCK;
}

} // namespace

BFile::BFile() : fMode(0), fRequestedMode(0), fFlags(O_RDONLY) {}

BFile::BFile(const char* path, uint32 openMode) : BFile()
{
	// The base class and the fields are set up by now, so the virtual calls made during the open
	// reach the BFile versions.
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : BFile()
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : BFile()
{
	SetTo(entry, openMode);
}

BFile::BFile(const BDirectory* directory, const char* path, uint32 openMode)
    : BFile()
{
	SetTo(directory, path, openMode);
}

BFile::~BFile() = default;

// Checks the mode before anything is opened. A bad mode also closes the current file; Unset()
// resets the status to B_NO_INIT, so the error is stored after it. On success the old file is
// still open, which is why the new mode waits in fRequestedMode.
status_t BFile::_SetMode(uint32 openMode)
{
	int flags = FlagsForMode(openMode);
	if (flags < 0) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	fRequestedMode = openMode;
	fFlags = flags;
	return B_OK;
}

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	status_t status = _SetMode(openMode);
	return status != B_OK ? status : BNode::SetTo(path);
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	status_t status = _SetMode(openMode);
	return status != B_OK ? status : BNode::SetTo(ref);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	status_t status = _SetMode(openMode);
	return status != B_OK ? status : BNode::SetTo(entry);
}

status_t BFile::SetTo(
    const BDirectory* directory, const char* path, uint32 openMode)
{
	status_t status = _SetMode(openMode);
	return status != B_OK ? status : BNode::SetTo(directory, path);
}

void BFile::Unset()
{
	BNode::Unset();
}

int BFile::_OpenFlags() const
{
	return fFlags;
}

status_t BFile::_Accept(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return LastStorageError();
	// A folder can be opened read-only without an error, so it has to be caught here.
	if (S_ISDIR(st.st_mode))
		return B_IS_A_DIRECTORY;
	if (!S_ISREG(st.st_mode))
		return B_BAD_TYPE;
	// The descriptor was opened non-blocking only for the sake of pipes.
	int flags = fcntl(fd, F_GETFL);
	// Only O_NONBLOCK is taken out. F_SETFL replaces the other status flags too, so without the
	// old ones O_APPEND would be lost and B_OPEN_AT_END with it.
	if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
		return LastStorageError();
	// _Open() has already run Unset(), which cleared fMode, so a mode set here stays until the
	// next close.
	fMode = fRequestedMode;
	return B_OK;
}

void BFile::_Close()
{
	BNode::_Close();
	fMode = 0;
}

namespace {

// Moves bytes with `call` (done, left) until all `size` have gone, or the
// end of the file or an error stops it: one call of the kernel moves at
// most a little under 2 GiB, and a pipe or a socket less. The bytes moved,
// or the error when none were.
template <typename Call>
ssize_t MoveAll(size_t size, Call call)
{
	// The count is returned as ssize_t, where negative values are errors, so a larger request is
	// cut.
	if (size > size_t(SSIZE_MAX))
		size = size_t(SSIZE_MAX);
	size_t done = 0;
	while (done < size) {
		ssize_t moved = call(done, size - done);
		if (moved < 0 && errno == EINTR)
			continue;
		// An error after some progress gives the count so far: if 4096 of 10000 bytes went out
		// before the disk was full, the result is 4096, and an error that lasts shows up in the
		// next call.
		if (moved < 0 && done == 0)
			return ssize_t(BPrivate::LastStorageError());
		if (moved <= 0)
			break;
		done += size_t(moved);
	}
	return ssize_t(done);
}

} // namespace

bool BFile::IsReadable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = fMode & B_ACCESS_MODE_MASK;
	return fStatus == B_OK
	       && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (!IsReadable())
		return B_NOT_ALLOWED;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	char* bytes = static_cast<char*>(buffer);
	// read() advances the position itself, so only the buffer address moves with `done`.
	return MoveAll(size,
	    [&](size_t done, size_t left) { return read(fFd, bytes + done, left); });
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;
	const char* bytes = static_cast<const char*>(buffer);
	return MoveAll(size,
	    [&](size_t done, size_t left) { return write(fFd, bytes + done, left); });
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (!IsReadable())
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	char* bytes = static_cast<char*>(buffer);
	// pread() leaves the shared position alone, so each piece names its own place: position 100
	// with 4096 bytes done continues at 4196.
	return MoveAll(size, [&](size_t done, size_t left) {
		return pread(fFd, bytes + done, left, position + off_t(done));
	});
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	const char* bytes = static_cast<const char*>(buffer);
	return MoveAll(size, [&](size_t done, size_t left) {
		return pwrite(fFd, bytes + done, left, position + off_t(done));
	});
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// Linux knows further values, such as SEEK_DATA, which are kept out here.
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(fFd, position, int(seekMode));
	return result < 0 ? off_t(LastStorageError()) : result;
}

off_t BFile::Position() const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	off_t result = lseek(fFd, 0, SEEK_CUR);
	return result < 0 ? off_t(LastStorageError()) : result;
}

status_t BFile::GetSize(off_t* size) const
{
	// The base class is named because a plain GetSize() would call this method again.
	return BStatable::GetSize(size);
}

status_t BFile::SetSize(off_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	if (size < 0)
		return B_BAD_VALUE;
	int result;
	do {
		// ftruncate() does not move the position, which may lie beyond the end after a cut.
		result = ftruncate(fFd, size);
	} while (result < 0 && errno == EINTR);
	return result == 0 ? B_OK : LastStorageError();
}
