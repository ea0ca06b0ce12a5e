/*
 * Recognises point-cloud files by MIME type, leading bytes or file name, and turns their bytes
 * into a point set. ReadPointCloud() passes the bytes to the reader of the given format, which
 * fills a Builder, and the Builder then yields the finished set. When the bounds of that first
 * pass show that floats would blur the cloud, the same bytes are parsed a second time with a
 * shift. That shift is shared by later reads in the process, under a lock, until
 * ForgetCloudShift() clears it.
 */
#include "VTCloudFile.h"

#include "CloudReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include <strings.h>

using namespace CloudReading;

size_t SetCloudPieceSize(size_t bytes)
{
	// A size of 0 is stored as 1, so the stored piece size is never zero.
	const size_t old = s_pieceSize;
	s_pieceSize = std::max<size_t>(bytes, 1);
	return old;
}

bool CloudFormatOf(const char* type, cloud_format* format)
{
	static const struct {
		const char* type;
		cloud_format format;
	} types[]
	    = {{"application/x-ply", kCloudPLY}, {"application/x-pcd", kCloudPCD},
	        {"application/x-xyz-points", kCloudXYZ}, {"text/csv", kCloudXYZ},
	        {"application/vnd.las", kCloudLAS},
	        {"application/vnd.laszip", kCloudLAZ},
	        {"application/x-e57", kCloudE57}};
	// The match is exact and case-sensitive; a null or unlisted type leaves the caller's format
	// untouched.
	for (const auto& t : types) {
		if (type != nullptr && std::strcmp(type, t.type) == 0) {
			*format = t.format;
			return true;
		}
	}
	return false;
}

const char* CloudTypeOfContent(const void* head, size_t size)
{
	const std::string_view bytes(static_cast<const char*>(head), size);
	static const struct {
		std::string_view start;
		const char* type;
	} heads[]
	    = {{"ply\n", "application/x-ply"}, {"ply\r\n", "application/x-ply"},
	        {"# .PCD", "application/x-pcd"}, {"VERSION", "application/x-pcd"},
	        {"LASF", "application/vnd.las"}, {"ASTM-E57", "application/x-e57"}};
	// The point data format is byte 104 of a LAS header; compressed files
	// set its top bit.
	constexpr size_t lasFormat = 104;
	for (const auto& h : heads) {
		// substr() stops at the end of the data, so a head shorter than a signature just fails to
		// match.
		if (bytes.substr(0, h.start.size()) != h.start)
			continue;
		// The format byte needs a head of at least 105 bytes; a shorter one that starts with LASF
		// is reported as plain LAS. A stored 0x83 has the top bit set and gives LAZ, 0x03 gives
		// LAS.
		if (h.start == "LASF" && bytes.size() > lasFormat
		    && (static_cast<unsigned char>(bytes[lasFormat]) & 0x80) != 0)
			return "application/vnd.laszip";
		return h.type;
	}
	return nullptr;
}

const char* CloudTypeOfNamedText(
    const char* name, const char* type, const void* head, size_t size)
{
	static const char* const s_ownNames[]
	    = {".xyz", ".pts", ".xyzrgb", ".xyzn"};
	// Only the last extension counts, in any case: "a.XYZ" matches, "a.xyz.gz" does not.
	const char* dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
	if (dot != nullptr) {
		for (const char* own : s_ownNames) {
			if (strcasecmp(dot, own) == 0)
				return "application/x-xyz-points";
		}
	}
	static const char* const s_armoured[] = {"application/pgp-signature",
	    "application/pgp-keys", "application/pgp-encrypted"};
	const std::string_view bytes(static_cast<const char*>(head), size);
	for (const char* armoured : s_armoured) {
		if (type != nullptr && std::strcmp(type, armoured) == 0)
			return bytes.substr(0, 10) == "-----BEGIN"
			           ? nullptr
			           : "application/x-xyz-points";
	}
	return nullptr;
}

