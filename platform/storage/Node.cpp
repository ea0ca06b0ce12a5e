/*
 * Opens things of the file system, keeps the descriptor and works on attributes through it. The
 * SetTo() forms check their argument and end in _Open(), which drops the old descriptor, opens the
 * new one and asks _Accept() before adopting it. _OpenFlags(), _Accept() and _Close() are virtual,
 * so a derived class can choose the flags, refuse a descriptor and clear its own state. A status
 * of B_OK goes with an open descriptor, so the public calls test fStatus before they use fFd.
 */
#include <Node.h>

#include "StoragePrivate.h"

#include <Directory.h>
#include <Entry.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using BPrivate::LastStorageError;

namespace {

constexpr size_t kTypeSize = 4;

// Attribute names a caller gives are kept in the "user." namespace, the
// one an unprivileged program may write.
status_t AttrName(const char* name, std::string* full)
{
	if (name == nullptr || name[0] == '\0'
	    || strlen(name) >= B_FILE_NAME_LENGTH)
		return B_BAD_VALUE;
	try {
		*full = "user.";
		*full += name;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

// Reads the whole stored value, type code included. The value may change
// size between asking and reading, so a read that finds it grown retries.
status_t ReadValue(int fd, const std::string& name, std::vector<char>* value)
{
	// The limit keeps a value that grows again and again from holding the caller here; B_BUSY
	// reports that case.
	for (int attempt = 0; attempt < 4; attempt++) {
		ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
		if (size < 0)
			return LastStorageError();
		try {
			value->resize(size_t(size));
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		ssize_t read
		    = fgetxattr(fd, name.c_str(), value->data(), value->size());
		if (read >= 0) {
			// The value may also have shrunk since its size was asked, so the buffer is cut to
			// what was read.
			value->resize(size_t(read));
			// Another program may have stored fewer than four bytes. Refusing them here keeps
			// `size() - kTypeSize` in the callers from wrapping around.
			if (value->size() < kTypeSize)
				return B_BAD_DATA;
			return B_OK;
		}
		if (errno != ERANGE)
			return LastStorageError();
	}
	return B_BUSY;
}

void PutType(char* out, type_code type)
{
	// The low byte goes first on any processor: 0x11223344 is stored as 44 33 22 11.
	for (size_t i = 0; i < kTypeSize; i++)
		out[i] = char((type >> (8 * i)) & 0xff);
}

type_code GetType(const char* in)
{
	// Read as unsigned, because a signed char above 0x7f would spread its sign into the higher
	// bytes.
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
	return type_code(p[0]) | type_code(p[1]) << 8 | type_code(p[2]) << 16
	       | type_code(p[3]) << 24;
}

} // namespace

BNode::BNode() : fFd(-1), fStatus(B_NO_INIT) {}

BNode::BNode(const char* path) : fFd(-1), fStatus(B_NO_INIT)
{
	// During this constructor the virtual calls reach the BNode versions. A derived class with its
	// own flags starts from the default constructor and calls SetTo() itself, as BFile does.
	SetTo(path);
}

BNode::BNode(const entry_ref* ref) : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BNode::BNode(const BDirectory* directory, const char* path)
    : fFd(-1), fStatus(B_NO_INIT)
{
	SetTo(directory, path);
}

BNode::~BNode()
{
	// A virtual call would reach only BNode's version here, so the descriptor is closed directly.
	if (fFd >= 0)
		close(fFd);
}

status_t BNode::SetTo(const char* path)
{
	return _Open(AT_FDCWD, path, _OpenFlags());
}

status_t BNode::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || !ref->IsSet()) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	try {
		return SetTo(BPrivate::JoinPath(ref->directory, ref->name).c_str());
	} catch (const std::bad_alloc&) {
		Unset();
		fStatus = B_NO_MEMORY;
		return fStatus;
	}
}

status_t BNode::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	try {
		return SetTo(entry->_Path().c_str());
	} catch (const std::bad_alloc&) {
		Unset();
		fStatus = B_NO_MEMORY;
		return fStatus;
	}
}

