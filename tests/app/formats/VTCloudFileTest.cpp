/*
 * Feeds ReadPointCloud files built in memory and checks the points, colours, field names and error
 * texts it gives. Bytes, PlyHeader, TextCloud and LasFile build the input; PointsOf turns the
 * result into plain structs that gtest can compare and print. Most tests are tables of cases run
 * by one loop, with the case named in the trace. Two settings last between reads: the shift of far
 * clouds, dropped with ForgetCloudShift, and the piece size, set with SetCloudPieceSize; a test
 * that changes one puts it back at its end.
 */
#include "VTCloudFile.h"

#include <gtest/gtest.h>
#include <lzf.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A binary block of values, each in the byte order asked for.
class Bytes {
public:
	explicit Bytes(bool bigEndian = false) : fBig(bigEndian) {}
	// The C++ type of the argument decides how many bytes are written, which is why callers cast:
	// uint8(10) adds one byte and a bare 10 would add four. The copy has the byte order of the
	// host, taken here as little-endian, and is reversed for big-endian output.
	template <class T> Bytes& operator<<(T value)
	{
		char raw[sizeof(T)];
		std::memcpy(raw, &value, sizeof(T));
		if (fBig)
			std::reverse(raw, raw + sizeof(T));
		fData.append(raw, sizeof(T));
		return *this;
	}
	const std::string& Data() const { return fData; }

private:
	bool fBig;
	std::string fData;
};

// A point as the tests compare it, without alpha.
struct Point {
	float x, y, z;
	uint8 r, g, b;
};

std::vector<Point> PointsOf(const VTPoints& points)
{
	std::vector<Point> out;
	for (unsigned i = 0; i < points.CountPoints(); i++) {
		const float* p = points.Coords() + 3 * i;
		const rgb_color c = points.Colors()[i];
		out.push_back({p[0], p[1], p[2], c.red, c.green, c.blue});
	}
	return out;
}

// Lets EXPECT_EQ compare whole vectors. The floats must match exactly, and a point with a NaN
// would equal nothing, itself included.
bool operator==(const Point& a, const Point& b)
{
	return a.x == b.x && a.y == b.y && a.z == b.z && a.r == b.r && a.g == b.g
	       && a.b == b.b;
}

// gtest prints points with this when a comparison fails. The bytes are cast to int, or they would
// come out as characters.
std::ostream& operator<<(std::ostream& out, const Point& p)
{
	return out << "(" << p.x << " " << p.y << " " << p.z << " | " << int(p.r)
	           << " " << int(p.g) << " " << int(p.b) << ")";
}

// The expected value of red, green and blue alike for a point whose file gives no usable colour.
const uint8 G = s_cloudGrey.red;

// The elements must end with a line end, as end_header follows them directly. Binary data can be
// added straight to the result.
std::string PlyHeader(const char* format, const std::string& elements)
{
	return std::string("ply\nformat ") + format
	       + " 1.0\ncomment made by a test\n" + elements + "end_header\n";
}

} // namespace

