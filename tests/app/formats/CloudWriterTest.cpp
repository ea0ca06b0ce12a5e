/*
 * Writes point sets in the formats of the cloud writer and checks the bytes in two ways: by
 * reading them back with ReadPointCloud and comparing bit for bit, and by comparing them with
 * headers and records spelled out here. Sample supplies difficult values and SameBits compares
 * them. The reader remembers a shift for far clouds between calls, so the test that depends on it
 * forgets the shift before each round and at its end. The last test covers the choice of a format
 * from a name and the writing to disk.
 */
#include "CloudWriter.h"

#include "VTCloudFile.h"

#include <VTPoints.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Points that test what a format keeps: whole and broken numbers, far and
// tiny ones, negative zero, and every colour byte's extremes; then random
// ones.
VTPoints Sample()
{
	// These twelve numbers are the coordinates of the first four points, which take the four
	// colours listed below.
	std::vector<float> coords = {0, -0.0f, 1, 1.5f, -2.25f, 1e-7f, 123456.79f,
	    -98765.4321f, 3.14159274f, std::numeric_limits<float>::max(),
	    std::numeric_limits<float>::denorm_min(), -1e30f};
	std::vector<rgb_color> colors = {{0, 0, 0, 255}, {255, 255, 255, 255},
	    {1, 2, 3, 255}, {254, 128, 0, 255}};
	// A fixed seed gives the same points on each run, so a failure can be repeated.
	std::mt19937 random(11);
	std::uniform_real_distribution<float> spread(-5000.0f, 5000.0f);
	while (coords.size() < 3 * 1000)
		coords.push_back(spread(random));
	while (colors.size() < 1000)
		colors.push_back(
		    rgb_color{uint8(random()), uint8(random()), uint8(random()), 255});
	return VTPoints(1000, coords.data(), colors.data());
}

// Compares the bytes of the coordinates, so 0 and -0 differ, which == would not show. Alpha is
// left out of the comparison. It stops at the first point that differs and reports its index.
bool SameBits(const VTPoints& a, const VTPoints& b)
{
	if (a.CountPoints() != b.CountPoints())
		return false;
	for (unsigned i = 0; i < a.CountPoints(); i++) {
		const rgb_color x = a.Colors()[i];
		const rgb_color y = b.Colors()[i];
		if (std::memcmp(a.Coords() + 3 * i, b.Coords() + 3 * i, 12) != 0
		    || x.red != y.red || x.green != y.green || x.blue != y.blue) {
			ADD_FAILURE() << "point " << i << " differs";
			return false;
		}
	}
	return true;
}

} // namespace

TEST(CloudWriter, EveryFormatReadsBackToTheSamePoints)
{
	const VTPoints points = Sample();
	const struct {
		cloud_write_format written;
		cloud_format read;
	} cases[] = {
	    {kWritePlyBinary, kCloudPLY},
	    {kWritePlyAscii, kCloudPLY},
	    {kWritePcdBinary, kCloudPCD},
	    {kWriteXyz, kCloudXYZ},
	};
	for (const auto& c : cases) {
		// The number is added because two of the cases are PLY, and the extension would not tell
		// them apart.
		SCOPED_TRACE(ExtensionOf(c.written) + std::to_string(c.written));
		std::string data;
		ASSERT_EQ(WriteCloudData(points, c.written, &data), B_OK);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> read(
		    ReadPointCloud(c.read, data.data(), data.size(), &info, &error));
		ASSERT_NE(read, nullptr) << error;
		EXPECT_TRUE(SameBits(points, *read));
		EXPECT_TRUE(info.colored);
	}
}

