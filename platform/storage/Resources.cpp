/*
 * Keeps typed, numbered and optionally named pieces of data in memory, and reads and writes them
 * as one block at the end of a stream. SetTo() parses an existing block into fEntries,
 * AddResource() and RemoveResource() change that list, and nothing reaches a stream until
 * WriteTo(). The stream is not kept, so WriteTo() takes its own and finds the block's place anew
 * through the trailer, leaving the bytes in front of it alone. Within fEntries a type and id occur
 * once, and so do a type and non-empty name; both _Read() and AddResource() uphold this, and
 * lookups rely on it.
 */
#include "Resources.h"

#include <DataIO.h>
#include <Errors.h>
#include <File.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <utility>

namespace {

// A block is a 16-byte header (magic, version, entry count, zero), then 24 bytes per entry (type,
// id, name offset, name length, data offset, data size), then the names and data. The 24-byte
// trailer after it holds the block's offset in the stream and its size, 64 bits each, and the end
// magic.
const char kBlockMagic[4] = {'V', 'T', 'R', 'S'};
const char kTrailerMagic[8] = {'V', 'T', 'R', 'S', 'E', 'N', 'D', '1'};
const uint32 kVersion = 1;
const size_t kHeaderSize = 16;
const size_t kEntrySize = 24;
const size_t kTrailerSize = 24;
// Offsets within a block are 32-bit, so no block may be larger.
const uint64 kMaxBlockSize = UINT32_MAX;

// Assembled byte by byte, low byte first, so the format is the same on any host and `at` needs no
// alignment.
uint32 ReadUInt32(const unsigned char* at)
{
	return uint32(at[0]) | uint32(at[1]) << 8 | uint32(at[2]) << 16
	       | uint32(at[3]) << 24;
}

uint64 ReadUInt64(const unsigned char* at)
{
	return uint64(ReadUInt32(at)) | uint64(ReadUInt32(at + 4)) << 32;
}

void AppendUInt32(std::vector<unsigned char>& out, uint32 value)
{
	for (int shift = 0; shift < 32; shift += 8)
		out.push_back(static_cast<unsigned char>(value >> shift));
}

void AppendUInt64(std::vector<unsigned char>& out, uint64 value)
{
	AppendUInt32(out, uint32(value));
	AppendUInt32(out, uint32(value >> 32));
}

// Overwrites four bytes that must already exist; unlike the Append functions it never grows the
// vector.
void PutUInt32(std::vector<unsigned char>& out, size_t at, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads exactly size bytes at a position, or fails.
status_t ReadFully(
    BPositionIO* stream, off_t position, void* buffer, size_t size)
{
	char* bytes = static_cast<char*>(buffer);
	while (size > 0) {
		ssize_t got = stream->ReadAt(position, bytes, size);
		if (got < 0)
			return status_t(got);
		// The stream ended before `size` bytes came; going on would loop forever.
		if (got == 0)
			return B_IO_ERROR;
		bytes += got;
		position += got;
		size -= size_t(got);
	}
	return B_OK;
}

status_t WriteFully(
    BPositionIO* stream, off_t position, const void* buffer, size_t size)
{
	const char* bytes = static_cast<const char*>(buffer);
	while (size > 0) {
		ssize_t put = stream->WriteAt(position, bytes, size);
		if (put < 0)
			return status_t(put);
		// A write that takes nothing makes no progress, so it counts as an error instead of being
		// tried again.
		if (put == 0)
			return B_IO_ERROR;
		bytes += put;
		position += put;
		size -= size_t(put);
	}
	return B_OK;
}

// Where a stream's block lies: it starts at offset and its trailer ends the
// stream. found is false for a stream without a trailer, whose block would
// be appended at its end.
struct BlockPlace {
	bool found = false;
	uint64 offset = 0;
	uint64 size = 0;
};

// Finds the block from the stream's last 24 bytes. No trailer is a normal outcome, B_OK with the
// place at the end; a trailer whose numbers do not fit is B_BAD_DATA, which also keeps WriteTo()
// from changing such a stream.
status_t LocateBlock(BPositionIO* stream, BlockPlace* place)
{
	off_t streamSize;
	status_t status = stream->GetSize(&streamSize);
	if (status != B_OK)
		return status;
	if (streamSize < 0)
		return B_ERROR;
	uint64 fileSize = uint64(streamSize);
	place->found = false;
	place->offset = fileSize;
	place->size = 0;
	if (fileSize < kTrailerSize)
		return B_OK;

	unsigned char trailer[kTrailerSize];
	status = ReadFully(
	    stream, off_t(fileSize - kTrailerSize), trailer, kTrailerSize);
	if (status != B_OK)
		return status;
	if (memcmp(trailer + 16, kTrailerMagic, sizeof(kTrailerMagic)) != 0)
		return B_OK;

	uint64 offset = ReadUInt64(trailer);
	uint64 size = ReadUInt64(trailer + 8);
	uint64 limit = fileSize - kTrailerSize;
	// The block must fill exactly the space between its offset and the trailer: in a stream of
	// 1000 bytes the limit is 976, so a block at 800 must have size 176. Testing the offset first
	// keeps the subtraction from wrapping. Bytes later put in front of the block shift it and make
	// this test fail.
	if (offset > limit || size != limit - offset || size < kHeaderSize
	    || size > kMaxBlockSize) {
		return B_BAD_DATA;
	}
	place->found = true;
	place->offset = offset;
	place->size = size;
	return B_OK;
}

// Whether [offset, offset + size) lies within [start, end); computed in
// 64 bits from 32-bit values, so it cannot overflow.
bool InRange(uint64 offset, uint64 size, uint64 start, uint64 end)
{
	// The bound on `offset` comes before the subtraction, which would wrap otherwise. An empty
	// range may lie right at `end`.
	return offset >= start && offset <= end && size <= end - offset;
}

} // namespace

struct BResources::Entry {
	type_code type = 0;
	int32 id = 0;
	std::string name;
	// The bytes and one NUL after them.
	std::unique_ptr<char[]> data;
	size_t size = 0;
};

// Makes an entry holding a copy of the bytes, or null without memory.
std::unique_ptr<BResources::Entry> BResources::_MakeEntry(type_code type,
    int32 id, const char* name, size_t nameLength, const void* data,
    size_t size)
{
	std::unique_ptr<BResources::Entry> entry(
	    new (std::nothrow) BResources::Entry);
	if (!entry)
		return nullptr;
	// The extra byte gives even an empty resource an allocation of its own, hence a non-null
	// address that _Find() can tell from the others.
	entry->data.reset(new (std::nothrow) char[size + 1]);
	if (!entry->data)
		return nullptr;
	try {
		entry->name.assign(name, nameLength);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
	// `data` may be null when the size is 0, and memcpy() must not be given null.
	if (size > 0)
		memcpy(entry->data.get(), data, size);
	entry->data[size] = '\0';
	entry->type = type;
	entry->id = id;
	entry->size = size;
	return entry;
}

BResources::BResources() : fInitStatus(B_NO_INIT) {}

BResources::BResources(BFile* file, bool clobber) : fInitStatus(B_NO_INIT)
{
	SetTo(file, clobber);
}

BResources::~BResources() = default;

status_t BResources::SetTo(BFile* file, bool clobber)
{
	if (file == nullptr || file->InitCheck() != B_OK || !file->IsReadable()) {
		Unset();
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}
	// The cast picks the stream overload; without it this method would call itself.
	return SetTo(static_cast<BPositionIO*>(file), clobber);
}

status_t BResources::SetTo(BPositionIO* stream, bool clobber)
{
	Unset();
	if (stream == nullptr) {
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}
	// With clobber the stream is not even looked at: the list starts empty, and a block already
	// there stays until WriteTo() replaces it.
	status_t status = clobber ? B_OK : _Read(stream);
	// _Read() may fail after storing some entries; dropping them makes loading all or nothing.
	if (status != B_OK)
		fEntries.clear();
	fInitStatus = status;
	return status;
}

void BResources::Unset()
{
	fEntries.clear();
	fInitStatus = B_NO_INIT;
}

status_t BResources::InitCheck() const
{
	return fInitStatus;
}

status_t BResources::_Read(BPositionIO* stream)
{
	BlockPlace place;
	// A stream without a block is valid and simply yields no resources.
	status_t status = LocateBlock(stream, &place);
	if (status != B_OK || !place.found)
		return status;

	// The block's size is bounded by the stream's, which was just checked.
	std::vector<unsigned char> block;
	try {
		block.resize(size_t(place.size));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	status = ReadFully(stream, off_t(place.offset), block.data(), block.size());
	if (status != B_OK)
		return status;

	const unsigned char* bytes = block.data();
	uint64 blockSize = block.size();
	if (memcmp(bytes, kBlockMagic, sizeof(kBlockMagic)) != 0
	    || ReadUInt32(bytes + 4) != kVersion || ReadUInt32(bytes + 12) != 0) {
		return B_BAD_DATA;
	}
	uint64 count = ReadUInt32(bytes + 8);
	// Bounds the count by what the block can hold before anything is reserved or read: a block of
	// 112 bytes has room for (112 - 16) / 24 = 4 entries at most.
	if (count > (blockSize - kHeaderSize) / kEntrySize)
		return B_BAD_DATA;
	// Names and data must start at or after this point, so no entry can overlap the table.
	uint64 tableEnd = kHeaderSize + count * kEntrySize;

	std::set<std::pair<type_code, int32>> ids;
	std::set<std::pair<type_code, std::string>> names;
	try {
		fEntries.reserve(size_t(count));
		for (uint64 i = 0; i < count; i++) {
			const unsigned char* at = bytes + kHeaderSize + i * kEntrySize;
			type_code type = ReadUInt32(at);
			int32 id = int32(ReadUInt32(at + 4));
			uint64 nameOffset = ReadUInt32(at + 8);
			uint64 nameLength = ReadUInt32(at + 12);
			uint64 dataOffset = ReadUInt32(at + 16);
			uint64 dataSize = ReadUInt32(at + 20);

			const char* name = "";
			// An entry without a name has length 0, and its name offset is then ignored.
			if (nameLength > 0) {
				// The range takes in the closing NUL, which the next test reads.
				if (!InRange(nameOffset, nameLength + 1, tableEnd, blockSize))
					return B_BAD_DATA;
				name = reinterpret_cast<const char*>(bytes + nameOffset);
				// A NUL inside the name would cut it short for callers, who get it as a C string,
				// and for lookups by name.
				if (name[nameLength] != '\0'
				    || memchr(name, '\0', size_t(nameLength)) != nullptr) {
					return B_BAD_DATA;
				}
			}
			if (!InRange(dataOffset, dataSize, tableEnd, blockSize))
				return B_BAD_DATA;
			// A second entry with the same type and id could never be found by id, so the whole
			// block is refused.
			if (!ids.insert({type, id}).second)
				return B_BAD_DATA;
			// Names are unique within a type only, and any number of entries may have none.
			if (nameLength > 0
			    && !names.insert({type, std::string(name, nameLength)})
			            .second) {
				return B_BAD_DATA;
			}

			std::unique_ptr<Entry> entry = _MakeEntry(type, id, name,
			    size_t(nameLength), bytes + dataOffset, size_t(dataSize));
			if (!entry)
				return B_NO_MEMORY;
			fEntries.push_back(std::move(entry));
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

const BResources::Entry* BResources::_Find(type_code type, int32 id) const
{
	for (const std::unique_ptr<Entry>& entry : fEntries) {
		if (entry->type == type && entry->id == id)
			return entry.get();
	}
	return nullptr;
}

const BResources::Entry* BResources::_Find(
    type_code type, const char* name) const
{
	// No resource answers to the empty name: it means "no name".
	if (name == nullptr || name[0] == '\0')
		return nullptr;
	for (const std::unique_ptr<Entry>& entry : fEntries) {
		if (entry->type == type && entry->name == name)
			return entry.get();
	}
	return nullptr;
}

const BResources::Entry* BResources::_Find(const void* resource) const
{
	// Matches only the exact address that LoadResource() returned, not one inside the data.
	if (resource == nullptr)
		return nullptr;
	for (const std::unique_ptr<Entry>& entry : fEntries) {
		if (entry->data.get() == resource)
			return entry.get();
	}
	return nullptr;
}

// The bytes stay owned by this object: the pointer holds until the resource is replaced or
// removed, or until SetTo(), Unset() or the destructor clears the list. The size leaves out the
// NUL kept after the data, and is not set when nothing is found.
const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
	const Entry* entry = _Find(type, id);
	if (entry == nullptr)
		return nullptr;
	if (outSize != nullptr)
		*outSize = entry->size;
	return entry->data.get();
}

const void* BResources::LoadResource(
    type_code type, const char* name, size_t* outSize)
{
	const Entry* entry = _Find(type, name);
	if (entry == nullptr)
		return nullptr;
	if (outSize != nullptr)
		*outSize = entry->size;
	return entry->data.get();
}

bool BResources::HasResource(type_code type, int32 id) const
{
	return _Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name) const
{
	return _Find(type, name) != nullptr;
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound,
    int32* idFound, const char** nameFound, size_t* sizeFound) const
{
	// Indexes follow the list's order and close up after a removal, so a loop that removes as it
	// goes must not advance past the entry that moved into the gap.
	if (byIndex < 0 || size_t(byIndex) >= fEntries.size())
		return false;
	const Entry& entry = *fEntries[size_t(byIndex)];
	if (typeFound != nullptr)
		*typeFound = entry.type;
	if (idFound != nullptr)
		*idFound = entry.id;
	if (nameFound != nullptr)
		*nameFound = entry.name.c_str();
	if (sizeFound != nullptr)
		*sizeFound = entry.size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, int32 andIndex,
    int32* idFound, const char** nameFound, size_t* sizeFound) const
{
	if (andIndex < 0)
		return false;
	int32 index = 0;
	for (const std::unique_ptr<Entry>& entry : fEntries) {
		if (entry->type != byType)
			continue;
		// Counts entries of this type only. With types A, B, A and index 1 for A, the first A is
		// passed over, B is not counted, and the second A is the answer.
		if (index++ < andIndex)
			continue;
		if (idFound != nullptr)
			*idFound = entry->id;
		if (nameFound != nullptr)
			*nameFound = entry->name.c_str();
		if (sizeFound != nullptr)
			*sizeFound = entry->size;
		return true;
	}
	return false;
}

bool BResources::GetResourceInfo(type_code byType, int32 andId,
    const char** nameFound, size_t* sizeFound) const
{
	const Entry* entry = _Find(byType, andId);
	if (entry == nullptr)
		return false;
	if (nameFound != nullptr)
		*nameFound = entry->name.c_str();
	if (sizeFound != nullptr)
		*sizeFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, const char* andName,
    int32* idFound, size_t* sizeFound) const
{
	const Entry* entry = _Find(byType, andName);
	if (entry == nullptr)
		return false;
	if (idFound != nullptr)
		*idFound = entry->id;
	if (sizeFound != nullptr)
		*sizeFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(const void* byPointer, type_code* typeFound,
    int32* idFound, size_t* sizeFound, const char** nameFound) const
{
	const Entry* entry = _Find(byPointer);
	if (entry == nullptr)
		return false;
	if (typeFound != nullptr)
		*typeFound = entry->type;
	if (idFound != nullptr)
		*idFound = entry->id;
	if (sizeFound != nullptr)
		*sizeFound = entry->size;
	if (nameFound != nullptr)
		*nameFound = entry->name.c_str();
	return true;
}

int32 BResources::CountResources() const
{
	return int32(fEntries.size());
}

// Adds a resource or replaces the one with the same type and id, name included: replacing without
// a name drops the old name. Another id of that type already using the name is an error, while the
// same id may keep it.
status_t BResources::AddResource(
    type_code type, int32 id, const void* data, size_t size, const char* name)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	// Offsets and sizes are stored in 32 bits. This bounds a single resource; WriteTo() checks the
	// block as a whole.
	if ((data == nullptr && size > 0) || size > kMaxBlockSize)
		return B_BAD_VALUE;
	size_t nameLength = name != nullptr ? strlen(name) : 0;
	if (nameLength > kMaxBlockSize)
		return B_BAD_VALUE;
	if (nameLength > 0) {
		const Entry* named = _Find(type, name);
		if (named != nullptr && named->id != id)
			return B_BAD_VALUE;
	}

	// The copy is made before the old resource goes, since the data may be
	// that resource's own bytes.
	std::unique_ptr<Entry> entry
	    = _MakeEntry(type, id, name, nameLength, data, size);
	if (!entry)
		return B_NO_MEMORY;
	for (std::unique_ptr<Entry>& old : fEntries) {
		if (old->type == type && old->id == id) {
			// The new entry takes the old one's position, so indexes stay as they were; the old
			// bytes are freed, and pointers to them end here.
			old = std::move(entry);
			return B_OK;
		}
	}
	try {
		fEntries.push_back(std::move(entry));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BResources::RemoveResource(type_code type, int32 id)
{
	for (size_t i = 0; i < fEntries.size(); i++) {
		if (fEntries[i]->type == type && fEntries[i]->id == id) {
			// Erasing keeps the order of the rest, each later entry moving down one index.
			fEntries.erase(fEntries.begin() + ptrdiff_t(i));
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}

status_t BResources::RemoveResource(const void* resource)
{
	const Entry* entry = _Find(resource);
	if (entry == nullptr)
		return B_BAD_VALUE;
	// The type and id are passed by value, so they outlast the entry that the call destroys.
	return RemoveResource(entry->type, entry->id);
}

status_t BResources::WriteTo(BFile* file) const
{
	// Reading is needed as well as writing, because the old trailer must be read to find where the
	// block goes.
	if (file == nullptr || file->InitCheck() != B_OK || !file->IsReadable()
	    || !file->IsWritable()) {
		return B_BAD_VALUE;
	}
	return WriteTo(static_cast<BPositionIO*>(file));
}

status_t BResources::WriteTo(BPositionIO* stream) const
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (stream == nullptr)
		return B_BAD_VALUE;
	// An existing block is overwritten from its own offset; without one the new block goes at the
	// end of the stream.
	BlockPlace place;
	status_t status = LocateBlock(stream, &place);
	if (status != B_OK)
		return status;
	// With nothing to store, the stream is cut where the block began, trailer included. If it had
	// no block, that is its present end and the size stays the same.
	if (fEntries.empty())
		return stream->SetSize(off_t(place.offset));

	// 1. The header and the table, whose offsets are filled in below.
	std::vector<unsigned char> block;
	try {
		block.resize(kHeaderSize + fEntries.size() * kEntrySize);
		memcpy(block.data(), kBlockMagic, sizeof(kBlockMagic));
		PutUInt32(block, 4, kVersion);
		PutUInt32(block, 8, uint32(fEntries.size()));
		PutUInt32(block, 12, 0);

		// 2. Each name with its NUL, then the bytes, every piece starting
		// at a multiple of eight.
		for (size_t i = 0; i < fEntries.size(); i++) {
			const Entry& entry = *fEntries[i];
			// Position of this entry's table row, filled in once its offsets are known. For a
			// single resource "icon" of 5 bytes, the table ends at 40, the name takes 40 to 45
			// with its NUL, the data starts at 48 and ends at 53, and padding brings the block to
			// 56.
			size_t at = kHeaderSize + i * kEntrySize;
			size_t nameOffset = block.size();
			block.insert(block.end(), entry.name.begin(), entry.name.end());
			block.push_back(0);
			// Adding 7 and clearing the low three bits rounds up: 45 becomes 52, then 48. The
			// multiples count from the block's start, not the stream's.
			block.resize((block.size() + 7) & ~size_t(7));
			size_t dataOffset = block.size();
			block.insert(
			    block.end(), entry.data.get(), entry.data.get() + entry.size);
			block.resize((block.size() + 7) & ~size_t(7));
			// Checked before the offsets are narrowed to 32 bits below, so none of them can be cut
			// off.
			if (block.size() > kMaxBlockSize)
				return B_BAD_VALUE;

			PutUInt32(block, at, entry.type);
			PutUInt32(block, at + 4, uint32(entry.id));
			// A nameless entry still takes up its NUL and padding, but records offset 0.
			PutUInt32(
			    block, at + 8, entry.name.empty() ? 0 : uint32(nameOffset));
			PutUInt32(block, at + 12, uint32(entry.name.size()));
			PutUInt32(block, at + 16, uint32(dataOffset));
			PutUInt32(block, at + 20, uint32(entry.size));
		}

		// 3. The trailer that finds the block from the end of the file.
		uint64 blockSize = block.size();
		// The size was taken before these bytes were added, since the trailer does not count as
		// part of the block; LocateBlock() expects just that.
		AppendUInt64(block, place.offset);
		AppendUInt64(block, blockSize);
		block.resize(block.size() + sizeof(kTrailerMagic));
		memcpy(block.data() + block.size() - sizeof(kTrailerMagic),
		    kTrailerMagic, sizeof(kTrailerMagic));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}

	status
	    = WriteFully(stream, off_t(place.offset), block.data(), block.size());
	if (status != B_OK)
		return status;
	// Cuts off what remains of a longer old block. Otherwise the old trailer would still end the
	// stream and be found in place of the new one. The size of `block` includes the trailer by
	// now.
	return stream->SetSize(off_t(place.offset + block.size()));
}