TEST(VTCloudFile, EachFormatGivesItsPointsAndColours)
{
	const std::string xyzRgbUchar
	    = "element vertex 2\nproperty float x\nproperty float y\n"
	      "property float z\nproperty uchar red\n"
	      "property uchar green\nproperty uchar blue\n";
	// The points of the byte-coloured cases below; the same values are written as text and in both
	// byte orders.
	const std::vector<Point> two
	    = {{1, 2, 3, 10, 20, 30}, {-1, 0.5f, 4, 255, 0, 7}};

	Bytes little;
	little << 1.0f << 2.0f << 3.0f << uint8(10) << uint8(20) << uint8(30)
	       << -1.0f << 0.5f << 4.0f << uint8(255) << uint8(0) << uint8(7);
	Bytes big(true);
	big << 1.0f << 2.0f << 3.0f << uint8(10) << uint8(20) << uint8(30) << -1.0f
	    << 0.5f << 4.0f << uint8(255) << uint8(0) << uint8(7);
	// Doubles and integers, a list in the vertex, and an element before it
	// with a list too.
	Bytes mixed;
	// The first three values are the camera's list of two, which the reader has to step over to
	// find the vertex. The vertex is 1, 2, 3 in three types, a list of 7, 8 and 9 to skip, and
	// then its colours as floats.
	mixed << uint8(2) << int32(5) << int32(6) << double(1) << int16(2)
	      << uint32(3) << uint8(3) << int32(7) << int32(8) << int32(9)
	      << float(0.0f) << float(0.5f) << float(1.0f);
	const std::string mixedHeader
	    = "element camera 1\nproperty list uchar int view\n"
	      "element vertex 1\nproperty double x\nproperty short y\n"
	      "property uint z\nproperty list uchar int index\n"
	      "property float red\nproperty float green\nproperty float blue\n";
	Bytes pcdBinary;
	// The colour is packed as 0x00RRGGBB: 0x000A141E is 10, 20, 30 and 0x00FF0007 is 255, 0, 7.
	pcdBinary << 1.0f << 2.0f << 3.0f << uint32(0x000A141E) << -1.0f << 0.5f
	          << 4.0f << uint32(0x00FF0007);
	float packed;
	const uint32 bits = 0x000A141E;
	// Takes the colour's bits as a float, the way a PCD file with a float rgb field keeps them.
	// The number itself means nothing; its bits must survive the text.
	std::memcpy(&packed, &bits, 4);
	char packedText[64];
	// Nine significant digits are enough for a float to read back to the same bits; fewer could
	// change the colour.
	std::snprintf(packedText, sizeof(packedText), "%.9g", double(packed));

	// The fields are the names the reader reports, joined by blanks. In the mixed PLY cases a
	// colour of 0.5 becomes 128, as 0.5 times 255 is 127.5 and rounds up.
	const struct {
		const char* name;
		cloud_format format;
		std::string file;
		std::vector<Point> points;
		const char* fields;
	} cases[] = {
	    {"PLY ASCII with byte colours", kCloudPLY,
	        PlyHeader("ascii", xyzRgbUchar)
	            + "1 2 3 10 20 30\n-1 0.5 4 255 0 7\n",
	        two, "x y z red green blue"},
	    {"PLY ASCII without colours, CR LF", kCloudPLY,
	        "ply\r\nformat ascii 1.0\r\nelement vertex 1\r\nproperty float "
	        "x\r\n"
	        "property float y\r\nproperty float z\r\nend_header\r\n7 8 9\r\n",
	        {{7, 8, 9, G, G, G}}, "x y z"},
	    {"PLY binary, little-endian", kCloudPLY,
	        PlyHeader("binary_little_endian", xyzRgbUchar) + little.Data(), two,
	        "x y z red green blue"},
	    {"PLY binary, big-endian", kCloudPLY,
	        PlyHeader("binary_big_endian", xyzRgbUchar) + big.Data(), two,
	        "x y z red green blue"},
	    {"PLY binary of mixed types and lists", kCloudPLY,
	        PlyHeader("binary_little_endian", mixedHeader) + mixed.Data(),
	        {{1, 2, 3, 0, 128, 255}}, "x y z red green blue"},
	    {"PLY ASCII of mixed types and lists", kCloudPLY,
	        PlyHeader("ascii", mixedHeader) + "2 5 6\n1 2 3 3 7 8 9 0 0.5 1\n",
	        {{1, 2, 3, 0, 128, 255}}, "x y z red green blue"},
	    {"PCD ASCII", kCloudPCD,
	        "# .PCD v0.7\nVERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\n"
	        "COUNT 1 1 1\nWIDTH 2\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS "
	        "2\n"
	        "DATA ascii\n1 2 3\n-1 0.5 4\n",
	        {{1, 2, 3, G, G, G}, {-1, 0.5f, 4, G, G, G}}, "x y z"},
	    {"PCD ASCII with a packed float colour", kCloudPCD,
	        std::string(
	            "VERSION 0.7\nFIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F F\n"
	            "WIDTH 1\nHEIGHT 1\nPOINTS 1\nDATA ascii\n1 2 3 ")
	            + packedText + "\n",
	        {{1, 2, 3, 10, 20, 30}}, "x y z rgb"},
	    {"PCD binary with an integer colour", kCloudPCD,
	        "VERSION 0.7\nFIELDS x y z rgba\nSIZE 4 4 4 4\nTYPE F F F U\n"
	        "COUNT 1 1 1 1\nWIDTH 2\nHEIGHT 1\nPOINTS 2\nDATA binary\n"
	            + pcdBinary.Data(),
	        {{1, 2, 3, 10, 20, 30}, {-1, 0.5f, 4, 255, 0, 7}}, "x y z rgba"},
	    {"XYZ", kCloudXYZ, "1 2 3\n\n# a comment\n-1 0.5 4\n",
	        {{1, 2, 3, G, G, G}, {-1, 0.5f, 4, G, G, G}}, "x y z"},
	    {"XYZ with colours and commas", kCloudXYZ,
	        "1,2,3,10,20,30\r\n-1, 0.5, 4, 255, 0, 7\r\n",
	        {{1, 2, 3, 10, 20, 30}, {-1, 0.5f, 4, 255, 0, 7}}, "x y z r g b"},
	    {"XYZ with CR line ends", kCloudXYZ,
	        "1 2 3\r-1 0.5 4\r\r# a comment\r7 8 9",
	        {{1, 2, 3, G, G, G}, {-1, 0.5f, 4, G, G, G}, {7, 8, 9, G, G, G}},
	        "x y z"},
	    {"PLY ASCII with CR line ends", kCloudPLY,
	        "ply\rformat ascii 1.0\relement vertex 2\rproperty float x\r"
	        "property float y\rproperty float z\rend_header\r7 8 9\r1 2 3\r",
	        {{7, 8, 9, G, G, G}, {1, 2, 3, G, G, G}}, "x y z"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    c.format, c.file.data(), c.file.size(), &info, &error));
		ASSERT_NE(points, nullptr) << error;
		EXPECT_EQ(PointsOf(*points), c.points);
		EXPECT_EQ(info.fields, c.fields);
		EXPECT_EQ(info.format, c.format);
	}
}

namespace {

// Text clouds in the shapes the usual tools write them: the same points
// with a header line or none, a count line or none, the separator and line
// end asked for, and the columns of each row as written.
std::string TextCloud(const std::string& header, const std::string& separator,
    const std::vector<std::vector<std::string>>& rows,
    const std::string& lineEnd = "\n")
{
	// Without a header no line is added at all, so the first row is the first line of the file.
	std::string text = header.empty() ? "" : header + lineEnd;
	for (const auto& row : rows) {
		for (size_t i = 0; i < row.size(); i++)
			text += (i == 0 ? "" : separator) + row[i];
		text += lineEnd;
	}
	return text;
}

} // namespace