status_t BNode::SetTo(const BDirectory* directory, const char* path)
{
	// An absolute path needs no folder, so `directory` may be null or unset then. A null path goes
	// on to _Open(), which refuses it.
	if (path != nullptr && path[0] == '/')
		return SetTo(path);
	if (directory == nullptr || directory->fStatus != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	return _Open(directory->fFd, path, _OpenFlags());
}

void BNode::Unset()
{
	_Close();
	fStatus = B_NO_INIT;
}

status_t BNode::_Open(int base, const char* path, int flags)
{
	// The old descriptor goes before the new path is tried, so a failed open does not fall back to
	// what the node held.
	Unset();
	if (path == nullptr || path[0] == '\0') {
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	int fd;
	do {
		// O_CLOEXEC keeps the descriptor out of programs started with exec. The 0666 counts only
		// when a file is created, and the umask cuts it: 022 leaves 0644.
		fd = openat(base, path, flags | O_CLOEXEC, 0666);
	} while (fd < 0 && errno == EINTR);
	if (fd < 0) {
		fStatus = LastStorageError();
		return fStatus;
	}
	status_t status = _Accept(fd);
	// fFd does not hold the new descriptor yet, so it is closed by hand; _Close() then lets a
	// derived class clear its state.
	if (status != B_OK) {
		close(fd);
		_Close();
		fStatus = status;
		return status;
	}
	fFd = fd;
	fStatus = B_OK;
	return B_OK;
}

int BNode::_OpenFlags() const
{
	// Non-blocking, so that opening a pipe does not wait for a writer.
	return O_RDONLY | O_NONBLOCK;
}

status_t BNode::_Accept(int /*fd*/)
{
	return B_OK;
}

void BNode::_Close()
{
	if (fFd >= 0)
		close(fFd);
	// With -1 a second call does nothing, and a number that another open has since been given is
	// not closed by mistake.
	fFd = -1;
}

status_t BNode::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	return fstat(fFd, st) == 0 ? B_OK : LastStorageError();
}

// #pragma mark - Attributes

ssize_t BNode::ReadAttr(const char* name, type_code /*type*/, off_t offset,
    void* buffer, size_t length) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string full;
	status_t status = AttrName(name, &full);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::vector<char> value;
	status = ReadValue(fFd, full, &value);
	if (status != B_OK)
		return status;
	size_t dataSize = value.size() - kTypeSize;
	if (uint64(offset) >= dataSize)
		return 0;
	// With 6 bytes of data, a read of 8 at offset 4 gives 2.
	size_t count = std::min(length, dataSize - size_t(offset));
	if (count > 0)
		memcpy(buffer, value.data() + kTypeSize + offset, count);
	return ssize_t(count);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset,
    const void* buffer, size_t length)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string full;
	status_t status = AttrName(name, &full);
	if (status != B_OK)
		return status;
	// Type code, offset and length together must fit in SSIZE_MAX. The length is tested first so
	// that the subtraction in the last test cannot wrap.
	if (offset < 0 || (buffer == nullptr && length > 0)
	    || length > size_t(SSIZE_MAX) - kTypeSize
	    || uint64(offset) > uint64(SSIZE_MAX) - kTypeSize - length) {
		return B_BAD_VALUE;
	}
	std::vector<char> value;
	// fsetxattr() replaces a whole value, so a write at a later offset reads the stored one,
	// changes it and writes it back. A missing or too short value counts as empty.
	if (offset > 0) {
		status = ReadValue(fFd, full, &value);
		if (status == B_ENTRY_NOT_FOUND || status == B_BAD_DATA)
			value.clear();
		else if (status != B_OK)
			return status;
	}
	try {
		size_t end = kTypeSize + size_t(offset) + length;
		// With 6 bytes of data stored, writing 2 at offset 8 grows the value from 10 to 14 bytes,
		// and data bytes 6 and 7 become zero. A write inside the data keeps the tail, as the
		// larger size wins.
		value.resize(std::max(std::max(value.size(), end), kTypeSize), 0);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// The type is stored again even for a partial write, so the last writer sets it for the whole
	// value.
	PutType(value.data(), type);
	if (length > 0)
		memcpy(value.data() + kTypeSize + offset, buffer, length);
	if (fsetxattr(fFd, full.c_str(), value.data(), value.size(), 0) != 0)
		return LastStorageError();
	return ssize_t(length);
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string full;
	status_t status = AttrName(name, &full);
	if (status != B_OK)
		return status;
	return fremovexattr(fFd, full.c_str()) == 0 ? B_OK : LastStorageError();
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (info == nullptr)
		return B_BAD_VALUE;
	std::string full;
	status_t status = AttrName(name, &full);
	if (status != B_OK)
		return status;
	std::vector<char> value;
	status = ReadValue(fFd, full, &value);
	if (status != B_OK)
		return status;
	info->type = GetType(value.data());
	// The type code is not counted: a stored value of 10 bytes is reported as 6.
	info->size = off_t(value.size() - kTypeSize);
	return B_OK;
}
