// Feeds arbitrary bytes to the point-cloud readers: the first byte picks
// PLY, PCD, XYZ or LAS and how small the pieces of a text file are, the rest is
// the file. A file is either refused with a reason or read into no more
// points than it has bytes, and reading it in small pieces on several
// threads gives exactly what reading it in one piece gives.
#include <VTCloudFile.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Outcome {
	std::unique_ptr<VTPoints> points;
	CloudInfo info;
	std::string error;
};

Outcome Read(cloud_format format, const uint8_t* data, size_t size,
    size_t pieceSize)
{
	SetCloudPieceSize(pieceSize);
	Outcome outcome;
	outcome.points.reset(
	    ReadPointCloud(format, data, size, &outcome.info, &outcome.error));
	return outcome;
}

bool Same(const VTPoints& a, const VTPoints& b)
{
	const unsigned count = a.CountPoints();
	if (count != b.CountPoints())
		return false;
	// An empty set has no arrays to compare.
	return count == 0
	       || (std::memcmp(a.Coords(), b.Coords(), 12 * size_t(count)) == 0
	           && std::memcmp(a.Colors(), b.Colors(), 4 * size_t(count)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	const cloud_format format = cloud_format(data[0] % 4);
	const size_t smallPiece = 1 + data[0] / 4;
	const Outcome whole = Read(format, data + 1, size - 1, size_t(1) << 40);
	if (whole.points == nullptr ? whole.error.empty()
	                            : whole.points->CountPoints() > size)
		abort();
	const Outcome pieces = Read(format, data + 1, size - 1, smallPiece);
	if (pieces.error != whole.error
	    || (pieces.points == nullptr) != (whole.points == nullptr)
	    || (whole.points != nullptr
	        && (!Same(*pieces.points, *whole.points)
	            || pieces.info.colored != whole.info.colored
	            || pieces.info.fields != whole.info.fields)))
		abort();
	return 0;
}