TEST(VTCloudFile, TextCloudsAreReadInTheDialectsToolsWrite)
{
	// Two points, one far from the other in every column's range.
	const std::vector<std::vector<std::string>> bytes
	    = {{"1.5", "2", "-3.25", "10", "20", "30"},
	        {"-1", "0.5", "4", "255", "1", "0"}};
	const std::vector<Point> coloured
	    = {{1.5f, 2, -3.25f, 10, 20, 30}, {-1, 0.5f, 4, 255, 1, 0}};
	const std::vector<Point> grey
	    = {{1.5f, 2, -3.25f, G, G, G}, {-1, 0.5f, 4, G, G, G}};
	// Inserts one value into each row before column `at`, and needs as many extras as there are
	// rows. The rows are taken by value, so the shared table stays as it is and calls can be
	// nested, the innermost applied first.
	const auto withColumns = [](std::vector<std::vector<std::string>> rows,
	                             std::vector<std::string> extra, size_t at) {
		for (size_t i = 0; i < rows.size(); i++) {
			rows[i].insert(rows[i].begin() + std::ptrdiff_t(at), extra[i]);
		}
		return rows;
	};
	const auto positionsOnly = [&bytes]() {
		std::vector<std::vector<std::string>> rows;
		for (const auto& row : bytes)
			rows.push_back({row[0], row[1], row[2]});
		return rows;
	};
	// Both normals have length one. The -0.8 in the first could be no colour, so these three
	// columns must leave the points grey.
	const auto withNormals = [&]() {
		auto rows = positionsOnly();
		rows[0].insert(rows[0].end(), {"0.6", "-0.8", "0"});
		rows[1].insert(rows[1].end(), {"0", "0", "1"});
		return rows;
	};
	// The colours of the byte rows divided by 255: 0.0392157 times 255 is 10 after rounding, and
	// 0.00392157 gives 1.
	const auto fractions = [&]() {
		auto rows = positionsOnly();
		rows[0].insert(rows[0].end(), {"0.0392157", "0.0784314", "0.117647"});
		rows[1].insert(rows[1].end(), {"1", "0.00392157", "0"});
		return rows;
	};
	// Where there are no names, the reader has to tell from the numbers what the columns are. One
	// value out of range anywhere, such as 300 or -5, turns the colours of the whole file off, not
	// just those of its row.
	const struct {
		const char* what;
		std::string text;
		std::vector<Point> points;
		const char* fields;
	} cases[] = {
	    {"names after slashes, commas between (ASC with a header)",
	        TextCloud("//X,Y,Z,R,G,B", ",", bytes), coloured, "X Y Z R G B"},
	    {"names after slashes, blanks between",
	        TextCloud("//X Y Z R G B", " ", bytes), coloured, "X Y Z R G B"},
	    {"names with normals after the colours",
	        TextCloud("//X,Y,Z,R,G,B,Nx,Ny,Nz", ",",
	            withColumns(withColumns(withColumns(bytes, {"0", "1"}, 6),
	                            {"1", "0"}, 7),
	                {"0", "0"}, 8)),
	        coloured, "X Y Z R G B"},
	    {"CSV names in lower case, in another order",
	        TextCloud("red,green,blue,x,y,z", ",",
	            {{"10", "20", "30", "1.5", "2", "-3.25"},
	                {"255", "1", "0", "-1", "0.5", "4"}}),
	        coloured, "x y z red green blue"},
	    {"quoted CSV names",
	        TextCloud(
	            "\"X\",\"Y\",\"Z\",\"Red\",\"Green\",\"Blue\"", ",", bytes),
	        coloured, "X Y Z Red Green Blue"},
	    {"names with an intensity, semicolons between",
	        TextCloud("X;Y;Z;Intensity", ";",
	            withColumns(positionsOnly(), {"0.5", "120"}, 3)),
	        grey, "X Y Z"},
	    {"a count, then x y z intensity r g b (PTS)",
	        TextCloud("2", " ", withColumns(bytes, {"-1024", "77"}, 3), "\r\n"),
	        coloured, "x y z intensity r g b"},
	    {"x y z intensity r g b without a count",
	        TextCloud("", " ", withColumns(bytes, {"12", "0"}, 3)), coloured,
	        "x y z intensity r g b"},
	    {"colour bytes, blanks between (XYZRGB)", TextCloud("", " ", bytes),
	        coloured, "x y z r g b"},
	    {"colour bytes, tabs between, CR line ends",
	        TextCloud("", "\t", bytes, "\r"), coloured, "x y z r g b"},
	    {"colour fractions (XYZRGB of fractions)",
	        TextCloud("", " ", fractions()), coloured, "x y z r g b"},
	    {"normals (XYZN)", TextCloud("", " ", withNormals()), grey, "x y z"},
	    {"an intensity after the position",
	        TextCloud("", " ", withColumns(positionsOnly(), {"0.25", "3"}, 3)),
	        grey, "x y z"},
	    {"colours out of the bytes' range",
	        TextCloud("", ",",
	            {{"1.5", "2", "-3.25", "10", "20", "300"},
	                {"-1", "0.5", "4", "255", "1", "-5"}}),
	        grey, "x y z"},
	    {"positions only, commas between", TextCloud("", ",", positionsOnly()),
	        grey, "x y z"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    kCloudXYZ, c.text.data(), c.text.size(), &info, &error));
		ASSERT_NE(points, nullptr) << error;
		EXPECT_EQ(PointsOf(*points), c.points);
		EXPECT_EQ(info.fields, c.fields);
	}
	// Names without a position, and a bad point after the names, say so.
	for (const auto& [text, message] :
	    std::vector<std::pair<std::string, std::string>>{
	        {"a,b,c\n1,2,3\n", "Its first line names no x, y and z columns."},
	        {"//X Y Z\n1 2 3\n1 2\n", "Line 3 is not a point."}}) {
		std::string error;
		CloudInfo info;
		std::unique_ptr<VTPoints> points(
		    ReadPointCloud(kCloudXYZ, text.data(), text.size(), &info, &error));
		EXPECT_EQ(points, nullptr);
		EXPECT_EQ(error, message);
	}
}

