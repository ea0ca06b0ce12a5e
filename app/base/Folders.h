// Folders as places to save in.
#ifndef _FOLDERS_H
#define _FOLDERS_H

// Whether new files can be made in the folder at `path`: its permissions
// let this process write it (the superuser is held to the bits too, as a
// save is), and it is not on a read-only disk.
bool FolderTakesFiles(const char* path);

#endif