namespace {

// Coordinates from this magnitude on may be far for their cloud.
const double s_farFrom = 1e5;
// A far cloud is one whose float spacing at its largest coordinate is
// more than this share of its extent.
const double s_finestShare = 1e-6;

// The program's shift, once a far cloud set it.
std::mutex s_shiftLock;
// Read and written only with s_shiftLock held, together with s_shift.
bool s_shiftSet = false;
double s_shift[3] = {0, 0, 0};

// Whether a cloud within [low, high] loses its detail as floats once
// `shift` is subtracted.
bool TooFar(const double low[3], const double high[3], const double shift[3])
{
	double largest = 0;
	double extent = 0;
	for (int c = 0; c < 3; c++) {
		largest = std::max({largest, std::fabs(low[c] - shift[c]),
		    std::fabs(high[c] - shift[c])});
		// A shift moves both bounds alike, so the extent is taken without it.
		extent = std::max(extent, high[c] - low[c]);
	}
	if (!(largest >= s_farFrom) || !std::isfinite(largest))
		return false;
	// A float has 24 significant bits, so neighbours in the range from 2^e up to 2^(e+1) lie
	// 2^(e-23) apart. At 5,000,000 e is 22 and the spacing 0.5: too coarse for an extent of 100,
	// where 0.0001 is allowed, but fine for 1,000,000, where 1 is.
	const double spacing = std::ldexp(1.0, std::ilogb(largest) - 23);
	return spacing > extent * s_finestShare;
}

bool ReadFormat(cloud_format format, const char* bytes, size_t size,
    Builder* builder, CloudInfo* read, std::string* error)
{
	switch (format) {
	case kCloudPLY:
		return ReadPly(bytes, size, builder, read, error);
	case kCloudPCD:
		return ReadPcd(bytes, size, builder, read, error);
	case kCloudXYZ:
		return ReadXyz(bytes, size, builder, read, error);
	case kCloudLAS:
		return ReadLas(bytes, size, builder, read, error);
	case kCloudLAZ:
		*error = s_compressedLas;
		return false;
	case kCloudE57:
		*error = "E57 files are not read.";
		return false;
	}
	return false;
}

} // namespace

void ForgetCloudShift()
{
	std::lock_guard<std::mutex> guard(s_shiftLock);
	s_shiftSet = false;
	for (double& s : s_shift)
		s = 0;
}

VTPoints* ReadPointCloud(cloud_format format, const void* data, size_t size,
    CloudInfo* info, std::string* error)
{
	const char* bytes = static_cast<const char*>(data);
	auto builder = std::make_unique<Builder>();
	CloudInfo read;
	read.format = format;
	bool ok = false;
	try {
		ok = ReadFormat(format, bytes, size, builder.get(), &read, error);
		if (ok)
			read.dropped = builder->DropUnplaced();
		// A far cloud is read again, its positions shifted before they
		// are rounded.
		double low[3];
		double high[3];
		const double none[3] = {0, 0, 0};
		if (ok && builder->Bounds(low, high) && TooFar(low, high, none)) {
			double shift[3];
			{
				// Held across both the test and the setting, so that of two far clouds read at
				// once only one sets the shared shift.
				std::lock_guard<std::mutex> guard(s_shiftLock);
				if (s_shiftSet && !TooFar(low, high, s_shift)) {
					std::copy(s_shift, s_shift + 3, shift);
				} else {
					// The middle of the bounds, rounded to thousands: 4,999,950 and 5,000,150 give
					// round(5000.05) * 1000 = 5,000,000.
					for (int c = 0; c < 3; c++)
						shift[c]
						    = std::round((low[c] + high[c]) / 2000.0) * 1000.0;
					// A cloud that the shared shift does not bring near keeps its own and leaves
					// the shared one as it is.
					if (!s_shiftSet) {
						std::copy(shift, shift + 3, s_shift);
						s_shiftSet = true;
					}
				}
			}
			// Subtracting from the points already read would not bring back the digits lost in
			// rounding, so a new Builder gets the shift before any point is parsed.
			builder = std::make_unique<Builder>();
			builder->SetShift(shift);
			// Starts afresh, so nothing the first pass recorded mixes with the second.
			read = CloudInfo();
			read.format = format;
			ok = ReadFormat(format, bytes, size, builder.get(), &read, error);
			if (ok) {
				read.dropped = builder->DropUnplaced();
				read.shifted = true;
				std::copy(shift, shift + 3, read.shift);
			}
		}
	} catch (const std::bad_alloc&) {
		*error = "There is not enough memory for its points.";
		ok = false;
	}
	VTPoints* points = ok ? builder->Finish(error) : nullptr;
	// The caller's info is written only on success; a failed read leaves it as it was.
	if (points != nullptr)
		*info = read;
	return points;
}
