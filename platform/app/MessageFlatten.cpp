// Flattening a message to bytes and reading it back; the form is described
// in MessageFormat.h.
#include <Message.h>

#include "MessageData.h"
#include "MessageFormat.h"

#include <DataIO.h>
#include <Debug.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

using namespace BPrivate::MessageFormat;
using BPrivate::MessageData;

// Item data is written in the host's order and documented as little-endian.
static_assert(std::endian::native == std::endian::little,
	"the flattened form stores items in little-endian order");

namespace {

void PutU16(char*& out, uint16 value)
{
	out[0] = char(value & 0xff);
	out[1] = char(value >> 8);
	out += 2;
}

void PutU32(char*& out, uint32 value)
{
	for (int i = 0; i < 4; i++)
		out[i] = char((value >> (8 * i)) & 0xff);
	out += 4;
}

// Goes through unsigned char because a plain char may be signed, and a byte such as 0xff would
// then spread its sign into the higher bits. Reading byte by byte also works at unaligned
// addresses, which the packed form often gives.
uint32 GetU32(const char* in)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
	return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16
		| uint32(p[3]) << 24;
}

uint16 GetU16(const char* in)
{
	const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
	return uint16(p[0] | p[1] << 8);
}

// Walks a buffer front to back; every read first checks that the bytes are
// there, so no length taken from the input can lead past its end.
class Reader {
public:
	Reader(const char* data, size_t size) : fData(data), fLeft(size) {}

	size_t Left() const { return fLeft; }

	bool U8(uint8* value)
	{
		if (fLeft < 1)
			return false;
		*value = uint8(*fData);
		Skip(1);
		return true;
	}

	bool U16(uint16* value)
	{
		if (fLeft < 2)
			return false;
		*value = GetU16(fData);
		Skip(2);
		return true;
	}

	bool U32(uint32* value)
	{
		if (fLeft < 4)
			return false;
		*value = GetU32(fData);
		Skip(4);
		return true;
	}

	// Hands out a pointer into the input instead of a copy, so the result lasts only as long as
	// the buffer being read. On failure nothing is consumed.
	bool Bytes(size_t size, const char** data)
	{
		if (fLeft < size)
			return false;
		*data = fData;
		Skip(size);
		return true;
	}

private:
	void Skip(size_t size)
	{
		fData += size;
		fLeft -= size;
	}

	const char* fData;
	size_t fLeft;
};

// One field as it stands in a form, with pointers into the form.
struct FlatField {
	type_code type;
	bool fixedSize;
	uint32 count;
	std::string_view name;
	const char* sizes;  // item sizes, little-endian uint32s
	const char* data;
	uint32 dataSize;

	uint32 ItemSize(uint32 index) const
	{
		// A fixed-size field stores a single size that serves every index; other fields store one
		// size per item.
		return GetU32(sizes + (fixedSize ? 0 : 4 * size_t(index)));
	}
};

// Reads the header and name of one field and checks that its sizes and
// data are there and agree; the items themselves are checked by the caller.
status_t ReadField(Reader& reader, FlatField* field)
{
	uint8 flags;
	uint8 nameLength;
	uint16 reserved;
	const char* name;
	if (!reader.U32(&field->type) || !reader.U8(&flags)
		|| !reader.U8(&nameLength) || !reader.U16(&reserved)
		|| !reader.U32(&field->count) || !reader.U32(&field->dataSize)) {
		return B_BAD_DATA;
	}
	// Unknown flag bits and nonzero reserved bytes are refused rather than ignored. A count of
	// zero is refused too, so a field that passes has at least one item, and the upper limit lets
	// the count fit an int32.
	if ((flags & ~kFieldFixedSize) != 0 || reserved != 0 || nameLength == 0
		|| field->count == 0 || field->count > uint32(INT32_MAX)) {
		return B_BAD_DATA;
	}
	// The name is stored with a length and no NUL. A zero byte inside it would end the name early
	// once it is used as a C string, so such names are refused.
	if (!reader.Bytes(nameLength, &name) || memchr(name, 0, nameLength))
		return B_BAD_DATA;
	field->name = std::string_view(name, nameLength);
	field->fixedSize = (flags & kFieldFixedSize) != 0;

	size_t sizesLength = field->fixedSize ? 4 : 4 * size_t(field->count);
	if (sizesLength > reader.Left()
		|| !reader.Bytes(sizesLength, &field->sizes)) {
		return B_BAD_DATA;
	}
	// The sum is 64 bits wide so that it cannot wrap around to match dataSize: a 32-bit size times
	// a count below 2^31 stays under 2^63.
	uint64 total = 0;
	if (field->fixedSize) {
		total = uint64(field->ItemSize(0)) * field->count;
	} else {
		for (uint32 i = 0; i < field->count; i++)
			total += field->ItemSize(i);
	}
	if (total != field->dataSize
		|| !reader.Bytes(field->dataSize, &field->data)) {
		return B_BAD_DATA;
	}
	return B_OK;
}

