// The user's well-known folders.
//
// They follow the XDG base directory conventions of the desktop:
//   B_USER_DIRECTORY           $HOME
//   B_USER_SETTINGS_DIRECTORY  $XDG_CONFIG_HOME, else ~/.config
//   B_USER_CONFIG_DIRECTORY    $XDG_DATA_HOME/vantrel-toolkit, else
//                              ~/.local/share/vantrel-toolkit
//   B_USER_ADDONS_DIRECTORY    the folder "add-ons" in that folder
// An XDG variable that is unset, empty or not an absolute path is ignored,
// as the conventions ask. Without $HOME the home folder comes from the
// user database. A folder is made (with its parents, readable by the user
// only) when `createIt` is true; otherwise it need not exist. There is one
// volume: the volume arguments are accepted and ignored.
#ifndef _FIND_DIRECTORY_H
#define _FIND_DIRECTORY_H

#include <StorageDefs.h>

class BPath;
// A mounted volume; only ever passed as null here.
class BVolume;

enum directory_which {
	B_USER_DIRECTORY = 3000,
	B_USER_CONFIG_DIRECTORY = 3001,
	B_USER_ADDONS_DIRECTORY = 3002,
	B_USER_SETTINGS_DIRECTORY = 3006,
};

// B_BAD_VALUE for an unknown folder, B_ENTRY_NOT_FOUND when the home
// folder cannot be found, or the error of creating the folder; `path` is
// then left alone.
status_t find_directory(directory_which which, BPath* path,
    bool createIt = false, BVolume* volume = nullptr);

// The same into a buffer of `length` bytes; B_NAME_TOO_LONG when the path
// and its NUL do not fit.
status_t find_directory(directory_which which, dev_t volume, bool createIt,
    char* pathString, int32 length);

#endif