namespace {

// A LAS file as the format defines it: the public header of its version,
// no variable length records, then the records of `format`, each `extra`
// bytes longer than the format's own. Positions are stored as integers
// of the scale 0.01 from an offset of (1000, 2000, -50).
struct LasPoint {
	// The raw integers of a record, before scale and offset: an x of 150 means 1000 + 150 * 0.01,
	// which is 1001.5.
	int32 x, y, z;
	uint16 r, g, b;
};

// `formatBits` are set in the format byte on top of the number, which is how the tests mark
// records as compressed. `format` must lie between 0 and 10, as it indexes the tables below.
std::string LasFile(int minor, int format, const std::vector<LasPoint>& points,
    size_t extra = 0, uint8 formatBits = 0)
{
	// The length of a record in bytes, indexed by record format.
	static const size_t sizes[11]
	    = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};
	// The byte at which red begins in a record of each format. Zero marks a format without colour,
	// which is unambiguous because a record begins with its position.
	static const size_t colors[11] = {0, 0, 20, 28, 0, 28, 0, 30, 30, 0, 30};
	// The size has to match what is written below, as it also serves as the offset of the first
	// record.
	const size_t header = minor >= 4 ? 375 : minor == 3 ? 235 : 227;
	const size_t length = sizes[format] + extra;
	Bytes h;
	h << 'L' << 'A' << 'S' << 'F' << uint16(0) << uint16(0);
	for (int i = 0; i < 16; i++)
		h << uint8(0);
	h << uint8(1) << uint8(minor);
	// Two text fields of 32 bytes, written in one go: the word, then zeros to the end of both.
	for (int i = 0; i < 64; i++)
		h << char(i < 4 ? "test"[i] : 0);
	// The format byte lands at offset 104 and the record length at 105; the refused files further
	// down patch those places directly, so the order here must hold.
	h << uint16(1) << uint16(2027) << uint16(header) << uint32(header)
	  << uint32(0) << uint8(format | formatBits) << uint16(length);
	// For formats 6 and up in version 1.4 this older 32-bit count is left at zero, so the reader
	// has to take the 64-bit count written below.
	h << uint32(minor >= 4 && format >= 6 ? 0 : points.size());
	for (int i = 0; i < 5; i++)
		h << uint32(0);
	h << 0.01 << 0.01 << 0.01 << 1000.0 << 2000.0 << -50.0;
	// The bounds stay zero although the points lie elsewhere, so the points read here cannot
	// depend on them.
	for (int i = 0; i < 6; i++)
		h << 0.0;
	// The fields so far come to 227 bytes. This one makes 235 for version 1.3, and the block below
	// adds 140 to reach the 375 of version 1.4.
	if (minor >= 3)
		h << uint64(0);
	if (minor >= 4) {
		h << uint64(0) << uint32(0) << uint64(points.size());
		for (int i = 0; i < 15; i++)
			h << uint64(0);
	}
	std::string file = h.Data();
	for (const LasPoint& p : points) {
		// The filler is not zero, so that a value read from a wrong offset comes out wrong instead
		// of passing as an empty field.
		std::string record(length, '\x7f');
		std::memcpy(&record[0], &p.x, 4);
		std::memcpy(&record[4], &p.y, 4);
		std::memcpy(&record[8], &p.z, 4);
		if (colors[format] != 0) {
			const uint16 rgb[3] = {p.r, p.g, p.b};
			std::memcpy(&record[colors[format]], rgb, 6);
		}
		file += record;
	}
	return file;
}

} // namespace

// Formats 0 to 5 run in three versions and 6 to 10 in version 1.4, each with two sets of points:
// 46 files in all.
TEST(VTCloudFile, LasFilesOfEveryVersionAndRecordFormatAreRead)
{
	// 16-bit colours, and 8-bit values in the 16-bit channels.
	const std::vector<LasPoint> wide = {
	    {150, -250, 5000, 65535, 0, 32896}, {-100000, 0, 1, 257, 514, 65535}};
	const std::vector<LasPoint> narrow
	    = {{150, -250, 5000, 255, 0, 128}, {-100000, 0, 1, 1, 2, 255}};
	// Worked out in double and rounded once at the end, since the results are compared exactly.
	// The first point is (1001.5, 1997.5, 0), the second (0, 2000, -49.99).
	const float x0 = float(1000 + 150 * 0.01), y0 = float(2000 - 250 * 0.01),
	            z0 = float(-50 + 5000 * 0.01);
	const float x1 = float(1000 - 100000 * 0.01), y1 = 2000,
	            z1 = float(-50 + 0.01);
	for (int format = 0; format <= 10; format++) {
		const bool colored = format == 2 || format == 3 || format == 5
		                     || format == 7 || format == 8 || format == 10;
		for (int minor : {2, 3, 4}) {
			// Record formats from 6 on came with version 1.4, so there are no older files of them
			// to read.
			if (format >= 6 && minor < 4)
				continue;
			// The five extra bytes make the records longer than their format, so the reader has to
			// step by the length in the header and not by the format's own.
			for (const auto& [points, extra] :
			    {std::pair{wide, size_t(0)}, std::pair{narrow, size_t(5)}}) {
				SCOPED_TRACE("1." + std::to_string(minor) + " format "
				             + std::to_string(format) + " extra "
				             + std::to_string(extra));
				const std::string file = LasFile(minor, format, points, extra);
				CloudInfo info;
				std::string error;
				std::unique_ptr<VTPoints> read(ReadPointCloud(
				    kCloudLAS, file.data(), file.size(), &info, &error));
				ASSERT_NE(read, nullptr) << error;
				const std::vector<Point> expected
				    = colored ? std::vector<Point>{{x0, y0, z0, 255, 0, 128},
				          {x1, y1, z1, 1, 2, 255}}
				              : std::vector<Point>{
				                  {x0, y0, z0, G, G, G}, {x1, y1, z1, G, G, G}};
				EXPECT_EQ(PointsOf(*read), expected);
				EXPECT_EQ(info.colored, colored);
				EXPECT_EQ(info.format, kCloudLAS);
			}
		}
	}
	// What is not read says why, and gives no points.
	std::string shortFile = LasFile(2, 3, narrow);
	// One byte less leaves the second of the two records incomplete.
	shortFile.resize(shortFile.size() - 1);
	std::string badLength = LasFile(2, 3, narrow);
	// This is the low byte of the record length, whose high byte is already zero. A length of 20
	// cannot hold the 34 bytes of format 3.
	badLength[105] = 20;
	// The messages are compared whole. Format 11 is patched into a finished file because LasFile
	// has no table entry for it.
	const struct {
		const char* what;
		cloud_format format;
		std::string file;
		const char* error;
	} refused[] = {
	    {"a file without its last byte", kCloudLAS, shortFile,
	        "It ends before its 2 points."},
	    {"compressed records", kCloudLAS, LasFile(2, 3, narrow, 0, 0x80),
	        "Compressed LAS (LAZ) files are not read."},
	    {"records shorter than their format", kCloudLAS, badLength,
	        "Its LAS header is not valid."},
	    {"a record format beyond 10", kCloudLAS,
	        LasFile(2, 3, narrow).replace(104, 1, 1, char(11)),
	        "Its LAS header is not valid."},
	    {"a header cut short", kCloudLAS, std::string("LASF", 4),
	        "Its LAS header is not valid."},
	    {"LAZ", kCloudLAZ, LasFile(2, 3, narrow, 0, 0x80),
	        "Compressed LAS (LAZ) files are not read."},
	    {"E57", kCloudE57, "ASTM-E57", "E57 files are not read."},
	};
	for (const auto& c : refused) {
		SCOPED_TRACE(c.what);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> read(ReadPointCloud(
		    c.format, c.file.data(), c.file.size(), &info, &error));
		EXPECT_EQ(read, nullptr);
		EXPECT_EQ(error, c.error);
	}
}

