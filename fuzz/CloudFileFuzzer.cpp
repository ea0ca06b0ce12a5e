// Feeds arbitrary bytes to the point-cloud readers: the first byte picks
// PLY, PCD or XYZ, the rest is the file. A file is either refused with a
// reason or read into no more points than it has bytes.
#include <VTCloudFile.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const cloud_format format = cloud_format(data[0] % 3);
	CloudInfo info;
	std::string error;
	std::unique_ptr<VTPoints> points(
	    ReadPointCloud(format, data + 1, size - 1, &info, &error));
	if (points == nullptr ? error.empty() : points->CountPoints() > size)
		abort();
	return 0;
}