status_t CheckItems(const FlatField& field, int32 depth)
{
	// Only these types have rules for their contents. For other types the item sizes already
	// checked by ReadField are enough, and a field with a huge count of empty items is not walked.
	if (field.type != B_STRING_TYPE && field.type != B_MESSAGE_TYPE
		&& field.type != B_REF_TYPE) {
		return B_OK;
	}
	const char* item = field.data;
	for (uint32 i = 0; i < field.count; i++) {
		uint32 size = field.ItemSize(i);
		status_t status = BPrivate::ValidateItem(field.type, item, size, depth);
		if (status != B_OK)
			return status;
		item += size;
	}
	return B_OK;
}

status_t BuildField(const FlatField& flat, MessageData::Field* field)
{
	field->name.assign(flat.name);
	field->type = flat.type;
	field->fixedSize = flat.fixedSize;
	if (flat.fixedSize) {
		// The items are already back to back: one copy makes the field.
		field->bytes.assign(flat.data, flat.data + flat.dataSize);
		field->itemSize = flat.ItemSize(0);
		field->count = flat.count;
		return B_OK;
	}
	// The form packs variable-size items without padding, while a field in memory starts each on
	// an aligned offset. Append restores that layout: items of 5 and 3 bytes lie at 0 and 5 in the
	// form, but at 0 and 8 in the field.
	field->items.reserve(flat.count);
	const char* item = flat.data;
	for (uint32 i = 0; i < flat.count; i++) {
		uint32 size = flat.ItemSize(i);
		status_t status = field->Append(item, size);
		if (status != B_OK)
			return B_BAD_DATA;
		item += size;
	}
	return B_OK;
}

// Sorting brings equal names together, so one pass over neighbours finds a repeat without
// comparing every pair. It reorders the caller's list, which must not be relied on for field order
// afterwards.
bool HasDuplicateNames(std::vector<std::string_view>& names)
{
	std::sort(names.begin(), names.end());
	return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// A ref item is an absolute folder path and a leaf name without slashes,
// each ending with a NUL, and nothing after them.
bool IsValidRef(const char* bytes, size_t size)
{
	if (bytes == nullptr || size == 0)
		return false;
	const char* folderEnd = static_cast<const char*>(memchr(bytes, 0, size));
	if (folderEnd == nullptr || folderEnd == bytes || bytes[0] != '/')
		return false;
	const char* name = folderEnd + 1;
	// For "/boot", NUL, "file", NUL the size is 11, the name starts at 6 and 5 bytes are left. At
	// least 2 must be left, one for a character and one for the NUL; testing that first also keeps
	// the next index in range.
	size_t left = size - size_t(name - bytes);
	if (left < 2 || name[left - 1] != '\0')
		return false;
	return memchr(name, 0, left - 1) == nullptr
		&& memchr(name, '/', left - 1) == nullptr;
}

// Must count exactly what Flatten writes for a field. One named "id" with three 4-byte items takes
// the header plus 2 + 4 + 12 bytes; padding between items in memory is not counted.
size_t FieldFlattenedSize(const MessageData::Field& field)
{
	size_t sizes = field.fixedSize ? 4 : 4 * size_t(field.count);
	size_t data = field.fixedSize ? size_t(field.itemSize) * field.count : 0;
	if (!field.fixedSize) {
		for (const MessageData::Item& item : field.items)
			data += item.size;
	}
	return kFieldHeaderSize + field.name.size() + sizes + data;
}

}  // namespace