TEST(VTCloudFile, FarCloudsAreShiftedBeforeTheirPositionsAreRounded)
{
	// Scans of one site in a geographic frame, around (5,012,345.678,
	// 4,001,234.5, 312.25), a millimetre apart; a cloud near the origin;
	// and a far one at another site.
	ForgetCloudShift();
	// Writes points that step by a millimetre in x and y and by half a unit in z, with three
	// decimals, so a step is not lost in the text.
	const auto text = [](double x, double y, double z, int count) {
		std::string t;
		char line[128];
		for (int i = 0; i < count; i++) {
			std::snprintf(line, sizeof(line), "%.3f %.3f %.3f\n", x + 0.001 * i,
			    y - 0.001 * i, z + 0.5 * i);
			t += line;
		}
		return t;
	};
	// The order of the cases matters: the first sets the shift that the second has to reuse. In
	// these cases the shift is in whole thousands and axis by axis, so an x of 5012345.678 loses
	// 5012000 while a z of 312.25 loses nothing.
	const struct {
		const char* what;
		cloud_format format;
		std::string file;
		bool shifted;
		double shift[3];
		float first[3];
	} cases[] = {
	    {"the first far scan sets the shift", kCloudXYZ,
	        text(5012345.678, 4001234.5, 312.25, 5), true,
	        {5012000, 4001000, 0}, {345.678f, 234.5f, 312.25f}},
	    {"a second scan of the site uses it", kCloudXYZ,
	        text(5012346.001, 4001230.25, 10, 3), true, {5012000, 4001000, 0},
	        {346.001f, 230.25f, 10}},
	    {"a cloud near the origin is not shifted", kCloudXYZ,
	        text(1.5, -2, 3, 3), false, {0, 0, 0}, {1.5f, -2, 3}},
	    {"a far cloud elsewhere gets a shift of its own", kCloudXYZ,
	        text(-7300000.125, 100.5, 0, 3), true, {-7300000, 0, 0},
	        {-0.125f, 100.5f, 0}},
	    {"a LAS file of the site", kCloudLAS,
	        LasFile(2, 0, {{150, -250, 5000, 0, 0, 0}}), false, {0, 0, 0},
	        {1001.5f, 1997.5f, 0}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> read(ReadPointCloud(
		    c.format, c.file.data(), c.file.size(), &info, &error));
		ASSERT_NE(read, nullptr) << error;
		EXPECT_EQ(info.shifted, c.shifted);
		for (int a = 0; a < 3; a++) {
			// The shift must match exactly, as it is what a writer adds back; the coordinates
			// below get a small tolerance.
			EXPECT_EQ(info.shift[a], c.shift[a]) << a;
			EXPECT_NEAR(read->Coords()[a], c.first[a], 1e-4) << a;
		}
	}
	// Kept to the millimetre (to two steps of the floats around 345, about
	// 0.00003) where the floats of the far positions are half a unit apart.
	const std::string site = text(5012345.678, 4001234.5, 312.25, 5);
	CloudInfo info;
	std::string error;
	std::unique_ptr<VTPoints> read(
	    ReadPointCloud(kCloudXYZ, site.data(), site.size(), &info, &error));
	ASSERT_NE(read, nullptr);
	// Compares x of the first two points, written 5012345.678 and 5012345.679.
	EXPECT_NEAR(read->Coords()[3] - read->Coords()[0], 0.001f, 6.2e-5);
	// Drops the shift so that the tests after this one start without it.
	ForgetCloudShift();
}

TEST(VTCloudFile, CompressedPcdIsReadWithItsSizesChecked)
{
	// Three points of x y z (floats) and an integer colour, compressed as
	// the format lays them out: every point's x, then every y, z and rgb.
	const std::vector<Point> three
	    = {{1, 2, 3, 10, 20, 30}, {-1, 0.5f, 4, 255, 0, 7}, {7, 8, 9, 0, 0, 0}};
	Bytes fields;
	// The field is the outer loop and the point the inner one, which gives the layout by columns:
	// 1, -1, 7, then 2, 0.5, 8, then 3, 4, 9.
	for (int f = 0; f < 3; f++) {
		for (const Point& p : three)
			fields << (f == 0 ? p.x : f == 1 ? p.y : p.z);
	}
	for (const Point& p : three)
		fields << (uint32(p.r) << 16 | uint32(p.g) << 8 | p.b);
	const std::string& raw = fields.Data();
	// lzf_compress gives 0 when the result does not fit, and 48 bytes this varied may hardly
	// shrink, so there is room to spare.
	std::string packed(raw.size() + 64, '\0');
	const unsigned length = lzf_compress(raw.data(), unsigned(raw.size()),
	    packed.data(), unsigned(packed.size()));
	ASSERT_GT(length, 0u);
	packed.resize(length);
	const std::string header
	    = "VERSION 0.7\nFIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\n"
	      "COUNT 1 1 1 1\nWIDTH 3\nHEIGHT 1\nPOINTS 3\nDATA "
	      "binary_compressed\n";
	// Puts the two sizes, compressed first, between the header and the stream. They are passed in
	// rather than measured, so that a case can state sizes that do not fit its stream.
	const auto file = [&](uint32 compressed, uint32 uncompressed,
	                      const std::string& stream) {
		Bytes sizes;
		sizes << compressed << uncompressed;
		return header + sizes.Data() + stream;
	};
	{
		const std::string good = file(length, uint32(raw.size()), packed);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(
		    ReadPointCloud(kCloudPCD, good.data(), good.size(), &info, &error));
		ASSERT_NE(points, nullptr) << error;
		EXPECT_EQ(PointsOf(*points), three);
		EXPECT_EQ(info.fields, "x y z rgb");
	}
	std::string broken = packed;
	// In LZF a first byte of 32 or more refers back to earlier output, and at the start of a
	// stream there is none.
	broken[0] = char(0xFF);
	// The sizes are wrong one at a time. The points need 3 times 16, or 48 bytes, so 52 does not
	// fit them, and a single compressed byte cannot give 48.
	const struct {
		const char* what;
		std::string file;
		const char* error;
	} cases[] = {
	    {"more compressed bytes than the file has",
	        file(length + 1, uint32(raw.size()), packed),
	        "It ends before its 3 points."},
	    {"an uncompressed size that is not the points'",
	        file(length, uint32(raw.size()) + 4, packed),
	        "Its compressed data is not valid."},
	    {"an uncompressed size beyond what LZF can give",
	        file(1, uint32(raw.size()), packed.substr(0, 1)),
	        "Its compressed data is not valid."},
	    {"a stream that does not decompress",
	        file(length, uint32(raw.size()), broken),
	        "Its compressed data is not valid."},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    kCloudPCD, c.file.data(), c.file.size(), &info, &error));
		EXPECT_EQ(points, nullptr);
		EXPECT_EQ(error, c.error);
	}
}