TEST(CloudWriter, LargeSetsWrittenOnSeveralThreadsAreWrittenInOrder)
{
	// More points than one block holds, in uneven blocks: every point once,
	// in its place.
	const unsigned count = 300007;
	std::vector<float> coords(3 * size_t(count));
	std::vector<rgb_color> colors(count);
	for (unsigned i = 0; i < count; i++) {
		// The coordinates are exact in a float, as i stays below 2^24 and the division is by a
		// power of two. A point out of place therefore shows in its x.
		coords[3 * i] = float(i);
		coords[3 * i + 1] = -float(i) / 8;
		coords[3 * i + 2] = 0.5f;
		// The colour spells the index in three bytes: the last point, 300006 or 0x493E6, is red
		// 230, green 147, blue 4.
		colors[i] = rgb_color{uint8(i), uint8(i >> 8), uint8(i >> 16), 255};
	}
	const VTPoints points(count, coords.data(), colors.data());
	for (const auto& [written, read] : {std::pair{kWritePlyBinary, kCloudPLY},
	         std::pair{kWriteXyz, kCloudXYZ}}) {
		SCOPED_TRACE(written);
		std::string data;
		ASSERT_EQ(WriteCloudData(points, written, &data), B_OK);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> back(
		    ReadPointCloud(read, data.data(), data.size(), &info, &error));
		ASSERT_NE(back, nullptr) << error;
		EXPECT_TRUE(SameBits(points, *back));
	}
}

// Near 5,012,345 the doubles lie about 1e-9 apart, far closer than the floats near 345 with steps
// of about 3e-5. Adding the shift and taking it off again therefore rounds to the float it began
// with.
TEST(CloudWriter, AFarCloudsShiftIsAddedBackAndReadBackTheSame)
{
	// A scan read with a shift: written with it added back, in double,
	// and read again to the same shift and the same floats.
	const double shift[3] = {5012000, 4001000, 0};
	const float coords[] = {345.678f, 234.5f, 312.25f, 346.001f, 230.25f, 10};
	const rgb_color colors[] = {{10, 20, 30, 255}, {255, 0, 7, 255}};
	const VTPoints scan(2, coords, colors);
	const struct {
		cloud_write_format written;
		cloud_format read;
		const char* marks;
	} cases[] = {{kWritePlyBinary, kCloudPLY, "property double x"},
	    {kWritePlyAscii, kCloudPLY, "property double x"},
	    {kWritePcdBinary, kCloudPCD, "SIZE 8 8 8 4"},
	    {kWriteXyz, kCloudXYZ, "5012345.678"}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.marks);
		// Without this the reader could reuse the shift of the round before, and the test would
		// not show that the file alone leads to it.
		ForgetCloudShift();
		std::string data;
		ASSERT_EQ(WriteCloudData(scan, c.written, &data, shift), B_OK);
		EXPECT_NE(data.find(c.marks), std::string::npos);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> back(
		    ReadPointCloud(c.read, data.data(), data.size(), &info, &error));
		ASSERT_NE(back, nullptr) << error;
		EXPECT_TRUE(info.shifted);
		for (int a = 0; a < 3; a++)
			EXPECT_EQ(info.shift[a], shift[a]);
		EXPECT_TRUE(SameBits(scan, *back));
	}
	// The shift outlives this test, so it is dropped here to keep it from reaching the far clouds
	// of another.
	ForgetCloudShift();
}

