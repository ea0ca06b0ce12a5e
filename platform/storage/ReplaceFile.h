// Saving a file so that a crash never costs the old file, and never leaves
// a stray one behind. Private to the platform.
//
// The new content is written to a file of its own in the folder of the
// file it replaces, synced to the disk, and then renamed over the old one
// in one step: until that step the old file is whole, after it the new
// one is. Where the file system allows it, the new file has no name while
// it is written (O_TMPFILE), so a killed save leaves nothing at all; it is
// named an instant before the rename. Elsewhere it is written under the
// hidden name ".<leaf>.<process id>.<serial>.tmp".
//
// A save holds a lock on its new file (flock) until it ends, and every
// save removes the new files of earlier saves of the same leaf that no
// save holds any more: those were left by a save that was killed.
//
// A symbolic link is followed to the file it names, which is replaced
// beside its target: the link stays a link. The content is written in
// place, as a plain write that truncates the old file, only when nothing
// else can be done: the target is not a regular file (a device, a pipe),
// or its folder takes no new file although the file itself may be
// written. A save killed then leaves the file cut short. A pipe is written
// only as far as it takes the bytes at once: a save never waits for its
// reader. A file whose permissions forbid writing it is never replaced.
#ifndef _REPLACE_FILE_H
#define _REPLACE_FILE_H

#include <SupportDefs.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

namespace BPrivate {

// Writes the file at `path` through `write`, which gets a descriptor open
// for writing at offset 0 and returns B_OK once everything is written. It
// may be called a second time, on a new descriptor, when the first new
// file cannot be put in place. A new file gets `mode` less the umask; a
// replaced file keeps its mode. The status of `write`, or of the first
// failed step; on failure the old file is as it was (but where the write
// goes in place).
status_t ReplaceFile(const char* path,
    const std::function<status_t(int fd)>& write, unsigned int mode = 0666);

// Whether the permissions of the entry at `path` (its `existing` stat)
// let this process `access` it (W_OK, or W_OK | X_OK for a folder to make
// files in). A save renaming a new file over a read-only one would replace
// it all the same, so the superuser, whom no bit stops, is held to the
// write bits too.
bool MayWrite(const char* path, const struct stat& existing, int access = W_OK);

// Writes `size` bytes to `fd`, however many calls it takes.
status_t WriteFully(int fd, const void* bytes, size_t size);

// The hidden name under which a save of `leaf` by this process writes,
// when its new file must be named: ".<leaf>.<process id>.<serial>.tmp".
std::string ReplacementName(const std::string& leaf, uint32 serial);

// Removes the new files that earlier saves of `leaf` in `folder` left
// behind; a file that a running save holds stays.
void RemoveLeftoverReplacements(
    const std::string& folder, const std::string& leaf);

} // namespace BPrivate

#endif
