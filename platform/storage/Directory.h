// An open folder: a node that lists, finds and creates the entries in it.
//
// The folder is held open, so relative paths given to its calls are taken
// from the folder itself even after it has been renamed. The listing
// (GetNextEntry, GetNextRef) walks the folder once, leaving out "." and
// "..", in the order the file system gives, and ends with
// B_ENTRY_NOT_FOUND; Rewind() starts it again. Entries added or removed
// during a walk may or may not be seen. CountEntries() does not disturb a
// walk in progress.
//
// Contains() and the listing look at entries without following them, so
// a dangling symbolic link is found like any other entry. Asked to
// traverse, GetNextEntry() follows links to their targets, but gives a
// dangling link as the link itself, so a walk never ends early.
#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <Node.h>

#include <dirent.h>
#include <string>
#include <sys/types.h>

class BEntry;
class BFile;
class BPath;
struct entry_ref;

class BDirectory : public BNode {
public:
	BDirectory();
	BDirectory(const char* path);
	BDirectory(const entry_ref* ref);
	BDirectory(const BEntry* entry);
	BDirectory(const BDirectory* directory, const char* path);
	virtual ~BDirectory();

	// Anything but a folder gives B_NOT_A_DIRECTORY. A failure leaves the
	// folder closed with InitCheck() giving the error.
	using BNode::SetTo;

	status_t GetEntry(BEntry* entry) const;
	bool IsRootDirectory() const;

	// True when the entry at `path` (relative to this folder, or an
	// absolute path inside it) exists and is of one of the node kinds in
	// `nodeFlags`. The folder does not contain itself.
	bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
	bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;

	// The entry at `path`, which must exist; otherwise B_ENTRY_NOT_FOUND
	// with `entry` unset.
	status_t FindEntry(
	    const char* path, BEntry* entry, bool traverse = false) const;

	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	status_t GetNextRef(entry_ref* ref);
	status_t Rewind();
	// The number of entries, or a negative status.
	int32 CountEntries() const;

	// Creates a folder; B_FILE_EXISTS when the entry exists. `directory`,
	// when given, is opened on the new folder.
	status_t CreateDirectory(const char* path, BDirectory* directory);
	// Creates a file for reading and writing, emptying an existing one
	// unless failIfExists asks for B_FILE_EXISTS instead.
	status_t CreateFile(
	    const char* path, BFile* file, bool failIfExists = false);

protected:
	virtual int _OpenFlags() const override;
	virtual status_t _Accept(int fd) override;
	virtual void _Close() override;

private:
	friend class BEntry;
	friend class BPath;

	// The next name of the walk, or null at its end (or on an error,
	// given in *status).
	const char* _NextName(status_t* status);
	// `path` as a path relative to this folder when it lies inside it.
	status_t _RelativeInside(const char* path, std::string* relative) const;

	std::string fPath; // real path of the folder when it was opened
	DIR* fWalk;        // the listing, opened on first use
};

// Creates the folder at `path` and every missing folder above it, with
// permissions `mode` (less the umask). An existing folder is no error; an
// existing entry of another kind on the way gives B_NOT_A_DIRECTORY, or
// B_FILE_EXISTS when it is the last step.
status_t create_directory(const char* path, mode_t mode);

#endif
