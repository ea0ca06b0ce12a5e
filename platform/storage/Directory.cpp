/*
 * Keeps an open folder as a descriptor from the base class, the path the kernel reports for that
 * descriptor, and a directory stream that is opened lazily for the walk. Contains(),
 * CreateDirectory() and the listing work relative to the descriptor, while looking up entries and
 * building refs joins names to the stored path. _Accept() fills in that path, and _Close() drops
 * the stream and the path before the base class closes its part. The free function
 * create_directory() is independent of the class and builds a whole chain of folders.
 */
#include <Directory.h>

#include "StoragePrivate.h"

#include <Entry.h>
#include <File.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::JoinPath;
using BPrivate::LastStorageError;
using BPrivate::NormalizeLexically;

namespace {

// The node kind of stat data, as a node_flavor flag.
int32 FlavorOf(const struct stat& st)
{
	if (S_ISDIR(st.st_mode))
		return B_DIRECTORY_NODE;
	if (S_ISLNK(st.st_mode))
		return B_SYMLINK_NODE;
	// Everything that is neither a folder nor a link counts as a file here, so devices, sockets
	// and pipes match B_FILE_NODE too.
	return B_FILE_NODE;
}

bool IsDotEntry(const char* name)
{
	return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// The path that an open descriptor was opened on, as the kernel keeps it.
status_t PathOfDescriptor(int fd, std::string* path)
{
	char link[64];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
	char target[B_PATH_NAME_LENGTH];
	// readlink() writes no terminating zero, so the returned length alone marks the end. A result
	// that fills the buffer may have been cut short and is refused.
	ssize_t length = readlink(link, target, sizeof(target));
	if (length < 0)
		return LastStorageError();
	if (size_t(length) >= sizeof(target))
		return B_NAME_TOO_LONG;
	if (target[0] != '/')
		return B_ENTRY_NOT_FOUND;
	try {
		path->assign(target, size_t(length));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

// Makes each step of `full` in turn, as written: ".." and links are the
// file system's to resolve, as they would be for the whole path.
status_t MakeEachStep(const std::string& full, mode_t mode)
{
	size_t end = 0;
	while (end < full.size()) {
		// Searching from end + 1 steps past the slash found before. For "/a//b/" the steps are
		// "/a", "/a/", "/a//b" and "/a//b/"; the repeated ones merely meet EEXIST and pass the
		// folder check.
		end = full.find('/', end + 1);
		if (end == std::string::npos)
			end = full.size();
		std::string step = full.substr(0, end);
		// Only slashes may follow the last step, so in "/a//b/" the step "/a//b" already counts as
		// last and a file there gives B_FILE_EXISTS.
		bool last = full.find_first_not_of('/', end) == std::string::npos;
		if (mkdir(step.c_str(), mode) == 0)
			continue;
		if (errno != EEXIST)
			return LastStorageError();
		struct stat st;
		// stat() follows links, so a link to a folder serves as a step, while a dangling one ends
		// the call with the error of stat().
		if (stat(step.c_str(), &st) != 0)
			return LastStorageError();
		if (!S_ISDIR(st.st_mode))
			return last ? B_FILE_EXISTS : B_NOT_A_DIRECTORY;
	}
	return B_OK;
}

} // namespace

BDirectory::BDirectory() : fWalk(nullptr) {}

// fWalk is null before SetTo() runs, because _Close() tests it. The outcome is not returned and
// has to be read from InitCheck().
BDirectory::BDirectory(const char* path) : fWalk(nullptr)
{
	SetTo(path);
}

BDirectory::BDirectory(const entry_ref* ref) : fWalk(nullptr)
{
	SetTo(ref);
}

BDirectory::BDirectory(const BEntry* entry) : fWalk(nullptr)
{
	SetTo(entry);
}

BDirectory::BDirectory(const BDirectory* directory, const char* path)
    : fWalk(nullptr)
{
	SetTo(directory, path);
}

BDirectory::~BDirectory()
{
	// The stream must be released here: once this destructor is done, a virtual call made by the
	// base destructor no longer reaches this class's _Close().
	if (fWalk != nullptr)
		closedir(fWalk);
}

int BDirectory::_OpenFlags() const
{
	// O_DIRECTORY makes the open itself fail on anything but a folder, with no separate check that
	// could race with a change on disk.
	return O_RDONLY | O_DIRECTORY;
}

status_t BDirectory::_Accept(int fd)
{
	// The path is built in a local first, so a failure leaves fPath as it was.
	std::string path;
	status_t status = PathOfDescriptor(fd, &path);
	if (status != B_OK)
		return status;
	fPath = std::move(path);
	return B_OK;
}

void BDirectory::_Close()
{
	// The stream owns a descriptor of its own, so closing it does not touch the one the base class
	// closes below.
	if (fWalk != nullptr)
		closedir(fWalk);
	fWalk = nullptr;
	fPath.clear();
	BNode::_Close();
}

status_t BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK) {
		entry->Unset();
		return B_NO_INIT;
	}
	return entry->SetTo(fPath.c_str());
}

bool BDirectory::IsRootDirectory() const
{
	return fStatus == B_OK && fPath == "/";
}

status_t BDirectory::_RelativeInside(
    const char* path, std::string* relative) const
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	try {
		std::string full;
		// The string made by JoinPath() is a temporary that lives until the end of this full
		// expression, so its c_str() is valid during the call but must not be kept.
		status_t status = NormalizeLexically(
		    path[0] == '/' ? path : JoinPath(fPath, path).c_str(), &full);
		if (status != B_OK)
			return status;
		// The closing slash keeps siblings out: with fPath "/a/b" the prefix is "/a/b/", so
		// "/a/bc" is refused and "/a/b/c/d" gives "c/d". The folder itself is no longer than the
		// prefix and is refused as well. The root already ends in a slash.
		std::string prefix = fPath == "/" ? fPath : fPath + "/";
		if (full.size() <= prefix.size()
		    || full.compare(0, prefix.size(), prefix) != 0) {
			return B_ENTRY_NOT_FOUND;
		}
		*relative = full.substr(prefix.size());
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

bool BDirectory::Contains(const char* path, int32 nodeFlags) const
{
	if (fStatus != B_OK)
		return false;
	std::string relative;
	if (_RelativeInside(path, &relative) != B_OK)
		return false;
	struct stat st;
	if (fstatat(fFd, relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
		return false;
	return (FlavorOf(st) & nodeFlags) != 0;
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const
{
	if (entry == nullptr || entry->InitCheck() != B_OK)
		return false;
	try {
		return Contains(entry->_Path().c_str(), nodeFlags);
	} catch (const std::bad_alloc&) {
		return false;
	}
}

status_t BDirectory::FindEntry(
    const char* path, BEntry* entry, bool traverse) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK) {
		entry->Unset();
		return B_NO_INIT;
	}
	if (path == nullptr || path[0] == '\0') {
		entry->Unset();
		return B_BAD_VALUE;
	}
	status_t status = entry->SetTo(this, path, traverse);
	// SetTo() accepts a leaf that does not exist, so existence needs this extra test.
	if (status == B_OK && !entry->Exists()) {
		entry->Unset();
		status = B_ENTRY_NOT_FOUND;
	}
	return status;
}

// The returned name lies in the stream's own storage and is good only until the next read or the
// closing of fWalk, so callers use it up at once.
const char* BDirectory::_NextName(status_t* status)
{
	*status = B_OK;
	if (fWalk == nullptr) {
		// A descriptor of its own: readdir() moves the descriptor's offset,
		// which a duplicate would share.
		int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
		if (fd < 0) {
			*status = LastStorageError();
			return nullptr;
		}
		// On success the stream takes over fd and closedir() will close it; only on failure is it
		// still ours to close, after the error has been read from errno.
		fWalk = fdopendir(fd);
		if (fWalk == nullptr) {
			*status = LastStorageError();
			close(fd);
			return nullptr;
		}
	}
	for (;;) {
		// readdir() returns null both at the end and on an error, and only errno tells them apart,
		// so it is cleared before each read.
		errno = 0;
		struct dirent* found = readdir(fWalk);
		if (found == nullptr) {
			*status = errno != 0 ? LastStorageError() : B_ENTRY_NOT_FOUND;
			return nullptr;
		}
		if (!IsDotEntry(found->d_name))
			return found->d_name;
	}
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK) {
		entry->Unset();
		return B_NO_INIT;
	}
	status_t status;
	const char* name = _NextName(&status);
	if (name == nullptr) {
		entry->Unset();
		return status;
	}
	status = entry->SetTo(this, name, traverse);
	if (status != B_OK && traverse)
		status = entry->SetTo(this, name, false);
	return status;
}

status_t BDirectory::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	status_t status;
	const char* name = _NextName(&status);
	if (name == nullptr)
		return status;
	entry_ref next;
	if (next.set_directory(fPath.c_str()) != B_OK
	    || next.set_name(name) != B_OK) {
		return B_NO_MEMORY;
	}
	*ref = next;
	// Assignment between refs reports no failure but leaves the target unchanged when memory runs
	// out; comparing afterwards detects that.
	return *ref == next ? B_OK : B_NO_MEMORY;
}

status_t BDirectory::Rewind()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fWalk != nullptr)
		rewinddir(fWalk);
	return B_OK;
}

