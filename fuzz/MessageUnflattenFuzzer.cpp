// Feeds arbitrary bytes to BMessage::Unflatten. Whatever it accepts must
// flatten back to the very bytes it read (the form is canonical), read
// back again to the same bytes, and answer every lookup without faults;
// the stream reader must agree with the buffer reader.
#include <DataIO.h>
#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<char> Flatten(const BMessage& message)
{
	std::vector<char> bytes(message.FlattenedSize());
	if (message.Flatten(bytes.data(), ssize_t(bytes.size())) != B_OK)
		abort();
	return bytes;
}

// Touches every field the way a reader of settings would.
void Explore(const BMessage& message)
{
	const char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count)
		 == B_OK;
		 i++) {
		if (count < 1 || !message.HasData(name, type, count - 1))
			abort();
		// A zero-byte fixed-size field may declare millions of items.
		int32 limit = count < 16 ? count : 16;
		for (int32 item = 0; item < limit; item++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, item, &data, &size) != B_OK)
				abort();
			if (type == B_STRING_TYPE
				&& strnlen(static_cast<const char*>(data), size_t(size))
					== size_t(size)) {
				abort();
			}
			if (type == B_MESSAGE_TYPE) {
				BMessage nested;
				if (message.FindMessage(name, item, &nested) != B_OK)
					abort();
			}
		}
	}
	int32 index;
	BMessage specifier;
	const char* property;
	int32 what;
	message.GetCurrentSpecifier(&index, &specifier, &what, &property);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	BMessage message;
	status_t status = message.Unflatten(bytes, ssize_t(size));

	BMemoryIO stream(data, size);
	BMessage streamed;
	if ((streamed.Unflatten(&stream) == B_OK) != (status == B_OK))
		abort();
	if (status != B_OK) {
		if (!message.IsEmpty() || message.what != 0)
			abort();
		return 0;
	}

	std::vector<char> first = Flatten(message);
	if (first.size() > size || memcmp(first.data(), bytes, first.size()) != 0)
		abort();
	BMessage copy;
	if (copy.Unflatten(first.data(), ssize_t(first.size())) != B_OK)
		abort();
	if (Flatten(copy) != first || Flatten(streamed) != first)
		abort();
	if (!copy.HasSameData(message, false, true))
		abort();
	Explore(copy);
	return 0;
}
