/*
 * Keeps the items of a field in one growing byte buffer and looks fields up by name. Append,
 * Replace and Remove keep the bytes, the count and, for variable-size fields, the item table in
 * step, while ItemData and SameItems read through the same layout. A fixed-size field derives an
 * item's position from its index, but the other kind reads it from the table, so a change that
 * moves bytes must also shift the offsets behind it. Item indexes are not range-checked here, so
 * callers must check them first.
 */
#include "MessageData.h"

#include <Message.h>

#include <cstring>

namespace BPrivate {

namespace {

// Items of variable-size fields start on this boundary.
constexpr uint32 kItemAlignment = 8;

// One field's buffer never grows past this, so offsets fit in 32 bits and
// a field always fits a flattened form.
constexpr uint64 kMaxFieldBytes = 0x7fffffff;

// What a zero-byte item points at: some valid, aligned address.
alignas(8) const char kNoBytes[8] = {};

uint64 Aligned(uint64 size)
{
	// Rounds up to a multiple of 8: 5 gives 8, 8 stays 8 and 0 stays 0, so an empty item takes no
	// room in the buffer.
	return (size + kItemAlignment - 1) & ~uint64(kItemAlignment - 1);
}

}  // namespace

bool IsValidFieldName(const char* name)
{
	if (name == nullptr)
		return false;
	// The scan stops one byte past the limit, which is enough to tell a name that is too long from
	// one that just fits.
	size_t length = strnlen(name, B_FIELD_NAME_LENGTH + 1);
	return length >= 1 && length <= B_FIELD_NAME_LENGTH;
}

const char* MessageData::Field::ItemData(uint32 index, uint32* size) const
{
	uint64 offset;
	if (fixedSize) {
		*size = itemSize;
		offset = uint64(index) * itemSize;
	} else {
		*size = items[index].size;
		offset = items[index].offset;
	}
	// An empty vector's data() may be null, so zero-byte items get a fixed address instead.
	if (*size == 0)
		return kNoBytes;
	return bytes.data() + offset;
}

uint32 MessageData::Field::ItemSize(uint32 index) const
{
	return fixedSize ? itemSize : items[index].size;
}

status_t MessageData::Field::Append(const void* data, uint32 size)
{
	if (count >= uint32(INT32_MAX))
		return B_NO_MEMORY;
	if (fixedSize) {
		if (count > 0 && size != itemSize)
			return B_BAD_VALUE;
		if (bytes.size() + uint64(size) > kMaxFieldBytes)
			return B_NO_MEMORY;
		bytes.insert(bytes.end(), static_cast<const char*>(data),
			static_cast<const char*>(data) + size);
		// Matters for the first item: it sets the size that later ones must match, also after
		// removals have emptied the field.
		itemSize = size;
	} else {
		uint64 offset = bytes.size();
		uint64 end = offset + Aligned(size);
		if (end > kMaxFieldBytes)
			return B_NO_MEMORY;
		items.push_back(Item{uint32(offset), size});
		bytes.resize(end);
		if (size > 0)
			memcpy(bytes.data() + offset, data, size);
	}
	count++;
	return B_OK;
}

status_t MessageData::Field::Replace(uint32 index, const void* data,
	uint32 size)
{
	if (fixedSize) {
		if (size != itemSize)
			return B_BAD_VALUE;
		if (size > 0)
			memcpy(bytes.data() + uint64(index) * itemSize, data, size);
		return B_OK;
	}

	// The new item takes the old one's place; the items after it move by
	// the difference of the two aligned sizes, which keeps them aligned.
	Item& item = items[index];
	// Replacing 5 bytes by 12 changes the span from 8 to 16, so later offsets grow by 8; replacing
	// 5 by 7 moves nothing.
	int64 oldSpan = int64(Aligned(item.size));
	int64 newSpan = int64(Aligned(size));
	if (uint64(int64(bytes.size()) - oldSpan + newSpan) > kMaxFieldBytes)
		return B_NO_MEMORY;
	auto start = bytes.begin() + item.offset;
	if (newSpan > oldSpan)
		bytes.insert(start + oldSpan, size_t(newSpan - oldSpan), '\0');
	else if (newSpan < oldSpan)
		bytes.erase(start + newSpan, start + oldSpan);
	if (size > 0)
		memcpy(bytes.data() + item.offset, data, size);
	item.size = size;
	for (uint32 i = index + 1; i < count; i++)
		items[i].offset = uint32(int64(items[i].offset) + newSpan - oldSpan);
	return B_OK;
}

void MessageData::Field::Remove(uint32 index)
{
	if (fixedSize) {
		auto start = bytes.begin() + uint64(index) * itemSize;
		bytes.erase(start, start + itemSize);
	} else {
		uint32 span = uint32(Aligned(items[index].size));
		auto start = bytes.begin() + items[index].offset;
		bytes.erase(start, start + span);
		items.erase(items.begin() + index);
		// The removed entry is already gone from the table, so `index` now names the item that
		// followed it.
		for (uint32 i = index; i < items.size(); i++)
			items[i].offset -= span;
	}
	count--;
}

bool MessageData::Field::SameItems(const Field& other) const
{
	if (type != other.type || count != other.count)
		return false;
	if (fixedSize && other.fixedSize)
		return itemSize == other.itemSize && bytes == other.bytes;
	// A fixed-size and a variable-size field can hold equal items in different layouts, and
	// padding may hold leftover bytes, so this compares item by item.
	for (uint32 i = 0; i < count; i++) {
		uint32 size;
		uint32 otherSize;
		const char* data = ItemData(i, &size);
		const char* otherData = other.ItemData(i, &otherSize);
		if (size != otherSize || memcmp(data, otherData, size) != 0)
			return false;
	}
	return true;
}

MessageData::Field* MessageData::Find(const char* name)
{
	int32 index = IndexOf(name);
	return index < 0 ? nullptr : &fields[index];
}

const MessageData::Field* MessageData::Find(const char* name) const
{
	int32 index = IndexOf(name);
	return index < 0 ? nullptr : &fields[index];
}

int32 MessageData::IndexOf(const char* name) const
{
	if (name == nullptr)
		return -1;
	for (size_t i = 0; i < fields.size(); i++) {
		if (fields[i].name == name)
			return int32(i);
	}
	return -1;
}

}  // namespace BPrivate