int32 BDirectory::CountEntries() const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// A separate stream leaves the position of fWalk alone, which also lets this method be const.
	int fd = openat(fFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd < 0)
		return LastStorageError();
	DIR* walk = fdopendir(fd);
	if (walk == nullptr) {
		status_t status = LastStorageError();
		close(fd);
		return status;
	}
	int32 count = 0;
	errno = 0;
	while (struct dirent* found = readdir(walk)) {
		if (!IsDotEntry(found->d_name))
			count++;
	}
	// The error is taken before closedir(), which may change errno.
	status_t status = errno != 0 ? LastStorageError() : B_OK;
	closedir(walk);
	return status != B_OK ? status : count;
}

status_t BDirectory::CreateDirectory(const char* path, BDirectory* directory)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	// Makes a single level: a missing folder on the way is an error here, unlike in
	// create_directory(). If opening the new folder fails afterwards, it stays on disk and the
	// caller gets the error of the open.
	if (mkdirat(fFd, path, 0777) != 0)
		return LastStorageError();
	if (directory == nullptr)
		return B_OK;
	return directory->SetTo(this, path);
}

status_t BDirectory::CreateFile(
    const char* path, BFile* file, bool failIfExists)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	uint32 openMode = B_READ_WRITE | B_CREATE_FILE
	                  | (failIfExists ? B_FAIL_IF_EXISTS : B_ERASE_FILE);
	// Stands in when the caller wants no file object, so creation takes the same route either way.
	BFile local;
	BFile* target = file != nullptr ? file : &local;
	return target->SetTo(this, path, openMode);
}

// #pragma mark - create_directory

status_t create_directory(const char* path, mode_t mode)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string full;
	try {
		if (path[0] != '/') {
			char cwd[B_PATH_NAME_LENGTH];
			if (getcwd(cwd, sizeof(cwd)) == nullptr)
				return LastStorageError();
			full = JoinPath(cwd, path);
		} else {
			full = path;
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	// The limit counts the terminating zero, so a path of exactly B_PATH_NAME_LENGTH characters is
	// already too long.
	if (full.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;

	try {
		return MakeEachStep(full, mode);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}
