/*
 * Maps a folder constant to a path, makes the folder when asked, and hands the path out as a BPath
 * or in a caller's buffer. Both find_directory() forms go through FindFolder(), which gets the
 * string from FolderPath(); that builds it from an environment variable or the home folder. The
 * result is written last, so an error status leaves the caller's object or buffer as it was.
 */
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kToolkitFolder = "vantrel-toolkit";
const char* const kAddOnsFolder = "add-ons";

// The value of an environment variable when it is an absolute path.
const char* AbsoluteVariable(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] == '/' ? value : nullptr;
}

status_t HomeFolder(std::string* home)
{
	if (const char* value = AbsoluteVariable("HOME")) {
		*home = value;
		return B_OK;
	}
	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	// sysconf() gives -1 when the system names no limit. The strings of `entry` point into this
	// buffer, so the folder is copied out before it goes.
	std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
	struct passwd entry;
	struct passwd* found = nullptr;
	// A user without an entry gives a return value of 0 and a null `found`, so both are tested.
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0
	    || found == nullptr || found->pw_dir == nullptr
	    || found->pw_dir[0] != '/') {
		return B_ENTRY_NOT_FOUND;
	}
	*home = found->pw_dir;
	return B_OK;
}

// The XDG folder named by `variable`, else `fallback` in the home folder.
status_t BaseFolder(
    const char* variable, const char* fallback, std::string* folder)
{
	if (const char* value = AbsoluteVariable(variable)) {
		*folder = value;
		return B_OK;
	}
	status_t status = HomeFolder(folder);
	// HomeFolder() has already filled `folder`, so "/home/user" and ".config" become
	// "/home/user/.config".
	if (status == B_OK) {
		*folder += '/';
		*folder += fallback;
	}
	return status;
}

status_t FolderPath(directory_which which, std::string* folder)
{
	switch (which) {
	case B_USER_DIRECTORY:
		return HomeFolder(folder);
	case B_USER_SETTINGS_DIRECTORY:
		return BaseFolder("XDG_CONFIG_HOME", ".config", folder);
	case B_USER_CONFIG_DIRECTORY:
	case B_USER_ADDONS_DIRECTORY: {
		status_t status = BaseFolder("XDG_DATA_HOME", ".local/share", folder);
		if (status != B_OK)
			return status;
		*folder += '/';
		*folder += kToolkitFolder;
		if (which == B_USER_ADDONS_DIRECTORY) {
			*folder += '/';
			*folder += kAddOnsFolder;
		}
		return B_OK;
	}
	}
	// Reached when `which` holds a value outside the enumeration, for example after a cast.
	return B_BAD_VALUE;
}

status_t FindFolder(directory_which which, bool createIt, BPath* result)
{
	try {
		std::string folder;
		status_t status = FolderPath(which, &folder);
		if (status != B_OK)
			return status;
		BPath path(folder.c_str());
		status = path.InitCheck();
		if (status == B_OK && createIt)
			status = create_directory(path.Path(), 0700);
		if (status == B_OK)
			*result = path;
		return status;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

} // namespace

status_t find_directory(
    directory_which which, BPath* path, bool createIt, BVolume* /*volume*/)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	return FindFolder(which, createIt, path);
}

status_t find_directory(directory_which which, dev_t /*volume*/, bool createIt,
    char* pathString, int32 length)
{
	if (pathString == nullptr || length <= 0)
		return B_BAD_VALUE;
	BPath path;
	status_t status = FindFolder(which, createIt, &path);
	if (status != B_OK)
		return status;
	size_t size = strlen(path.Path()) + 1;
	// `size` counts the NUL: a path of 20 bytes needs a length of at least 21. Testing before the
	// copy means a path is not handed out cut short.
	if (size > size_t(length))
		return B_NAME_TOO_LONG;
	memcpy(pathString, path.Path(), size);
	return B_OK;
}