// A refused file gives no points, a message that names the trouble, and leaves the caller's
// CloudInfo as it was.
TEST(VTCloudFile, BadHeadersAndShortFilesSayWhy)
{
	const std::string vertex
	    = "element vertex 3\nproperty float x\nproperty float y\n"
	      "property float z\n";
	// Twelve bytes, where the headers used with it promise at least three points.
	Bytes onePoint;
	onePoint << 1.0f << 2.0f << 3.0f;
	// `says` is a part of the message, not the whole. Several cases guard the arithmetic on
	// counts: 4294967296 squared is 2^64, which wraps to 0 in 64 bits, and 4294967295 vertices
	// must be refused for lack of data.
	const struct {
		const char* name;
		cloud_format format;
		std::string file;
		const char* says;
	} cases[] = {
	    {"not PLY", kCloudPLY, "plx\nformat ascii 1.0\nend_header\n", "header"},
	    {"no end of header", kCloudPLY, "ply\nformat ascii 1.0\n" + vertex,
	        "header"},
	    {"an unknown format", kCloudPLY,
	        PlyHeader("binary_middle_endian", vertex), "header"},
	    {"an unknown type", kCloudPLY,
	        PlyHeader("ascii", "element vertex 1\nproperty float128 x\n"),
	        "header"},
	    {"no z", kCloudPLY,
	        PlyHeader("ascii",
	            "element vertex 1\nproperty float x\nproperty float y\n"),
	        "header"},
	    {"no vertices", kCloudPLY, PlyHeader("ascii", "element face 0\n"),
	        "header"},
	    {"ASCII cut short", kCloudPLY,
	        PlyHeader("ascii", vertex) + "1 2 3\n4 5 6\n",
	        "ends before its 3 points"},
	    {"binary cut short", kCloudPLY,
	        PlyHeader("binary_little_endian", vertex) + onePoint.Data(),
	        "ends before its 3 points"},
	    {"a count beyond any file", kCloudPLY,
	        PlyHeader("binary_little_endian",
	            "element vertex 4000000000000\nproperty float x\nproperty "
	            "float y\n"
	            "property float z\n"),
	        "ends before"},
	    {"a word that is no number", kCloudPLY,
	        PlyHeader("ascii", vertex) + "1 2 3\n4 five 6\n7 8 9\n", "Point 2"},
	    {"PCD without fields", kCloudPCD,
	        "VERSION 0.7\nPOINTS 1\nDATA ascii\n1 2 3\n", "header"},
	    {"PCD sizes that do not match", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4\nTYPE F F F\nPOINTS 1\nDATA ascii\n1 2 3\n",
	        "header"},
	    {"PCD without z", kCloudPCD,
	        "FIELDS x y\nSIZE 4 4\nTYPE F F\nPOINTS 1\nDATA ascii\n1 2\n",
	        "x, y and z"},
	    {"PCD compressed without its sizes", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 1\nDATA "
	        "binary_compressed\n",
	        "ends before its 1 points"},
	    {"PCD binary cut short", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 3\nDATA binary\n"
	            + onePoint.Data(),
	        "ends before its 3 points"},
	    {"PCD ASCII cut short", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 3\nDATA ascii\n1 2 "
	        "3\n",
	        "ends before its 3 points"},
	    {"a list in the vertex and a count beyond the file", kCloudPLY,
	        PlyHeader("binary_little_endian",
	            "element vertex 4294967295\nproperty list uchar int "
	            "vertex_indices\n"
	            "property float x\nproperty float y\nproperty float z\n")
	            + onePoint.Data(),
	        "ends before its 4294967295 points"},
	    {"PCD of a width and height whose product wraps", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nWIDTH 4294967296\n"
	        "HEIGHT 4294967296\nDATA ascii\n1 2 3\n",
	        "more points than"},
	    {"PCD integer colour of 1e30", kCloudPCD,
	        "FIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\nPOINTS 1\nDATA "
	        "ascii\n"
	        "1 2 3 1e30\n",
	        "Point 1 is not valid"},
	    {"PCD integer colour that is infinite", kCloudPCD,
	        "FIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F I\nPOINTS 1\nDATA "
	        "ascii\n"
	        "1 2 3 -inf\n",
	        "Point 1 is not valid"},
	    {"PCD integer colour that is no number", kCloudPCD,
	        "FIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\nPOINTS 1\nDATA "
	        "ascii\n"
	        "1 2 3 nan\n",
	        "Point 1 is not valid"},
	    {"XYZ with a word", kCloudXYZ, "1 2 3\nhello world again\n", "Line 2"},
	    {"XYZ with two numbers", kCloudXYZ, "1 2\n", "Line 1"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CloudInfo info;
		// A marker that a successful read would replace, so finding it afterwards shows that the
		// failed read did not touch the info.
		info.fields = "unchanged";
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    c.format, c.file.data(), c.file.size(), &info, &error));
		EXPECT_EQ(points, nullptr);
		EXPECT_NE(error.find(c.says), std::string::npos) << error;
		EXPECT_EQ(info.fields, "unchanged");
	}
}

