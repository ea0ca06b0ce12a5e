/*
 * Judges a folder by its type, its disk and its permissions, in that order.
 */
#include "Folders.h"

#include <ReplaceFile.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

bool FolderTakesFiles(const char* path)
{
	struct stat st;
	if (path == nullptr || stat(path, &st) != 0 || !S_ISDIR(st.st_mode))
		return false;
	struct statvfs disk;
	// A failing statvfs() rejects nothing; the permissions then decide.
	if (statvfs(path, &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
		return false;
	return BPrivate::MayWrite(path, st, W_OK | X_OK);
}
