// The fields of a message, as BMessage keeps them. Private to the platform.
//
// Fields sit in one vector in the order they were first added; a lookup by
// name scans it, which for the handful of fields a message usually holds
// is faster than any index and allocates nothing. Each field keeps its
// items in one byte buffer. A fixed-size field stores its items back to
// back and computes where item i starts; any other field keeps an offset
// and a size per item and starts every item on an 8-byte boundary, so the
// pointer FindData() returns may be read as any number type.
#ifndef _MESSAGE_DATA_H
#define _MESSAGE_DATA_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

class MessageData {
public:
	struct Item {
		uint32 offset;
		uint32 size;
	};

	struct Field {
		std::string name;
		type_code type = 0;
		bool fixedSize = false;
		uint32 count = 0;
		uint32 itemSize = 0;  // fixed-size fields only
		std::vector<Item> items;  // other fields only, one per item
		std::vector<char> bytes;

		// The bytes of item `index` (which must exist). A zero-byte item
		// gives a valid pointer that points at no bytes.
		const char* ItemData(uint32 index, uint32* size) const;
		uint32 ItemSize(uint32 index) const;

		// These check sizes and limits, not types; on failure the field is
		// unchanged.
		status_t Append(const void* data, uint32 size);
		status_t Replace(uint32 index, const void* data, uint32 size);
		void Remove(uint32 index);

		bool SameItems(const Field& other) const;
	};

	std::vector<Field> fields;

	Field* Find(const char* name);
	const Field* Find(const char* name) const;
	int32 IndexOf(const char* name) const;
};

// Field names are C strings of 1 to B_FIELD_NAME_LENGTH bytes.
bool IsValidFieldName(const char* name);

// Checks one item of the given type as a reader of a flattened form
// would: strings must end with their NUL, nested messages must be valid
// forms no deeper than the limit allows below `depth`.
status_t ValidateItem(type_code type, const void* data, size_t size,
	int32 depth);

// Reads a flattened form of exactly `size` bytes or fewer; *used is the
// form's total size. With `out` null it only checks. `depth` is the
// nesting level of this form (0 for a message of its own).
status_t ReadFlattened(const char* buffer, size_t size, int32 depth,
	MessageData* out, uint32* what, int32* specifier, size_t* used);

// The `what` and the first string item of field `name` of a form that has
// been checked already; null when there is no such string.
uint32 FlattenedWhat(const char* buffer);
const char* FindFlattenedString(const char* buffer, size_t size,
	const char* name);

}  // namespace BPrivate

#endif
