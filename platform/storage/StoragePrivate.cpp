/*
 * Turns errno values into the kit's status codes and takes path strings apart or builds them.
 * NormalizeLexically() produces the absolute form that SplitPath() expects, and JoinPath()
 * reverses such a split. Of these helpers only NormalizeLexically() asks the system for anything,
 * namely the working folder for a relative path.
 */
#include "StoragePrivate.h"

#include <StorageDefs.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace BPrivate {

status_t StatusFromErrno(int error)
{
	switch (error) {
	case 0:
		return B_OK;
	case ENOENT:
		return B_ENTRY_NOT_FOUND;
	case EACCES:
	case EPERM:
		return B_PERMISSION_DENIED;
	case EEXIST:
		return B_FILE_EXISTS;
	case EISDIR:
		return B_IS_A_DIRECTORY;
	case ENOTDIR:
		return B_NOT_A_DIRECTORY;
	case ENOTEMPTY:
		return B_DIRECTORY_NOT_EMPTY;
	case ENAMETOOLONG:
		return B_NAME_TOO_LONG;
	case ENOSPC:
	case EDQUOT:
		return B_DEVICE_FULL;
	case EROFS:
		return B_READ_ONLY_DEVICE;
	case EMFILE:
	case ENFILE:
		return B_NO_MORE_FDS;
	case EXDEV:
		return B_CROSS_DEVICE_LINK;
	case ELOOP:
		return B_LINK_LIMIT;
	case EPIPE:
		return B_BUSTED_PIPE;
	case ENOMEM:
		return B_NO_MEMORY;
	case EINVAL:
		return B_BAD_VALUE;
	case EBADF:
		return B_FILE_ERROR;
	case EBUSY:
		return B_BUSY;
	case EINTR:
		return B_INTERRUPTED;
	case EAGAIN:
		return B_WOULD_BLOCK;
	case ENOTSUP:
		return B_UNSUPPORTED;
	case ENODATA:
		return B_ENTRY_NOT_FOUND;
	case E2BIG:
	case ERANGE:
		return B_BAD_VALUE;
	default:
		return B_IO_ERROR;
	}
}

// Call this right after the failure, since a later library call may overwrite errno.
status_t LastStorageError()
{
	return StatusFromErrno(errno);
}

status_t NormalizeLexically(const char* path, std::string* result)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	try {
		std::string full;
		if (path[0] != '/') {
			std::vector<char> cwd(B_PATH_NAME_LENGTH);
			if (getcwd(cwd.data(), cwd.size()) == nullptr)
				return LastStorageError();
			full = cwd.data();
			full += '/';
		}
		full += path;

		std::vector<std::string> parts;
		size_t start = 0;
		// For "../b//c/" in the folder /x/y the parts end up as x, b and c, giving "/x/b/c". A
		// trailing slash yields one last empty part, which is skipped.
		while (start <= full.size()) {
			size_t end = full.find('/', start);
			if (end == std::string::npos)
				end = full.size();
			std::string part = full.substr(start, end - start);
			if (part == "..") {
				if (!parts.empty())
					parts.pop_back();
			} else if (!part.empty() && part != ".") {
				// The limit counts the NUL, so 255 bytes is the longest component; a longer one
				// fails even if a later ".." would drop it.
				if (part.size() >= B_FILE_NAME_LENGTH)
					return B_NAME_TOO_LONG;
				parts.push_back(std::move(part));
			}
			start = end + 1;
		}

		std::string normal;
		for (const std::string& part : parts) {
			normal += '/';
			normal += part;
		}
		if (normal.empty())
			normal = "/";
		// Tested before the assignment, so a failure leaves *result untouched.
		if (normal.size() >= B_PATH_NAME_LENGTH)
			return B_NAME_TOO_LONG;
		*result = std::move(normal);
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

std::string JoinPath(const std::string& directory, const char* leaf)
{
	std::string joined = directory;
	if (joined.empty() || joined.back() != '/')
		joined += '/';
	joined += leaf;
	return joined;
}

void SplitPath(
    const std::string& path, std::string* directory, std::string* leaf)
{
	// In "/a/b" the last slash is at 2, giving "/a" and "b"; at 0 it is the root itself and is
	// kept as the folder.
	size_t slash = path.rfind('/');
	if (slash == std::string::npos || path == "/") {
		*directory = "/";
		leaf->clear();
		return;
	}
	*directory = slash == 0 ? std::string("/") : path.substr(0, slash);
	*leaf = path.substr(slash + 1);
}

bool IsValidLeafName(const char* name)
{
	if (name == nullptr || name[0] == '\0' || strchr(name, '/') != nullptr)
		return false;
	if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
		return false;
	return strlen(name) < B_FILE_NAME_LENGTH;
}

} // namespace BPrivate
