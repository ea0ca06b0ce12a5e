// Feeds arbitrary bytes to the screen-saver module's reader as the whole
// module file, then reads every object it lists (and one more), as the
// add-on's panel and object do. No object may have more points than whole
// points fit in the file.
#include <File.h>
#include <String.h>
#include <VTPoints.h>
#include <resource3D.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string s_module;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	s_module = "/tmp/vtl-ssmodule-fuzz-" + std::to_string(getpid());
	std::atexit([] { unlink(s_module.c_str()); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FILE* out = std::fopen(s_module.c_str(), "wb");
	if (out == nullptr)
		abort();
	if (size > 0 && std::fwrite(data, 1, size, out) != size)
		abort();
	std::fclose(out);

	BFile file(s_module.c_str(), B_READ_ONLY);
	Resource3D reader(&file);
	const uint32 listed = reader.CountObjects() < 64 ? reader.CountObjects() : 64;
	for (uint32 i = 0; i <= listed; i++) {
		BString name;
		reader.GetName(i, name);
		VTPoints* points = reader.GetData(i);
		if (points != nullptr && points->CountPoints() > size / 12)
			abort();
		delete points;
	}
	return 0;
}
