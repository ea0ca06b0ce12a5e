#include "ReplaceFile.h"

#include "StoragePrivate.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Links followed before a path counts as a loop, as the kernel counts.
const int kMaxLinks = 40;

std::string FolderOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that `path` names once its links are followed; the path itself
// when it names nothing yet (a new file, or the target of a dangling link).
status_t ResolveLinks(const std::string& path, std::string* target)
{
	std::string current = path;
	for (int hops = 0; hops <= kMaxLinks; hops++) {
		struct stat info;
		if (lstat(current.c_str(), &info) != 0) {
			if (errno != ENOENT)
				return StatusFromErrno(errno);
			*target = current;
			return B_OK;
		}
		if (!S_ISLNK(info.st_mode)) {
			*target = current;
			return B_OK;
		}
		char buffer[PATH_MAX];
		ssize_t length = readlink(current.c_str(), buffer, sizeof(buffer));
		if (length < 0)
			return StatusFromErrno(errno);
		if (length == 0 || size_t(length) >= sizeof(buffer))
			return B_BAD_VALUE;
		std::string link(buffer, size_t(length));
		current = link[0] == '/' ? link : FolderOf(current) + "/" + link;
	}
	return B_LINK_LIMIT;
}

bool AllDigits(const std::string& text)
{
	if (text.empty())
		return false;
	for (char c : text) {
		if (c < '0' || c > '9')
			return false;
	}
	return true;
}

// ".<leaf>.<digits>.<digits>.tmp"
bool IsReplacementName(const std::string& name, const std::string& leaf)
{
	const std::string prefix = "." + leaf + ".";
	const std::string suffix = ".tmp";
	if (name.size() <= prefix.size() + suffix.size()
	    || name.compare(0, prefix.size(), prefix) != 0
	    || name.compare(name.size() - suffix.size(), suffix.size(), suffix)
	           != 0)
		return false;
	const std::string middle = name.substr(
	    prefix.size(), name.size() - prefix.size() - suffix.size());
	size_t dot = middle.find('.');
	return dot != std::string::npos && AllDigits(middle.substr(0, dot))
	       && AllDigits(middle.substr(dot + 1));
}

void CloseQuietly(int fd)
{
	int saved = errno;
	close(fd);
	errno = saved;
}

// A new file, open and locked; `name` is empty while it has none.
struct NewFile {
	int fd = -1;
	std::string name;
};

std::atomic<uint32> s_serial{0};

// Opens a new file in `folder`, unnamed or under a replacement name, and
// locks it. -1 with errno set when the folder takes no such file.
int OpenNewFile(const std::string& folder, const std::string& leaf,
    bool unnamed, unsigned int mode, NewFile* file)
{
	int fd = -1;
	if (unnamed) {
		fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
	} else {
		for (int attempt = 0; attempt < 16 && fd < 0; attempt++) {
			file->name = folder + "/" + ReplacementName(leaf, s_serial++);
			fd = open(file->name.c_str(),
			    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
			if (fd < 0 && errno != EEXIST)
				break;
		}
		if (fd < 0)
			file->name.clear();
	}
	if (fd < 0)
		return -1;
	// Held until the save ends, so that no other save takes it for a
	// leftover; a killed save lets go of it with its descriptors.
	while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
	}
	file->fd = fd;
	return fd;
}

void Discard(NewFile* file)
{
	if (!file->name.empty())
		unlink(file->name.c_str());
	CloseQuietly(file->fd);
	file->fd = -1;
}

void SyncFolder(const std::string& folder)
{
	int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

// What became of one attempt to put a new file in place.
enum class Attempt { kDone, kFailed, kNameItElse };

Attempt PutInPlace(NewFile* file, const std::string& folder,
    const std::string& leaf, const std::string& target,
    const struct stat* existing,
    const std::function<status_t(int fd)>& write, status_t* status)
{
	if (existing != nullptr)
		fchmod(file->fd, existing->st_mode & 07777);
	*status = write(file->fd);
	if (*status == B_OK && fsync(file->fd) != 0)
		*status = StatusFromErrno(errno);
	if (*status != B_OK) {
		Discard(file);
		return Attempt::kFailed;
	}
	if (file->name.empty()) {
		// Named only now that it is whole, under a name that the lock
		// keeps from other saves for the instant until the rename.
		const std::string name
		    = folder + "/" + ReplacementName(leaf, s_serial++);
		const std::string self = "/proc/self/fd/" + std::to_string(file->fd);
		if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(),
		        AT_SYMLINK_FOLLOW)
		    != 0) {
			Discard(file);
			return Attempt::kNameItElse;
		}
		file->name = name;
	}
	if (rename(file->name.c_str(), target.c_str()) != 0) {
		*status = StatusFromErrno(errno);
		Discard(file);
		return Attempt::kFailed;
	}
	SyncFolder(folder);
	close(file->fd);
	return Attempt::kDone;
}

