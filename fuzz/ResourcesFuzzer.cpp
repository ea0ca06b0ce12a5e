// Feeds arbitrary bytes to BResources as the whole of a file. Whatever it
// reads must answer every lookup consistently, and must write out as a
// block that reads back to the same resources.
#include <DataIO.h>
#include <Errors.h>
#include <Resources.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Every resource, found by index, by id, by name and by pointer.
void Explore(BResources& resources)
{
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 i = 0; resources.GetResourceInfo(i, &type, &id, &name, &size);
	     i++) {
		size_t loadedSize = 0;
		const char* data = static_cast<const char*>(
		    resources.LoadResource(type, id, &loadedSize));
		if (data == nullptr || loadedSize != size || data[size] != '\0')
			abort();
		if (name[0] != '\0'
		    && resources.LoadResource(type, name, &loadedSize) != data) {
			abort();
		}
		type_code foundType;
		int32 foundId;
		if (!resources.GetResourceInfo(data, &foundType, &foundId, &size, &name)
		    || foundType != type || foundId != id) {
			abort();
		}
	}
}

bool SameResources(BResources& a, BResources& b)
{
	if (a.CountResources() != b.CountResources())
		return false;
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	for (int32 i = 0; a.GetResourceInfo(i, &type, &id, &name, &size); i++) {
		const char* otherName;
		size_t otherSize;
		if (!b.GetResourceInfo(type, id, &otherName, &otherSize)
		    || otherSize != size || strcmp(name, otherName) != 0) {
			return false;
		}
		const void* data = a.LoadResource(type, id, nullptr);
		const void* other = b.LoadResource(type, id, nullptr);
		if (size > 0 && memcmp(data, other, size) != 0)
			return false;
	}
	return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMemoryIO stream(data, size);
	BResources resources;
	status_t status = resources.SetTo(&stream);
	if (status != B_OK) {
		if (status != B_BAD_DATA || resources.CountResources() != 0)
			abort();
		return 0;
	}
	Explore(resources);

	BMallocIO copy;
	copy.WriteAt(0, data, size);
	if (resources.WriteTo(&copy) != B_OK)
		abort();
	BResources reread;
	if (reread.SetTo(&copy) != B_OK || !SameResources(resources, reread))
		abort();
	return 0;
}