TEST(VTCloudFile, PointsWithoutAPositionAreLeftOutAndCounted)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Bytes organised;
	// Four points for a grid of 2 by 2. The second has no position at all and the third just an
	// infinite y, so one bad coordinate is enough to drop a point.
	organised << 1.0f << 2.0f << 3.0f << uint32(0x000A141E) << nan << nan << nan
	          << uint32(0) << -1.0f << inf << 4.0f << uint32(0) << -1.0f << 0.5f
	          << 4.0f << uint32(0x00FF0007);
	Bytes ply;
	// The first point lacks only its y and is left out; the second is whole.
	ply << 1.0f << nan << 3.0f << 7.0f << 8.0f << 9.0f;
	// The PCD grid has no POINTS line, so its count is WIDTH times HEIGHT. The last case holds
	// nothing but holes and still succeeds, with an empty set instead of null.
	const struct {
		const char* name;
		cloud_format format;
		std::string file;
		std::vector<Point> points;
		uint64 dropped;
	} cases[] = {
	    {"an organised binary PCD with holes", kCloudPCD,
	        "FIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\nWIDTH 2\nHEIGHT 2\n"
	        "DATA binary\n"
	            + organised.Data(),
	        {{1, 2, 3, 10, 20, 30}, {-1, 0.5f, 4, 255, 0, 7}}, 2},
	    {"an ASCII PCD with nan", kCloudPCD,
	        "FIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nPOINTS 3\nDATA ascii\n"
	        "nan nan nan\n1 2 3\n4 inf 6\n",
	        {{1, 2, 3, G, G, G}}, 2},
	    {"a binary PLY", kCloudPLY,
	        PlyHeader("binary_little_endian",
	            "element vertex 2\nproperty float x\nproperty float "
	            "y\nproperty float z\n")
	            + ply.Data(),
	        {{7, 8, 9, G, G, G}}, 1},
	    {"XYZ with every point placed", kCloudXYZ, "1 2 3\n4 5 6\n",
	        {{1, 2, 3, G, G, G}, {4, 5, 6, G, G, G}}, 0},
	    {"XYZ of holes only", kCloudXYZ, "nan 1 2\n1 -inf 2\n", {}, 2},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    c.format, c.file.data(), c.file.size(), &info, &error));
		ASSERT_NE(points, nullptr) << error;
		EXPECT_EQ(PointsOf(*points), c.points);
		EXPECT_EQ(info.dropped, c.dropped);
	}
}

// Types must match as a whole: application/x-plyx begins like a known type and is refused, as are
// an empty type and a null one.
TEST(VTCloudFile, TypesNameTheFormats)
{
	cloud_format format;
	EXPECT_TRUE(CloudFormatOf("application/x-ply", &format));
	EXPECT_EQ(format, kCloudPLY);
	EXPECT_TRUE(CloudFormatOf("application/x-pcd", &format));
	EXPECT_EQ(format, kCloudPCD);
	EXPECT_TRUE(CloudFormatOf("application/x-xyz-points", &format));
	EXPECT_EQ(format, kCloudXYZ);
	for (const char* other :
	    {"text/plain", "image/x-photo-cd", "application/x-plyx", ""})
		EXPECT_FALSE(CloudFormatOf(other, &format)) << other;
	EXPECT_FALSE(CloudFormatOf(nullptr, &format));
}