status_t WriteInPlace(const std::string& target, bool regular,
    const std::function<status_t(int fd)>& write, unsigned int mode)
{
	// A pipe without a reader, or one that is full, fails the save instead
	// of holding it for ever.
	int fd = open(target.c_str(),
	    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, mode);
	if (fd < 0)
		return StatusFromErrno(errno);
	status_t status = write(fd);
	// Devices and pipes cannot be synced, and need not be.
	if (status == B_OK && regular && fsync(fd) != 0)
		status = StatusFromErrno(errno);
	if (close(fd) != 0 && status == B_OK)
		status = StatusFromErrno(errno);
	return status;
}

} // namespace

bool MayWrite(const char* path, const struct stat& existing, int access)
{
	if (geteuid() == 0)
		return (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
	return faccessat(AT_FDCWD, path, access, AT_EACCESS) == 0;
}

std::string ReplacementName(const std::string& leaf, uint32 serial)
{
	return "." + leaf + "." + std::to_string(getpid()) + "."
	       + std::to_string(serial) + ".tmp";
}

void RemoveLeftoverReplacements(
    const std::string& folder, const std::string& leaf)
{
	DIR* listing = opendir(folder.c_str());
	if (listing == nullptr)
		return;
	const int folderFd = dirfd(listing);
	while (const dirent* entry = readdir(listing)) {
		if (!IsReplacementName(entry->d_name, leaf))
			continue;
		int fd = openat(folderFd, entry->d_name,
		    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
		if (fd < 0)
			continue;
		struct stat info;
		if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
		    && flock(fd, LOCK_EX | LOCK_NB) == 0)
			unlinkat(folderFd, entry->d_name, 0);
		close(fd);
	}
	closedir(listing);
}

status_t WriteFully(int fd, const void* bytes, size_t size)
{
	const char* next = static_cast<const char*>(bytes);
	while (size > 0) {
		ssize_t written = ::write(fd, next, size);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0)
			return written < 0 ? StatusFromErrno(errno) : B_IO_ERROR;
		next += written;
		size -= size_t(written);
	}
	return B_OK;
}

status_t ReplaceFile(const char* path,
    const std::function<status_t(int fd)>& write, unsigned int mode)
{
	if (path == nullptr || *path == '\0')
		return B_BAD_VALUE;
	std::string target;
	status_t status = ResolveLinks(path, &target);
	if (status != B_OK)
		return status;
	const std::string folder = FolderOf(target);
	const std::string leaf = LeafOf(target);
	if (leaf.empty())
		return B_IS_A_DIRECTORY;
	struct stat existing;
	const bool exists = stat(target.c_str(), &existing) == 0;
	if (exists && S_ISDIR(existing.st_mode))
		return B_IS_A_DIRECTORY;
	if (exists && !MayWrite(target.c_str(), existing))
		return B_PERMISSION_DENIED;
	if (exists && !S_ISREG(existing.st_mode))
		return WriteInPlace(target, false, write, mode);

	RemoveLeftoverReplacements(folder, leaf);
	for (bool unnamed : {true, false}) {
		NewFile file;
		if (OpenNewFile(folder, leaf, unnamed, mode, &file) < 0) {
			// File systems without unnamed files say so in several ways;
			// the named way tells the real trouble.
			if (unnamed)
				continue;
			// A folder that takes no new file may still hold a file that
			// can be written; anything else is a real failure.
			if ((errno == EACCES || errno == EPERM) && exists)
				return WriteInPlace(target, true, write, mode);
			return StatusFromErrno(errno);
		}
		Attempt attempt = PutInPlace(&file, folder, leaf, target,
		    exists ? &existing : nullptr, write, &status);
		if (attempt == Attempt::kDone)
			return B_OK;
		if (attempt == Attempt::kFailed)
			return status;
	}
	return B_ERROR;
}

} // namespace BPrivate
