// Helpers shared by the storage kit's classes. Private to the platform.
//
// Paths here are plain byte strings. "Lexical" operations look only at the
// text: they never touch the file system, so they work for entries that do
// not exist yet, and they never follow a symbolic link.
#ifndef _STORAGE_PRIVATE_H
#define _STORAGE_PRIVATE_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// The status for an errno value of a failed file-system call.
status_t StatusFromErrno(int error);

// The status for the errno value the last failed call left.
status_t LastStorageError();

// Makes `path` absolute against the working folder and removes empty and
// "." components and a trailing slash; ".." removes the component before
// it, and stays at the root. B_BAD_VALUE for an empty path, B_NAME_TOO_LONG
// when the result would not fit B_PATH_NAME_LENGTH or a component would
// not fit B_FILE_NAME_LENGTH.
status_t NormalizeLexically(const char* path, std::string* result);

// `directory` and `leaf` joined by one slash ("/" and "a" give "/a").
std::string JoinPath(const std::string& directory, const char* leaf);

// Splits an absolute, lexically normal path into its folder and its leaf.
// The root has no leaf: it gives "/" and "".
void SplitPath(
    const std::string& path, std::string* directory, std::string* leaf);

// True when `name` is a usable leaf: not empty, no slash, not "." or "..",
// and short enough for B_FILE_NAME_LENGTH.
bool IsValidLeafName(const char* name);

} // namespace BPrivate

#endif
