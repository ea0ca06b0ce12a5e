/*
 * Names file system entries in two forms: a plain pair of C strings, and a looked-up entry that
 * stores a resolved folder plus a leaf. The BEntry SetTo() forms that take a ref or a folder build
 * a path and hand it to the path form, which resolves it and stores the result through
 * _SetToResolved(). Queries and changes rebuild the path with _Path() and go to the disk each
 * time, so nothing about the entry's state is cached. Rename() and MoveTo() differ only in how
 * they form the target and meet in _MoveToPath().
 */
#include <Entry.h>

#include "StoragePrivate.h"

#include <Directory.h>
#include <Path.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::JoinPath;
using BPrivate::LastStorageError;
using BPrivate::SplitPath;

namespace {

// A copy of `text` in memory that free() releases, or null for null.
status_t CopyString(const char* text, char** copy)
{
	// A null source is a success, so copying a ref with an unset part is not mistaken for running
	// out of memory.
	if (text == nullptr) {
		*copy = nullptr;
		return B_OK;
	}
	*copy = strdup(text);
	return *copy == nullptr ? B_NO_MEMORY : B_OK;
}

// Two nulls are equal and a null differs from any string; strcmp() itself must not be given null.
bool SameString(const char* a, const char* b)
{
	if (a == nullptr || b == nullptr)
		return a == b;
	return strcmp(a, b) == 0;
}

// The real path of `path`, which must exist.
status_t RealPath(const std::string& path, std::string* real)
{
	// With a null second argument realpath() allocates the result, which must be freed on both
	// ways out, including when the assignment throws.
	char* resolved = realpath(path.c_str(), nullptr);
	if (resolved == nullptr)
		return LastStorageError();
	try {
		*real = resolved;
	} catch (const std::bad_alloc&) {
		free(resolved);
		return B_NO_MEMORY;
	}
	free(resolved);
	return B_OK;
}

// `path` made absolute against the working folder, with trailing slashes
// dropped, but otherwise as written: ".." and links are left for
// realpath() to resolve against the disk.
status_t AbsolutePath(const char* path, std::string* absolute)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	std::string result;
	if (path[0] != '/') {
		char cwd[B_PATH_NAME_LENGTH];
		if (getcwd(cwd, sizeof(cwd)) == nullptr)
			return LastStorageError();
		result = JoinPath(cwd, path);
	} else {
		result = path;
	}
	// The size test keeps the root: "/a/b//" becomes "/a/b", but "///" stops at "/" instead of
	// becoming empty.
	while (result.size() > 1 && result.back() == '/')
		result.pop_back();
	if (result.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*absolute = std::move(result);
	return B_OK;
}

// Renames without ever replacing `target`. The kernel does this in one step
// where the file system allows; elsewhere a file gets a second name and
// loses its first, which fails just as atomically when the target exists.
int RenameNoReplace(const char* source, const char* target)
{
	if (renameat2(AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
		return 0;
	// Only errors that can mean the flag is unsupported lead to the fallback. Others, such as
	// EEXIST for a taken target, are final and go to the caller in errno.
	if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
		return -1;
	struct stat st;
	if (lstat(source, &st) != 0)
		return -1;
	if (S_ISDIR(st.st_mode)) {
		// Folders cannot be hard-linked: check, then rename. Only an empty
		// folder made in the moment between the two could still be
		// replaced; rename() refuses every other target.
		if (lstat(target, &st) == 0) {
			errno = EEXIST;
			return -1;
		}
		return rename(source, target);
	}
	if (link(source, target) != 0)
		return -1;
	// If the old name cannot be removed, the new one is taken back so that the entry does not end
	// up with two. errno is saved because the second unlink() may overwrite it.
	if (unlink(source) != 0) {
		int error = errno;
		unlink(target);
		errno = error;
		return -1;
	}
	return 0;
}

} // namespace

// #pragma mark - entry_ref

entry_ref::entry_ref() : directory(nullptr), name(nullptr) {}

entry_ref::entry_ref(const char* directoryPath, const char* leafName)
    : directory(nullptr), name(nullptr)
{
	if (directoryPath == nullptr || leafName == nullptr)
		return;
	// Both parts or neither: a folder that was accepted is dropped again when the leaf is refused.
	if (set_directory(directoryPath) != B_OK || set_name(leafName) != B_OK) {
		set_directory(nullptr);
		set_name(nullptr);
	}
}

// The members must be null before the assignment, which frees whatever they hold. If a copy fails,
// the new ref simply stays unset.
entry_ref::entry_ref(const entry_ref& other) : directory(nullptr), name(nullptr)
{
	*this = other;
}

entry_ref::~entry_ref()
{
	free(directory);
	free(name);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
	if (this == &other)
		return *this;
	// Both copies are made before anything is freed, so a failure leaves the old pair whole rather
	// than mixing one new part with one old.
	char* newDirectory;
	char* newName;
	if (CopyString(other.directory, &newDirectory) != B_OK)
		return *this;
	if (CopyString(other.name, &newName) != B_OK) {
		free(newDirectory);
		return *this;
	}
	free(directory);
	free(name);
	directory = newDirectory;
	name = newName;
	return *this;
}

status_t entry_ref::set_name(const char* leafName)
{
	if (leafName != nullptr
	    && (leafName[0] == '\0' || strchr(leafName, '/') != nullptr)) {
		return B_BAD_VALUE;
	}
	// Copying before freeing keeps the old name on failure and also allows the argument to be this
	// ref's own current name.
	char* copy;
	status_t status = CopyString(leafName, &copy);
	if (status != B_OK)
		return status;
	free(name);
	name = copy;
	return B_OK;
}

status_t entry_ref::set_directory(const char* directoryPath)
{
	if (directoryPath != nullptr && directoryPath[0] != '/')
		return B_BAD_VALUE;
	char* copy;
	status_t status = CopyString(directoryPath, &copy);
	if (status != B_OK)
		return status;
	free(directory);
	directory = copy;
	return B_OK;
}

// Compares text only: "/a" and "/a/" are different folders here even though the disk sees one.
bool entry_ref::operator==(const entry_ref& other) const
{
	return SameString(directory, other.directory)
	       && SameString(name, other.name);
}

// #pragma mark - BEntry

BEntry::BEntry() : fStatus(B_NO_INIT) {}

BEntry::BEntry(const char* path, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BDirectory* directory, const char* path, bool traverse)
    : fStatus(B_NO_INIT)
{
	SetTo(directory, path, traverse);
}

BEntry::BEntry(const BEntry& other) = default;

BEntry::~BEntry() = default;

BEntry& BEntry::operator=(const BEntry& other) = default;

// Two uninitialised entries are equal whatever their errors, and an uninitialised one never equals
// an initialised one. Comparing strings is enough for the rest because SetTo() stored a resolved
// folder.
bool BEntry::operator==(const BEntry& other) const
{
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus != B_OK && other.fStatus != B_OK;
	return fDirectory == other.fDirectory && fName == other.fName;
}

// Resolves the folder on disk but leaves the leaf as named. If "/a/l" links to "/b/c", then
// "/a/l/../x" has the folder part "/a/l/..", which resolves to "/b", and the entry becomes "/b/x";
// dropping ".." by text alone would have given "/a/x".
status_t BEntry::SetTo(const char* path, bool traverse)
{
	Unset();
	std::string absolute;
	status_t status = AbsolutePath(path, &absolute);
	if (status == B_OK) {
		try {
			std::string folder, leaf;
			SplitPath(absolute, &folder, &leaf);
			if (leaf.empty() || leaf == "." || leaf == "..") {
				// The leaf is itself a folder step; the whole path must
				// resolve.
				status = RealPath(absolute, &absolute);
			} else {
				// The trailing "." makes a folder part that names a file fail
				// with B_NOT_A_DIRECTORY instead of passing.
				status = RealPath(JoinPath(folder, "."), &folder);
				absolute = JoinPath(folder, leaf.c_str());
			}
			// A leaf that does not exist makes lstat() fail, which just skips the traversal. A
			// dangling link passes this test and then fails in RealPath().
			struct stat st;
			if (status == B_OK && traverse && lstat(absolute.c_str(), &st) == 0
			    && S_ISLNK(st.st_mode)) {
				status = RealPath(absolute, &absolute);
			}
			if (status == B_OK)
				status = _SetToResolved(absolute);
		} catch (const std::bad_alloc&) {
			status = B_NO_MEMORY;
		}
	}
	// Unset() resets the status to B_NO_INIT, so the real error has to be stored after it.
	if (status != B_OK)
		Unset();
	fStatus = status;
	return status;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	if (ref == nullptr || !ref->IsSet()) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	try {
		// The root's ref, folder "/" and leaf ".", takes the branch for "." in the path form and
		// resolves back to the root.
		return SetTo(JoinPath(ref->directory, ref->name).c_str(), traverse);
	} catch (const std::bad_alloc&) {
		Unset();
		fStatus = B_NO_MEMORY;
		return fStatus;
	}
}

status_t BEntry::SetTo(
    const BDirectory* directory, const char* path, bool traverse)
{
	// An absolute path needs no folder, so it is tested first and works even with a null or closed
	// `directory`. A null or empty path names the folder itself.
	if (path != nullptr && path[0] == '/')
		return SetTo(path, traverse);
	if (directory == nullptr || directory->InitCheck() != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	if (path == nullptr || path[0] == '\0')
		return SetTo(directory->fPath.c_str(), traverse);
	try {
		return SetTo(JoinPath(directory->fPath, path).c_str(), traverse);
	} catch (const std::bad_alloc&) {
		Unset();
		fStatus = B_NO_MEMORY;
		return fStatus;
	}
}

void BEntry::Unset()
{
	fDirectory.clear();
	fName.clear();
	fStatus = B_NO_INIT;
}

// Takes a path whose folder part is already real.
status_t BEntry::_SetToResolved(const std::string& path)
{
	std::string folder, leaf;
	SplitPath(path, &folder, &leaf);
	// Keeps every stored leaf short enough to fit, with its terminating zero, into the buffer that
	// GetName() fills.
	if (leaf.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	fDirectory = std::move(folder);
	fName = std::move(leaf);
	fStatus = B_OK;
	return B_OK;
}

std::string BEntry::_Path() const
{
	if (fName.empty())
		return fDirectory;
	return JoinPath(fDirectory, fName.c_str());
}

// Any failure counts as not existing, including an uninitialised entry or a folder that may not be
// searched. A dangling link does exist, since GetStat() does not follow it.
bool BEntry::Exists() const
{
	struct stat st;
	return GetStat(&st) == B_OK;
}

status_t BEntry::GetStat(struct stat* st) const
{
	if (st == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	try {
		if (lstat(_Path().c_str(), st) != 0)
			return LastStorageError();
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	entry_ref result;
	// The root has an empty leaf, which set_name() refuses, so "." takes its place.
	if (result.set_directory(fDirectory.c_str()) != B_OK
	    || result.set_name(fName.empty() ? "." : fName.c_str()) != B_OK) {
		return B_NO_MEMORY;
	}
	*ref = result;
	// The assignment cannot report a failed copy, so the comparison does.
	return *ref == result ? B_OK : B_NO_MEMORY;
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	try {
		return path->SetTo(_Path().c_str());
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	// Only the root has an empty fName, and its fDirectory is "/", which is then its name.
	const std::string& name = fName.empty() ? fDirectory : fName;
	memcpy(buffer, name.c_str(), name.size() + 1);
	return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fName.empty())
		return B_ENTRY_NOT_FOUND;
	// The parent may be this very entry: copy the folder first.
	std::string folder = fDirectory;
	return parent->SetTo(folder.c_str());
}

status_t BEntry::GetParent(BDirectory* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fName.empty())
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(fDirectory.c_str());
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	try {
		std::string path = _Path();
		struct stat st;
		// lstat() looks at the link itself, so a link to a folder goes to unlink() and its target
		// stays. rmdir() refuses a folder that still holds entries.
		if (lstat(path.c_str(), &st) != 0)
			return LastStorageError();
		int result
		    = S_ISDIR(st.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
		return result == 0 ? B_OK : LastStorageError();
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path[0] == '/')
		return _MoveToPath(path, clobber);
	try {
		// Relative targets start from the entry's own folder, not the working folder: "b" on the
		// entry "/x/a" gives "/x/b".
		return _MoveToPath(JoinPath(fDirectory, path).c_str(), clobber);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BEntry::MoveTo(BDirectory* directory, const char* path, bool clobber)
{
	if (directory == nullptr || directory->InitCheck() != B_OK)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path != nullptr && path[0] == '/')
		return _MoveToPath(path, clobber);
	try {
		// Without a path the entry keeps its leaf, so "/a/f" moved into "/b" becomes "/b/f". The
		// root has no leaf to keep, but _MoveToPath() refuses it before looking at the target.
		const char* leaf = path != nullptr ? path : fName.c_str();
		return _MoveToPath(JoinPath(directory->fPath, leaf).c_str(), clobber);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BEntry::_MoveToPath(const char* target, bool clobber)
{
	if (fName.empty())
		return B_NOT_ALLOWED;
	// Resolve the target's folder first, so that the entry can name its new
	// place afterwards without another look-up that could fail.
	try {
		BEntry destination;
		// No traversal: if the target is a link, the link itself is the place to be replaced or
		// respected, not what it points to.
		status_t status = destination.SetTo(target, false);
		if (status != B_OK)
			return status;
		// An empty leaf means the target is the root, which always exists and cannot be replaced.
		if (destination.fName.empty())
			return B_FILE_EXISTS;
		std::string source = _Path();
		std::string moved = destination._Path();
		int result = clobber ? rename(source.c_str(), moved.c_str())
		                     : RenameNoReplace(source.c_str(), moved.c_str());
		if (result != 0)
			return LastStorageError();
		// Strings that already fit: this swap cannot throw.
		std::swap(fDirectory, destination.fDirectory);
		// The members change only after the disk has, so every failure above leaves the entry
		// naming its old place.
		std::swap(fName, destination.fName);
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}