namespace BPrivate {

status_t ValidateItem(type_code type, const void* data, size_t size,
	int32 depth)
{
	const char* bytes = static_cast<const char*>(data);
	if (type == B_STRING_TYPE) {
		if (size == 0 || bytes[size - 1] != '\0')
			return B_BAD_DATA;
	} else if (type == B_REF_TYPE) {
		if (!IsValidRef(bytes, size))
			return B_BAD_DATA;
	} else if (type == B_MESSAGE_TYPE) {
		uint32 what;
		int32 specifier;
		size_t used;
		// Calls ReadFlattened with no output, which in turn validates the nested form's own items
		// one level deeper, so the depth limit also bounds this recursion. The form must fill the
		// item exactly, with no bytes left after it.
		status_t status = ReadFlattened(bytes, size, depth + 1, nullptr, &what,
			&specifier, &used);
		if (status != B_OK || used != size)
			return B_BAD_DATA;
	}
	return B_OK;
}

status_t ReadFlattened(const char* buffer, size_t size, int32 depth,
	MessageData* out, uint32* what, int32* specifier, size_t* used)
{
	if (depth > kMaxNesting || buffer == nullptr || size < 4)
		return B_BAD_DATA;
	// The magic is tested before the full header length, so a short buffer that holds something
	// else is reported as not a message rather than as a damaged one.
	if (GetU32(buffer) != kMagic)
		return B_NOT_A_MESSAGE;
	if (size < kHeaderSize)
		return B_BAD_DATA;

	uint16 version = GetU16(buffer + 4);
	uint16 reserved = GetU16(buffer + 6);
	uint32 total = GetU32(buffer + 16);
	uint32 fieldCount = GetU32(buffer + 20);
	if (version != kVersion || reserved != 0 || total < kHeaderSize
		|| total > size) {
		return B_BAD_DATA;
	}
	// The reader is limited to the size the header states, not to the buffer, so a field cannot
	// run into bytes that follow the form.
	Reader reader(buffer + kHeaderSize, total - kHeaderSize);
	// Every field needs at least kMinFieldSize bytes, so a count the remaining bytes could not
	// hold is refused before memory is reserved for it.
	if (fieldCount > reader.Left() / kMinFieldSize)
		return B_BAD_DATA;

	std::vector<std::string_view> names;
	names.reserve(fieldCount);
	uint32 specifierCount = 0;
	if (out != nullptr)
		out->fields.reserve(fieldCount);
	for (uint32 i = 0; i < fieldCount; i++) {
		FlatField flat;
		status_t status = ReadField(reader, &flat);
		if (status == B_OK)
			status = CheckItems(flat, depth);
		if (status != B_OK)
			return B_BAD_DATA;
		names.push_back(flat.name);
		// Remembered for the check of the current specifier below. If the name occurs twice the
		// last count wins here, but the duplicate check then refuses the form anyway.
		if (flat.name == "specifiers" && flat.type == B_MESSAGE_TYPE)
			specifierCount = flat.count;
		if (out != nullptr) {
			out->fields.emplace_back();
			if (BuildField(flat, &out->fields.back()) != B_OK)
				return B_BAD_DATA;
		}
	}
	// The fields must use up the stated size exactly. Names must be unique because a lookup by
	// name stops at the first match and would hide a second field.
	if (reader.Left() != 0 || HasDuplicateNames(names))
		return B_BAD_DATA;

	// Stored as an unsigned word, where 0xffffffff reads back as -1 for no current specifier. With
	// 2 specifiers the accepted values are -1, 0 and 1. The outputs are written only after this
	// last check.
	int32 current = int32(GetU32(buffer + 12));
	if (current < -1 || (current >= 0 && uint32(current) >= specifierCount))
		return B_BAD_DATA;

	*what = GetU32(buffer + 8);
	*specifier = current;
	*used = total;
	return B_OK;
}

uint32 FlattenedWhat(const char* buffer)
{
	return GetU32(buffer + 8);
}

// Returns a pointer into the form, valid as long as the buffer is. The data of a field starts with
// its first item, and checked string items end with a NUL, so that pointer can be used as a C
// string directly.
const char* FindFlattenedString(const char* buffer, size_t size,
	const char* name)
{
	Reader reader(buffer + kHeaderSize, size - kHeaderSize);
	uint32 fieldCount = GetU32(buffer + 20);
	for (uint32 i = 0; i < fieldCount; i++) {
		FlatField field;
		if (ReadField(reader, &field) != B_OK)
			return nullptr;
		if (field.name == name)
			return field.type == B_STRING_TYPE ? field.data : nullptr;
	}
	return nullptr;
}

}  // namespace BPrivate

