// An absolute path held as text.
//
// SetTo() makes a relative path absolute against the working folder and
// tidies it without looking at the disk: repeated slashes, "." steps and a
// trailing slash go, and ".." removes the step before it. Asked to
// normalize, it also resolves the folder part against the disk (symbolic
// links followed), which must then exist; the leaf is kept as written, so
// the path may name something that does not exist yet.
//
// A failed SetTo() leaves the path uninitialised: InitCheck() gives the
// error and Path() and Leaf() give null. A failed Append() or GetParent()
// changes nothing.
#ifndef _PATH_H
#define _PATH_H

#include <StorageDefs.h>

#include <string>

class BDirectory;
class BEntry;
struct entry_ref;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(
	    const BDirectory* directory, const char* leaf, bool normalize = false);
	BPath(const BEntry* entry);
	BPath(const entry_ref* ref);
	BPath(const BPath& other);
	~BPath();

	BPath& operator=(const BPath& other);
	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const { return !(*this == other); }

	status_t InitCheck() const { return fStatus; }

	// `leaf` must be relative and may hold several steps ("a/b").
	status_t SetTo(
	    const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(
	    const BDirectory* directory, const char* leaf, bool normalize = false);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const entry_ref* ref);
	void Unset();

	// Adds relative steps; an empty path adds nothing.
	status_t Append(const char* path, bool normalize = false);

	const char* Path() const;
	// The last step, or "" for the root.
	const char* Leaf() const;
	// The root has no parent: B_ENTRY_NOT_FOUND.
	status_t GetParent(BPath* parent) const;

private:
	std::string fPath;
	status_t fStatus;
};

#endif
