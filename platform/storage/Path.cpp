/*
 * Builds, compares and takes apart absolute paths held as text. SetTo() with text and Append() go
 * through Build(), which joins, tidies and, if asked, resolves into a local string; the caller
 * stores that string only on success. The forms of SetTo() for folders and entries have
 * BEntry::GetPath() fill this object, and the constructors leave the result of their SetTo() in
 * fStatus. fPath means something only while fStatus is B_OK, so the accessors test the status
 * first.
 */
#include <Path.h>

#include "StoragePrivate.h"

#include <Directory.h>
#include <Entry.h>

#include <cstdlib>
#include <cstring>
#include <new>

using BPrivate::JoinPath;
using BPrivate::NormalizeLexically;
using BPrivate::SplitPath;

namespace {

// Resolves the folder part of a lexically normal path against the disk.
status_t ResolveFolder(std::string* path)
{
	std::string folder, leaf;
	SplitPath(*path, &folder, &leaf);
	// An empty leaf is the root, which has no folder part to resolve.
	if (leaf.empty())
		return B_OK;
	char* real = realpath(JoinPath(folder, ".").c_str(), nullptr);
	if (real == nullptr)
		return BPrivate::LastStorageError();
	std::string resolved = JoinPath(real, leaf.c_str());
	free(real);
	// Following links can lengthen the path, so the limit is checked on the resolved text, before
	// *path changes.
	if (resolved.size() >= B_PATH_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	*path = std::move(resolved);
	return B_OK;
}

// `path` and `leaf` joined and tidied, into `result`.
status_t Build(
    const char* path, const char* leaf, bool normalize, std::string* result)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return B_BAD_VALUE;
	try {
		std::string joined = path;
		if (leaf != nullptr && leaf[0] != '\0')
			joined = JoinPath(joined, leaf);
		std::string normal;
		status_t status = NormalizeLexically(joined.c_str(), &normal);
		if (status == B_OK && normalize)
			status = ResolveFolder(&normal);
		if (status == B_OK)
			*result = std::move(normal);
		return status;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

} // namespace

BPath::BPath() : fStatus(B_NO_INIT) {}

BPath::BPath(const char* path, const char* leaf, bool normalize)
    : fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BDirectory* directory, const char* leaf, bool normalize)
    : fStatus(B_NO_INIT)
{
	SetTo(directory, leaf, normalize);
}

BPath::BPath(const BEntry* entry) : fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const entry_ref* ref) : fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BPath& other) = default;

BPath::~BPath() = default;

BPath& BPath::operator=(const BPath& other) = default;

bool BPath::operator==(const BPath& other) const
{
	// Two unset paths are equal whatever errors they hold; a set and an unset one never are.
	if (fStatus != B_OK || other.fStatus != B_OK)
		return fStatus != B_OK && other.fStatus != B_OK;
	return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
	if (fStatus != B_OK || path == nullptr)
		return fStatus != B_OK && path == nullptr;
	// The text is compared as given, not tidied first: a path set from "/a/" holds "/a" and does
	// not equal "/a/".
	return fPath == path;
}

status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	std::string result;
	status_t status = Build(path, leaf, normalize, &result);
	// Build() must finish before this, because `path` may point into fPath, as it does when the
	// folder form below passes fPath.c_str().
	Unset();
	if (status == B_OK)
		fPath = std::move(result);
	fStatus = status;
	return status;
}

status_t BPath::SetTo(
    const BDirectory* directory, const char* leaf, bool normalize)
{
	if (directory == nullptr || directory->InitCheck() != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	BEntry entry;
	status_t status = directory->GetEntry(&entry);
	// This object serves as scratch space for the folder's own path, to which the leaf is then
	// added.
	if (status == B_OK)
		status = entry.GetPath(this);
	if (status == B_OK)
		return SetTo(fPath.c_str(), leaf, normalize);
	Unset();
	fStatus = status;
	return status;
}

status_t BPath::SetTo(const BEntry* entry)
{
	if (entry == nullptr || entry->InitCheck() != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	return entry->GetPath(this);
}

status_t BPath::SetTo(const entry_ref* ref)
{
	if (ref == nullptr || !ref->IsSet()) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	return SetTo(ref->directory, ref->name);
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	// An empty path still goes on when normalizing, since the present path's folder part is then
	// to be resolved.
	if (path == nullptr || (path[0] == '\0' && !normalize))
		return path == nullptr ? B_BAD_VALUE : B_OK;
	std::string result;
	status_t status = Build(fPath.c_str(), path, normalize, &result);
	if (status == B_OK)
		fPath = std::move(result);
	return status;
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	// For "/a/b" the last slash is at 2, so the leaf starts at 3; for "/" the result points at the
	// closing NUL.
	return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	// Splitting into locals lets `parent` be this very object.
	std::string folder, leaf;
	try {
		SplitPath(fPath, &folder, &leaf);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	parent->fPath = std::move(folder);
	parent->fStatus = B_OK;
	return B_OK;
}
