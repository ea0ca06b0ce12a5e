// Entries: names of things in the file system, apart from the things.
//
// An entry_ref is a plain value that names an entry by the absolute path
// of the folder that holds it and its leaf name; it never touches the disk
// and may name something that does not exist. The root folder is named by
// the folder "/" and the leaf ".".
//
// A BEntry is an entry that has been looked up: SetTo() resolves the
// folder part to its real path (symbolic links and ".." followed), so two
// BEntry objects on one entry compare equal however they were reached. The
// folder must exist; the leaf need not, so a BEntry can name a file that is
// about to be created. When `traverse` is true and the leaf is a symbolic
// link, the entry becomes the link's final target, which must exist. The
// queries of BStatable describe the entry itself: a link is a link.
//
// A failed SetTo() leaves the entry uninitialised with InitCheck() giving
// the error. Remove(), Rename() and MoveTo() either succeed, after which
// the entry names its new place, or fail and change neither the disk nor
// the entry.
#ifndef _ENTRY_H
#define _ENTRY_H

#include <Statable.h>
#include <StorageDefs.h>

#include <string>

class BDirectory;
class BPath;

struct entry_ref {
	entry_ref();
	// Both must be given, the folder as an absolute path; otherwise the
	// ref stays unset.
	entry_ref(const char* directoryPath, const char* leafName);
	entry_ref(const entry_ref& other);
	~entry_ref();

	entry_ref& operator=(const entry_ref& other);

	// Each copies its argument; null clears the part. B_BAD_VALUE for a
	// folder that is not absolute or a name with a slash, B_NO_MEMORY when
	// the copy fails; the ref is then unchanged.
	status_t set_name(const char* leafName);
	status_t set_directory(const char* directoryPath);

	// True when both parts are set.
	bool IsSet() const { return directory != nullptr && name != nullptr; }

	bool operator==(const entry_ref& other) const;
	bool operator!=(const entry_ref& other) const { return !(*this == other); }

	// Absolute path of the folder that holds the entry, or null; owned.
	char* directory;
	// Leaf name of the entry, or null; owned.
	char* name;
};

class BEntry : public BStatable {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(
	    const BDirectory* directory, const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	BEntry& operator=(const BEntry& other);
	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const { return !(*this == other); }

	status_t InitCheck() const { return fStatus; }

	// A relative path is taken from the working folder, or from
	// `directory` in the third form.
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	status_t SetTo(
	    const BDirectory* directory, const char* path, bool traverse = false);
	void Unset();

	bool Exists() const;
	virtual status_t GetStat(struct stat* st) const override;

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// `buffer` must hold B_FILE_NAME_LENGTH bytes. The root's name is "/".
	status_t GetName(char* buffer) const;
	// The root has no parent: B_ENTRY_NOT_FOUND.
	status_t GetParent(BEntry* parent) const;
	status_t GetParent(BDirectory* parent) const;

	// Deletes the file, link or empty folder; the entry keeps its name.
	status_t Remove();
	// Renames within the entry's folder, or moves when `path` is absolute
	// or holds folders. With clobber false an existing target is never
	// replaced: the call fails with B_FILE_EXISTS.
	status_t Rename(const char* path, bool clobber = false);
	// Moves into `directory`, under `path` or else under the same leaf.
	status_t MoveTo(BDirectory* directory, const char* path = nullptr,
	    bool clobber = false);

private:
	friend class BDirectory;
	friend class BNode;
	friend class BPath;

	std::string _Path() const;
	status_t _SetToResolved(const std::string& path);
	status_t _MoveToPath(const char* target, bool clobber);

	std::string fDirectory; // real path of the folder
	std::string fName;      // empty for the root
	status_t fStatus;
};

#endif