TEST(VTCloudFile, TextReadInPiecesGivesWhatOnePieceGives)
{
	// Files of a few hundred lines, so that small pieces cut them in as
	// many places as there are threads to read them.
	auto lines = [](int count, const char* end, auto line) {
		// `line` is called with the index of the line, and `end` follows each one, the last
		// included.
		std::string text;
		for (int i = 0; i < count; i++)
			text += line(i) + end;
		return text;
	};
	auto coloured = [](int i) {
		return std::to_string(i) + ".5, -" + std::to_string(i) + " 2e-1 "
		       + std::to_string(i % 256) + " 7 "
		       + std::to_string(255 - i % 256);
	};
	// Positions without colour, used to mix uncoloured points into coloured files.
	auto plain = [](int i) {
		return std::to_string(i) + " " + std::to_string(i) + " 1";
	};
	const std::string vertices = "element vertex 300\nproperty float x\n"
	                             "property float y\nproperty float z\n"
	                             "property list uchar int extra\n"
	                             "property uchar red\nproperty uchar green\n"
	                             "property uchar blue\n";
	// The list "2 5 6" stands between position and colours, as the header above declares, so the
	// colours are found only by reading the list's count.
	auto vertex = [](int i) {
		return std::to_string(i) + " 0.25 -" + std::to_string(i) + " 2 5 6 "
		       + std::to_string(i % 256) + " 9 200";
	};
	// Each with what reading it gives: the count of points, or the error.
	const struct {
		const char* what;
		cloud_format format;
		std::string text;
		unsigned points;
		const char* error;
	} cases[] = {
	    {"xyz with comments and blank lines, CR-LF, no final line end",
	        kCloudXYZ,
	        "# made by a test\r\n\r\n" + lines(400, "\r\n", coloured)
	            + "# end\r\n7 8 9",
	        401, ""},
	    {"xyz whose first point has no colour", kCloudXYZ,
	        plain(0) + "\n" + lines(400, "\n", coloured), 401, ""},
	    {"xyz coloured, with points without colour later", kCloudXYZ,
	        lines(200, "\n", coloured) + lines(200, "\n", plain), 400, ""},
	    {"xyz with a bad line in the last piece", kCloudXYZ,
	        lines(400, "\n", coloured) + "1 2\n" + lines(5, "\n", coloured), 0,
	        "Line 401 is not a point."},
	    {"xyz with two bad lines", kCloudXYZ,
	        lines(100, "\n", plain) + "oops\n" + lines(300, "\n", plain)
	            + "1\n",
	        0, "Line 101 is not a point."},
	    {"ply with faces after the vertices", kCloudPLY,
	        PlyHeader("ascii",
	            vertices + "element face 2\nproperty list uchar int v\n")
	            + lines(300, "\n", vertex) + "3 0 1 2\n3 2 1 0\n",
	        300, ""},
	    {"ply with an invalid point in the last piece", kCloudPLY,
	        PlyHeader("ascii", vertices) + lines(298, "\n", vertex) + "1 2\n"
	            + vertex(299) + "\n",
	        0, "Point 299 is not valid."},
	    {"ply without all of its lines", kCloudPLY,
	        PlyHeader("ascii", vertices) + lines(299, "\n", vertex), 0,
	        "It ends before its 300 points."},
	    {"ply with its last line unended", kCloudPLY,
	        PlyHeader("ascii", vertices) + lines(299, "\n", vertex)
	            + vertex(299),
	        300, ""},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// A piece size of 2^40 is far larger than these texts, so this read takes the file whole
		// and serves as the reference. The former size is kept to be set again.
		const size_t old = SetCloudPieceSize(size_t(1) << 40);
		CloudInfo oneInfo;
		std::string oneError;
		std::unique_ptr<VTPoints> one(ReadPointCloud(
		    c.format, c.text.data(), c.text.size(), &oneInfo, &oneError));
		EXPECT_EQ(oneError, c.error);
		// A read that fails gives null, which counts as 0 points to match the table.
		EXPECT_EQ(one != nullptr ? one->CountPoints() : 0u, c.points);
		// Small sizes make cuts fall inside lines, inside numbers and between CR and LF, where a
		// piece must not lose a line or read it twice.
		for (size_t piece : {1, 37, 300}) {
			SCOPED_TRACE(piece);
			SetCloudPieceSize(piece);
			CloudInfo info;
			std::string error;
			std::unique_ptr<VTPoints> many(ReadPointCloud(
			    c.format, c.text.data(), c.text.size(), &info, &error));
			EXPECT_EQ(error, oneError);
			// Stops the test if just one of the two reads succeeded, since the comparison below
			// uses both sets.
			ASSERT_EQ(many != nullptr, one != nullptr);
			if (one == nullptr)
				continue;
			EXPECT_EQ(PointsOf(*many), PointsOf(*one));
			EXPECT_EQ(info.colored, oneInfo.colored);
			EXPECT_EQ(info.fields, oneInfo.fields);
		}
		// The size applies to later reads too, so it goes back before the next case takes its own
		// reference.
		SetCloudPieceSize(old);
	}
}

TEST(VTCloudFile, LargeBinaryFilesAreReadInRangesAtOnce)
{
	// More than two ranges of a million points, in both binary formats.
	const unsigned count = 2500001;
	Bytes ply;
	Bytes pcd;
	for (unsigned i = 0; i < count; i++) {
		// Index and colour identify the point: 1250000 is 0x1312D0, giving red 208 and green 18.
		// The index is exact as a float, being below 2^24.
		ply << float(i) << float(-1.0f * float(i % 1000)) << 0.5f << uint8(i)
		    << uint8(i >> 8) << uint8(7);
		// The same colour packed into one integer, red in bits 16 to 23, green in 8 to 15 and a
		// blue of 7 lowest, so both files must give equal points.
		pcd << float(i) << float(-1.0f * float(i % 1000)) << 0.5f
		    << uint32((uint32(i & 0xFF) << 16) | (uint32((i >> 8) & 0xFF) << 8)
		              | 7);
	}
	const std::string files[]
	    = {PlyHeader("binary_little_endian",
	           "element vertex " + std::to_string(count)
	               + "\nproperty float x\nproperty float y\nproperty float z\n"
	                 "property uchar red\nproperty uchar green\nproperty uchar "
	                 "blue\n")
	            + ply.Data(),
	        "VERSION .7\nFIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\nCOUNT 1 "
	        "1 1 1\n"
	        "WIDTH "
	            + std::to_string(count) + "\nHEIGHT 1\nPOINTS "
	            + std::to_string(count) + "\nDATA binary\n" + pcd.Data()};
	// In the same order as the files above, as one index is used for both.
	const cloud_format formats[] = {kCloudPLY, kCloudPCD};
	for (int f = 0; f < 2; f++) {
		SCOPED_TRACE(f);
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(ReadPointCloud(
		    formats[f], files[f].data(), files[f].size(), &info, &error));
		ASSERT_NE(points, nullptr) << error;
		// The count must be right before the loop below reads as far as the last point.
		ASSERT_EQ(points->CountPoints(), count);
		// Looks at the first and last points, at both sides of the border at a million, and at one
		// inside the second range. Comparing all of the points would add little.
		for (unsigned i :
		    {0u, 999999u, 1000000u, 1250000u, 2499999u, 2500000u}) {
			const float* xyz = points->Coords() + 3 * size_t(i);
			const rgb_color c = points->Colors()[i];
			EXPECT_EQ(xyz[0], float(i)) << i;
			EXPECT_EQ(xyz[1], -1.0f * float(i % 1000)) << i;
			EXPECT_EQ(xyz[2], 0.5f) << i;
			EXPECT_EQ(c.red, uint8(i)) << i;
			EXPECT_EQ(c.green, uint8(i >> 8)) << i;
			EXPECT_EQ(c.blue, 7) << i;
		}
	}
}
