// Typed, numbered resources kept in a file: each resource has a type code,
// an id that is unique within its type, an optional name and its bytes.
//
// The resources live in one block at the end of the file, so that they can
// stand alone in a file of their own or follow the code of an executable or
// a shared library, whose loader never looks past its own segments. Every
// number is little-endian:
//
//   block header, at the block's offset B:
//     "VTRS"        4 bytes, the block's magic
//     version       uint32, 1
//     count         uint32, number of entries
//     reserved      uint32, 0
//   entry table, count entries of 24 bytes each, right after the header:
//     type          uint32 type code
//     id            int32
//     nameOffset    uint32, from B: the name's bytes, then one NUL
//     nameLength    uint32, bytes of the name before its NUL (0: no name)
//     dataOffset    uint32, from B
//     dataSize      uint32
//   names and data, anywhere after the table and inside the block
//   trailer, the last 24 bytes of the file:
//     blockOffset   uint64, B
//     blockSize     uint64, bytes from B up to the trailer
//     "VTRSEND1"    8 bytes, the trailer's magic
//
// A reader looks for the trailer only: a file whose last bytes are not one
// (any ELF file without resources, any text) simply has no resources, and
// SetTo() succeeds with none. A trailer that is there but does not describe
// a block ending right before it, or a block that is not well formed (a bad
// magic or version, a range outside the block, a name without its NUL or
// with a NUL inside, two entries of the same type and id or of the same type
// and name), gives B_BAD_DATA and no resources. Every offset and size is
// checked against the file's size before anything is allocated.
//
// The object reads every resource into memory when it is set to a file and
// keeps no reference to the file; the pointers that LoadResource() returns
// are its own and stay valid until the resource is removed or replaced, or
// the object is set to another file or destroyed. Changes are made in memory
// and reach a file only through WriteTo(), which replaces the file's block,
// if it has one, and otherwise appends one.
#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

class BFile;
class BPositionIO;

class BResources {
public:
	BResources();
	// The same as constructing and calling SetTo().
	explicit BResources(BFile* file, bool clobber = false);
	~BResources();

	// Reads the resources of an open, readable file. With clobber the file's
	// resources are ignored and the object starts empty, so that WriteTo()
	// replaces them all. B_BAD_VALUE for a null or closed file, the error of
	// a failed read, or B_BAD_DATA for a malformed block. A failure leaves
	// the object empty with InitCheck() giving the error.
	status_t SetTo(BFile* file, bool clobber = false);
	// The same over any stream that holds a whole file's bytes.
	status_t SetTo(BPositionIO* stream, bool clobber = false);
	// Empties the object; InitCheck() then gives B_NO_INIT.
	void Unset();
	status_t InitCheck() const;

	// The resource's bytes, which stay the object's, and their size; null
	// when there is no such resource. The bytes are followed by one NUL
	// that is not counted, so a string resource can be used as it stands.
	const void* LoadResource(type_code type, int32 id, size_t* outSize);
	const void* LoadResource(type_code type, const char* name, size_t* outSize);

	bool HasResource(type_code type, int32 id) const;
	bool HasResource(type_code type, const char* name) const;

	// Information on a resource chosen by its index among all resources, by
	// its index among those of a type, by its type and id, by its type and
	// name, or by the pointer that LoadResource() gave for it. Any out
	// pointer may be null; a resource without a name reports "". False when
	// there is no such resource.
	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
	    const char** nameFound, size_t* sizeFound) const;
	bool GetResourceInfo(type_code byType, int32 andIndex, int32* idFound,
	    const char** nameFound, size_t* sizeFound) const;
	bool GetResourceInfo(type_code byType, int32 andId, const char** nameFound,
	    size_t* sizeFound) const;
	bool GetResourceInfo(type_code byType, const char* andName, int32* idFound,
	    size_t* sizeFound) const;
	bool GetResourceInfo(const void* byPointer, type_code* typeFound,
	    int32* idFound, size_t* sizeFound, const char** nameFound) const;

	int32 CountResources() const;

	// Adds a resource, replacing the one of the same type and id. B_BAD_VALUE
	// for null data with a size, a name used by another resource of the
	// type, or bytes that the format cannot hold; B_NO_INIT before SetTo().
	status_t AddResource(type_code type, int32 id, const void* data,
	    size_t size, const char* name = nullptr);
	// B_BAD_VALUE when there is no such resource.
	status_t RemoveResource(type_code type, int32 id);
	status_t RemoveResource(const void* resource);

	// Writes the resources as the file's block: an old block is replaced,
	// otherwise the block is appended. A file whose trailer is there but
	// does not describe its block is refused with B_BAD_DATA and left as
	// it was. Writing no resources removes the block.
	status_t WriteTo(BFile* file) const;
	status_t WriteTo(BPositionIO* stream) const;

private:
	struct Entry;

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	static std::unique_ptr<Entry> _MakeEntry(type_code type, int32 id,
	    const char* name, size_t nameLength, const void* data, size_t size);
	const Entry* _Find(type_code type, int32 id) const;
	const Entry* _Find(type_code type, const char* name) const;
	const Entry* _Find(const void* resource) const;
	status_t _Read(BPositionIO* stream);

	std::vector<std::unique_ptr<Entry>> fEntries;
	status_t fInitStatus;
};

#endif