TEST(CloudWriter, HeadersAreWhatTheFormatsDefine)
{
	const float coords[] = {1, 2, 3, -1, 0.5f, 4};
	const rgb_color colors[] = {{10, 20, 30, 255}, {255, 0, 7, 255}};
	const VTPoints two(2, coords, colors);
	std::string ply;
	ASSERT_EQ(WriteCloudData(two, kWritePlyBinary, &ply), B_OK);
	const std::string plyHeader
	    = "ply\nformat binary_little_endian 1.0\n"
	      "comment written by the Vantrel Toolkit\nelement vertex 2\n"
	      "property float x\nproperty float y\nproperty float z\n"
	      "property uchar red\nproperty uchar green\nproperty uchar blue\n"
	      "end_header\n";
	ASSERT_EQ(ply.substr(0, plyHeader.size()), plyHeader);
	// Two records of three little-endian floats and three bytes.
	ASSERT_EQ(ply.size(), plyHeader.size() + 2 * 15);
	// The floats 1, 2 and 3 are 0x3F800000, 0x40000000 and 0x40400000, stored with the lowest byte
	// first, and then come the three colour bytes.
	const unsigned char first[15]
	    = {0, 0, 0x80, 0x3f, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 10, 20, 30};
	EXPECT_EQ(std::memcmp(ply.data() + plyHeader.size(), first, 15), 0);

	std::string pcd;
	ASSERT_EQ(WriteCloudData(two, kWritePcdBinary, &pcd), B_OK);
	const std::string pcdHeader
	    = "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\n"
	      "FIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F F\nCOUNT 1 1 1 1\n"
	      "WIDTH 2\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS 2\nDATA binary\n";
	ASSERT_EQ(pcd.substr(0, pcdHeader.size()), pcdHeader);
	ASSERT_EQ(pcd.size(), pcdHeader.size() + 2 * 16);
	// The colour is one 32-bit value, 0x000A141E, so in little-endian order blue comes first and
	// red third. It follows the three floats, at byte 12 of the record.
	const unsigned char packed[4] = {30, 20, 10, 0};
	EXPECT_EQ(std::memcmp(pcd.data() + pcdHeader.size() + 12, packed, 4), 0);

	std::string xyz;
	ASSERT_EQ(WriteCloudData(two, kWriteXyz, &xyz), B_OK);
	EXPECT_EQ(xyz, "1 2 3 10 20 30\n-1 0.5 4 255 0 7\n");
	std::string ascii;
	ASSERT_EQ(WriteCloudData(two, kWritePlyAscii, &ascii), B_OK);
	// Skips the 11 characters of the end_header line itself, leaving just the points.
	EXPECT_EQ(ascii.substr(ascii.find("end_header\n") + 11),
	    "1 2 3 10 20 30\n-1 0.5 4 255 0 7\n");
}

TEST(CloudWriter, TheNameChoosesTheFormatAndFilesAreWrittenWhole)
{
	// The case of the extension does not matter and the last one decides, so old.ply.txt is text.
	// A name without an extension, or no name, gives text as well.
	const struct {
		const char* name;
		cloud_write_format format;
	} names[] = {{"saved.ply", kWritePlyBinary}, {"SAVED.PCD", kWritePcdBinary},
	    {"scan.xyz", kWriteXyz}, {"points.txt", kWriteTextPoints},
	    {"morph", kWriteTextPoints}, {"old.ply.txt", kWriteTextPoints},
	    {nullptr, kWriteTextPoints}};
	for (const auto& n : names) {
		SCOPED_TRACE(n.name != nullptr ? n.name : "(null)");
		EXPECT_EQ(WriteFormatOfName(n.name), n.format);
	}
	// The process id keeps test processes that run at the same time out of each other's folder.
	const fs::path folder = fs::temp_directory_path()
	                        / ("vtl-writer-" + std::to_string(getpid()));
	fs::create_directories(folder);
	const VTPoints points = Sample();
	for (const char* name : {"saved.ply", "saved.pcd", "saved.xyz"}) {
		SCOPED_TRACE(name);
		const fs::path path = folder / name;
		ASSERT_EQ(WriteCloudFile(path.c_str(), points, WriteFormatOfName(name)),
		    B_OK);
		std::stringstream bytes;
		bytes << std::ifstream(path, std::ios::binary).rdbuf();
		std::string expected;
		ASSERT_EQ(
		    WriteCloudData(points, WriteFormatOfName(name), &expected), B_OK);
		EXPECT_EQ(bytes.str(), expected);
	}
	// A set without points is refused before a file appears under the name, as the check after it
	// shows.
	const VTPoints empty;
	EXPECT_EQ(
	    WriteCloudFile((folder / "none.ply").c_str(), empty, kWritePlyBinary),
	    B_BAD_VALUE);
	EXPECT_FALSE(fs::exists(folder / "none.ply"));
	EXPECT_EQ(WriteCloudFile(nullptr, points, kWritePcdBinary), B_BAD_VALUE);
	fs::remove_all(folder);
}