ssize_t BMessage::FlattenedSize() const
{
	size_t size = kHeaderSize;
	for (const MessageData::Field& field : fData->fields)
		size += FieldFlattenedSize(field);
	return ssize_t(size);
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	ssize_t needed = FlattenedSize();
	// The form keeps its total size in 32 bits, so a message that needs more cannot be written.
	// Both limits are tested before the first byte is stored.
	if (buffer == nullptr || size < needed || needed > ssize_t(UINT32_MAX))
		return B_BAD_VALUE;

	char* out = buffer;
	PutU32(out, kMagic);
	PutU16(out, kVersion);
	PutU16(out, 0);
	PutU32(out, what);
	// _CurrentSpecifier() gives -1 when the field no longer holds the remembered specifier, so a
	// stale index, which ReadFlattened would refuse, is not written.
	PutU32(out, uint32(_CurrentSpecifier()));
	PutU32(out, uint32(needed));
	PutU32(out, uint32(fData->fields.size()));
	for (const MessageData::Field& field : fData->fields) {
		PutU32(out, field.type);
		*out++ = char(field.fixedSize ? kFieldFixedSize : 0);
		*out++ = char(field.name.size());
		PutU16(out, 0);
		PutU32(out, field.count);
		// The data size precedes the name and the item sizes, so its place is left open here and
		// filled in once the items have been copied.
		char* dataSize = out;
		out += 4;
		memcpy(out, field.name.data(), field.name.size());
		out += field.name.size();
		if (field.fixedSize) {
			PutU32(out, field.itemSize);
		} else {
			for (const MessageData::Item& item : field.items)
				PutU32(out, item.size);
		}
		char* dataStart = out;
		if (field.fixedSize) {
			// Back to back already; a field of many empty items costs
			// nothing here.
			if (!field.bytes.empty())
				memcpy(out, field.bytes.data(), field.bytes.size());
			out += field.bytes.size();
		} else {
			for (const MessageData::Item& item : field.items) {
				if (item.size > 0)
					memcpy(out, field.bytes.data() + item.offset, item.size);
				out += item.size;
			}
		}
		PutU32(dataSize, uint32(out - dataStart));
	}
	// Catches the size calculation and the writing code drifting apart; a change to one needs the
	// same change in the other.
	VT_ASSERT(out - buffer == needed);
	return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	try {
		// The whole form is built in memory first, so a message that cannot be flattened leaves
		// the stream untouched. A write error later may still leave part of the form in the
		// stream.
		std::vector<char> buffer(FlattenedSize());
		status_t status = Flatten(buffer.data(), ssize_t(buffer.size()));
		if (status != B_OK)
			return status;
		// Written by hand rather than with WriteExactly so that a stream
		// that accepts nothing more is told apart from one that failed.
		size_t written = 0;
		// Write may take fewer bytes than offered, so this continues from where it stopped.
		while (written < buffer.size()) {
			ssize_t result = stream->Write(buffer.data() + written,
				buffer.size() - written);
			if (result < 0)
				return status_t(result);
			if (result == 0)
				return B_IO_ERROR;
			written += size_t(result);
		}
		if (size != nullptr)
			*size = ssize_t(written);
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	try {
		// Fields are read into a separate object, so a failure halfway through discards that
		// object and leaves this message's fields, `what` and specifier alone. The reply state is
		// not touched on success either.
		auto data = std::make_unique<MessageData>();
		uint32 newWhat;
		int32 specifier;
		size_t used;
		status_t status = BPrivate::ReadFlattened(buffer, size_t(size), 0,
			data.get(), &newWhat, &specifier, &used);
		if (status != B_OK)
			return status;
		what = newWhat;
		fData = std::move(data);
		fCurrentSpecifier = specifier;
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

namespace {

// Reads exactly `size` bytes; a stream that ends first gives B_BAD_DATA,
// since what was there is not a whole message.
status_t ReadAll(BDataIO* stream, char* buffer, size_t size)
{
	size_t done = 0;
	while (done < size) {
		ssize_t result = stream->Read(buffer + done, size - done);
		if (result < 0)
			return status_t(result);
		if (result == 0)
			return B_BAD_DATA;
		done += size_t(result);
	}
	return B_OK;
}

}  // namespace

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	try {
		std::vector<char> buffer(kHeaderSize);
		// Four bytes are enough to recognise a message, so no more is taken from a stream that
		// holds something else. They stay consumed, as the stream is not moved back on failure.
		status_t status = ReadAll(stream, buffer.data(), 4);
		if (status != B_OK)
			return status;
		if (GetU32(buffer.data()) != kMagic)
			return B_NOT_A_MESSAGE;
		status = ReadAll(stream, buffer.data() + 4, kHeaderSize - 4);
		if (status != B_OK)
			return status;
		uint32 total = GetU32(buffer.data() + 16);
		if (total < kHeaderSize || total > kMaxStreamSize)
			return B_BAD_DATA;

		// The buffer grows by what actually arrives, not by what the header
		// claims, so a lying header costs no more memory than the stream
		// really delivers.
		constexpr size_t kChunk = 64 * 1024;
		// With 100,000 bytes still to come, this reads 65,536 and then 34,464. It stops at the
		// stated size, so whatever follows the message stays in the stream for the next read.
		while (buffer.size() < total) {
			size_t start = buffer.size();
			size_t chunk = std::min<size_t>(kChunk, total - start);
			buffer.resize(start + chunk);
			status = ReadAll(stream, buffer.data() + start, chunk);
			if (status != B_OK)
				return status;
		}
		// Only the magic and the total size have been looked at so far; the buffer version checks
		// the rest and replaces the contents only if all of it holds.
		return Unflatten(buffer.data(), ssize_t(buffer.size()));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}
