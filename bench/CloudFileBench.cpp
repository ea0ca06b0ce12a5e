// Speed of the point-cloud readers, each beside the work it cannot avoid,
// in the same run:
//   - PLY binary and PCD binary, 10,000,000 points of x, y, z floats and
//     a colour: against a plain pass that copies the same bytes into the
//     set's arrays; goal within 2x; LAS of as many points (integers,
//     16-bit colours) within 1.5x; compressed PCD within 1.5x of its
//     stream decompressed and copied;
//   - PLY ASCII and XYZ, 1,000,000 points: against the toolkit's own text
//     point file reader on a file of the same size; goal within 1.5x;
//   - the text dialects (an ASC with a line of names and commas, a PTS
//     with its count and intensities, an XYZRGB of fractions written as
//     the text point file writes them): against the same reader on the
//     same numbers; goal within 1.2x;
//   - the writers of PLY, PCD and XYZ against the toolkit's own text point
//     writer on the same set; goal within 1.2x.
#include <CloudWriter.h>
#include <VTCloudFile.h>
#include <VTTextObject.h>

#include <VTPoints.h>

#include <benchmark/benchmark.h>
#include <lzf.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds point-cloud files in memory from one seeded pseudo-random series and times how fast they
// are parsed. Each generator makes its file on its first call and keeps it until the process ends,
// so benchmarks can share it without disk access. The reader benchmarks pass a file to one common
// timing loop, which parses it afresh in each iteration. Two further benchmarks time a bare copy
// of the binary payload and the toolkit's own text loader, as yardsticks for the binary and text
// readers.
const unsigned s_binaryCount = 10000000;
const unsigned s_textCount = 1000000;

// The three floats lie side by side, as do the three colour bytes, and the generators rely on this
// when they append 12 or 3 bytes from the first member.
struct Sample {
	float x, y, z;
	uint8 r, g, b;
};

std::vector<Sample> Samples(unsigned count)
{
	// The fixed seed gives the same points on every call, so files of equal count hold the same
	// cloud and their timings can be compared.
	std::mt19937 random(7);
	std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
	std::vector<Sample> samples(count);
	for (Sample& s : samples) {
		s = {coordinate(random), coordinate(random), coordinate(random),
		    uint8(random()), uint8(random()), uint8(random())};
	}
	return samples;
}

const std::string& PlyBinary()
{
	static const std::string file = [] {
		std::string f = "ply\nformat binary_little_endian 1.0\nelement vertex "
		                + std::to_string(s_binaryCount)
		                + "\nproperty float x\nproperty float y\nproperty float z\n"
		                  "property uchar red\nproperty uchar green\n"
		                  "property uchar blue\nend_header\n";
		for (const Sample& s : Samples(s_binaryCount)) {
			// Coordinates and colour are appended separately to leave out the struct's tail
			// padding: a vertex takes 12 + 3 = 15 bytes, as the header declares. The floats go out
			// in the machine's own byte order, so the header is true only on a little-endian host.
			f.append(reinterpret_cast<const char*>(&s.x), 12);
			f.append(reinterpret_cast<const char*>(&s.r), 3);
		}
		return f;
	}();
	return file;
}

const std::string& PcdBinary()
{
	static const std::string file = [] {
		std::string f = "VERSION 0.7\nFIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\n"
		                "COUNT 1 1 1 1\nWIDTH "
		                + std::to_string(s_binaryCount) + "\nHEIGHT 1\nPOINTS "
		                + std::to_string(s_binaryCount) + "\nDATA binary\n";
		for (const Sample& s : Samples(s_binaryCount)) {
			f.append(reinterpret_cast<const char*>(&s.x), 12);
			// Packs the colour into one integer with red highest: 1, 2, 3 becomes 0x010203. With
			// its four bytes a point takes 16, matching the four fields of size 4 in the header.
			const uint32 rgb = uint32(s.r) << 16 | uint32(s.g) << 8 | s.b;
			f.append(reinterpret_cast<const char*>(&rgb), 4);
		}
		return f;
	}();
	return file;
}

// Four decimals for every coordinate; the longest, such as -300.0000, needs 9 characters, well
// within the buffer.
std::string Fixed(float value)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%.4f", double(value));
	return text;
}

const std::string& PlyAscii()
{
	static const std::string file = [] {
		std::string f = "ply\nformat ascii 1.0\nelement vertex "
		                + std::to_string(s_textCount)
		                + "\nproperty float x\nproperty float y\nproperty float z\n"
		                  "property uchar red\nproperty uchar green\n"
		                  "property uchar blue\nend_header\n";
		for (const Sample& s : Samples(s_textCount)) {
			f += Fixed(s.x) + " " + Fixed(s.y) + " " + Fixed(s.z) + " "
			     + std::to_string(s.r) + " " + std::to_string(s.g) + " "
			     + std::to_string(s.b) + "\n";
		}
		return f;
	}();
	return file;
}

const std::string& Xyz()
{
	// The same lines as the ASCII PLY body, with no header.
	static const std::string file = [] {
		std::string f;
		for (const Sample& s : Samples(s_textCount)) {
			f += Fixed(s.x) + " " + Fixed(s.y) + " " + Fixed(s.z) + " "
			     + std::to_string(s.r) + " " + std::to_string(s.g) + " "
			     + std::to_string(s.b) + "\n";
		}
		return f;
	}();
	return file;
}

// The points as a text cloud: the line `header` first when there is one,
// then x y z, the columns `before` (an intensity), and the colour as
// bytes or as fractions with four decimals, parted by `separator`.
std::string TextCloud(const char* header, const char* separator,
    const char* before, bool fractions)
{
	std::string f = header;
	for (const Sample& s : Samples(s_textCount)) {
		f += Fixed(s.x) + separator + Fixed(s.y) + separator + Fixed(s.z)
		     + separator + before;
		const uint8 colour[3] = {s.r, s.g, s.b};
		for (int c = 0; c < 3; c++) {
			f += fractions ? Fixed(float(colour[c] / 255.0))
			               : std::to_string(colour[c]);
			f += c == 2 ? "\n" : separator;
		}
	}
	return f;
}

// The caller's file argument is evaluated before the loop starts, so building the file is not
// timed. Freeing each parsed set is, because it happens at the end of the iteration.
void Read(benchmark::State& state, cloud_format format, const std::string& file,
    unsigned expected)
{
	for (auto _ : state) {
		CloudInfo info;
		std::string error;
		std::unique_ptr<VTPoints> points(
		    ReadPointCloud(format, file.data(), file.size(), &info, &error));
		// A wrong point count ends the benchmark as well, so a reader that stops early cannot pass
		// for a fast one.
		if (points == nullptr || points->CountPoints() != expected) {
			state.SkipWithError(error.c_str());
			return;
		}
		benchmark::DoNotOptimize(points->Coords());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_PlyBinary(benchmark::State& state)
{
	Read(state, kCloudPLY, PlyBinary(), s_binaryCount);
}
// Wall-clock time also covers work done on other threads, which the calling thread's CPU time
// would miss.
BENCHMARK(BM_PlyBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PcdBinary(benchmark::State& state)
{
	Read(state, kCloudPCD, PcdBinary(), s_binaryCount);
}
BENCHMARK(BM_PcdBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

// LAS 1.2, record format 2: integer positions of the scale 0.001 and
// 16-bit colours.
const std::string& Las()
{
	static const std::string file = [] {
		std::string f(227, '\0');
		const auto put = [&f](size_t at, const auto& value) {
			std::memcpy(&f[at], &value, sizeof(value));
		};
		f.replace(0, 4, "LASF");
		f[24] = 1;
		f[25] = 2;
		put(94, uint16(227));
		put(96, uint32(227));
		f[104] = 2;
		put(105, uint16(26));
		put(107, uint32(s_binaryCount));
		for (int c = 0; c < 3; c++) {
			put(131 + 8 * size_t(c), 0.001);
			put(155 + 8 * size_t(c), 0.0);
		}
		char record[26] = {};
		for (const Sample& s : Samples(s_binaryCount)) {
			const int32 xyz[3]
			    = {int32(s.x * 1000), int32(s.y * 1000), int32(s.z * 1000)};
			const uint16 rgb[3]
			    = {uint16(s.r * 257), uint16(s.g * 257), uint16(s.b * 257)};
			std::memcpy(record, xyz, 12);
			std::memcpy(record + 20, rgb, 6);
			f.append(record, 26);
		}
		return f;
	}();
	return file;
}

// PCD "binary_compressed": x, y, z and rgb of every point, field after
// field, in one LZF stream.
struct CompressedPcd {
	std::string file;
	std::string raw;
	size_t stream = 0; // where the LZF stream starts in the file
};

const CompressedPcd& PcdCompressed()
{
	static const CompressedPcd pcd = [] {
		CompressedPcd p;
		const std::vector<Sample> samples = Samples(s_binaryCount);
		for (int f = 0; f < 4; f++) {
			for (const Sample& s : samples) {
				const uint32 rgb = uint32(s.r) << 16 | uint32(s.g) << 8 | s.b;
				const float v = f == 0 ? s.x : f == 1 ? s.y : s.z;
				p.raw.append(reinterpret_cast<const char*>(
				                 f < 3 ? static_cast<const void*>(&v) : &rgb),
				    4);
			}
		}
		std::string packed(p.raw.size() + p.raw.size() / 16 + 64, '\0');
		const uint32 length = lzf_compress(p.raw.data(), unsigned(p.raw.size()),
		    packed.data(), unsigned(packed.size()));
		packed.resize(length);
		const uint32 size = uint32(p.raw.size());
		p.file = "VERSION 0.7\nFIELDS x y z rgb\nSIZE 4 4 4 4\nTYPE F F F U\n"
		         "COUNT 1 1 1 1\nWIDTH "
		         + std::to_string(s_binaryCount) + "\nHEIGHT 1\nPOINTS "
		         + std::to_string(s_binaryCount) + "\nDATA binary_compressed\n";
		p.file.append(reinterpret_cast<const char*>(&length), 4);
		p.file.append(reinterpret_cast<const char*>(&size), 4);
		p.stream = p.file.size();
		p.file += packed;
		return p;
	}();
	return pcd;
}

void BM_PcdCompressed(benchmark::State& state)
{
	Read(state, kCloudPCD, PcdCompressed().file, s_binaryCount);
}
BENCHMARK(BM_PcdCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of compressed PCD: the stream decompressed, then the points
// copied into the arrays of a set, with nothing checked.
void BM_CompressedFloor_DecompressAndCopy(benchmark::State& state)
{
	const CompressedPcd& pcd = PcdCompressed();
	std::vector<char> raw(pcd.raw.size());
	std::vector<float> coords(3 * size_t(s_binaryCount));
	std::vector<rgb_color> colors(s_binaryCount);
	for (auto _ : state) {
		if (lzf_decompress(pcd.file.data() + pcd.stream,
		        unsigned(pcd.file.size() - pcd.stream), raw.data(),
		        unsigned(raw.size()))
		    != raw.size()) {
			state.SkipWithError("the stream did not decompress");
			return;
		}
		const float* x = reinterpret_cast<const float*>(raw.data());
		for (size_t i = 0; i < s_binaryCount; i++) {
			coords[3 * i] = x[i];
			coords[3 * i + 1] = x[s_binaryCount + i];
			coords[3 * i + 2] = x[2 * size_t(s_binaryCount) + i];
			uint32 rgb;
			std::memcpy(
			    &rgb, raw.data() + 12 * size_t(s_binaryCount) + 4 * i, 4);
			colors[i]
			    = rgb_color{uint8(rgb >> 16), uint8(rgb >> 8), uint8(rgb), 255};
		}
		VTPoints points(s_binaryCount, coords.data(), colors.data());
		benchmark::DoNotOptimize(points.Coords());
	}
}
BENCHMARK(BM_CompressedFloor_DecompressAndCopy)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Las(benchmark::State& state)
{
	Read(state, kCloudLAS, Las(), s_binaryCount);
}
BENCHMARK(BM_Las)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the binary readers: the points' bytes copied into the
// arrays of a set of the same size, with nothing checked.
void BM_BinaryFloor_Copy(benchmark::State& state)
{
	const std::string& file = PlyBinary();
	// Skips the header; 11 is the length of the marker with its newline.
	const char* data = file.data() + file.find("end_header\n") + 11;
	for (auto _ : state) {
		// Allocated inside the loop, so that the floor pays for fresh memory in each iteration.
		std::unique_ptr<float[]> coords(new float[3 * size_t(s_binaryCount)]);
		std::unique_ptr<rgb_color[]> colors(new rgb_color[s_binaryCount]);
		for (unsigned i = 0; i < s_binaryCount; i++) {
			// Points are 15 bytes apart: point 2 has its coordinates at byte 30 and its colour at
			// 42.
			std::memcpy(&coords[3 * size_t(i)], data + 15 * size_t(i), 12);
			const uint8* c = reinterpret_cast<const uint8*>(data + 15 * size_t(i) + 12);
			colors[i] = rgb_color{c[0], c[1], c[2], 255};
		}
		VTPoints points(s_binaryCount, coords.get(), colors.get());
		benchmark::DoNotOptimize(points.Coords());
	}
}
BENCHMARK(BM_BinaryFloor_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlyAscii(benchmark::State& state)
{
	Read(state, kCloudPLY, PlyAscii(), s_textCount);
}
BENCHMARK(BM_PlyAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Xyz(benchmark::State& state)
{
	Read(state, kCloudXYZ, Xyz(), s_textCount);
}
BENCHMARK(BM_Xyz)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AscWithNames(benchmark::State& state)
{
	static const std::string file
	    = TextCloud("//X,Y,Z,R,G,B\n", ",", "", false);
	Read(state, kCloudXYZ, file, s_textCount);
}
BENCHMARK(BM_AscWithNames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pts(benchmark::State& state)
{
	static const std::string file = TextCloud(
	    (std::to_string(s_textCount) + "\n").c_str(), " ", "-1024 ", false);
	Read(state, kCloudXYZ, file, s_textCount);
}
BENCHMARK(BM_Pts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_XyzFractions(benchmark::State& state)
{
	static const std::string file = TextCloud("", " ", "", true);
	Read(state, kCloudXYZ, file, s_textCount);
}
BENCHMARK(BM_XyzFractions)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor of the text readers: the toolkit's own text point file reader
// on a file of the same points, about the same size.
void BM_TextFloor_TextPointFile(benchmark::State& state)
{
	VTPoints points(s_textCount, std::vector<float>(3 * s_textCount, 0).data(),
	    std::vector<rgb_color>(s_textCount, rgb_color{0, 0, 0, 255}).data());
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	for (const Sample& s : Samples(s_textCount)) {
		coords.insert(coords.end(), {s.x, s.y, s.z});
		colors.push_back(rgb_color{s.r, s.g, s.b, 255});
	}
	const VTPoints set(s_textCount, coords.data(), colors.data());
	char* buffer = nullptr;
	size_t size = 0;
	FILE* file = open_memstream(&buffer, &size);
	fprintf(file, "#N%u\n", s_textCount);
	for (unsigned i = 0; i < s_textCount; i++) {
		// Colours are written as fractions of 1, so 51 becomes 0.2000 and 255 becomes 1.0000.
		fprintf(file, "#P%1.4f %1.4f %1.4f %1.4f %1.4f %1.4f\n", coords[3 * i],
		    coords[3 * i + 1], coords[3 * i + 2], colors[i].red / 255.0,
		    colors[i].green / 255.0, colors[i].blue / 255.0);
	}
	// Closing the stream flushes it and brings the buffer pointer and size up to date, so it must
	// come before they are read. The buffer then belongs to this function, which frees it once the
	// text is copied.
	fclose(file);
	const std::string text(buffer, size);
	free(buffer);
	VTTextObject object;
	for (auto _ : state)
		object.Load("text/plain", text.data(), text.size());
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_TextFloor_TextPointFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writers, 1,000,000 points each into memory, beside the toolkit's own
// text point writer on the same set; goal within 1.2x of it per point.
const VTPoints& WrittenSet()
{
	static const VTPoints set = [] {
		std::vector<float> coords;
		std::vector<rgb_color> colors;
		for (const Sample& s : Samples(s_textCount)) {
			coords.insert(coords.end(), {s.x, s.y, s.z});
			colors.push_back(rgb_color{s.r, s.g, s.b, 255});
		}
		return VTPoints(s_textCount, coords.data(), colors.data());
	}();
	return set;
}

void Write(benchmark::State& state, cloud_write_format format)
{
	const VTPoints& set = WrittenSet();
	size_t bytes = 0;
	for (auto _ : state) {
		std::string data;
		// Every format takes more than a dozen bytes a point.
		if (WriteCloudData(set, format, &data) != B_OK
		    || data.size() < 12 * size_t(set.CountPoints())) {
			state.SkipWithError("not written");
			return;
		}
		bytes = data.size();
		benchmark::DoNotOptimize(data.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_WritePlyBinary(benchmark::State& state)
{
	Write(state, kWritePlyBinary);
}
BENCHMARK(BM_WritePlyBinary)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_WritePcdBinary(benchmark::State& state)
{
	Write(state, kWritePcdBinary);
}
BENCHMARK(BM_WritePcdBinary)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_WritePlyAscii(benchmark::State& state)
{
	Write(state, kWritePlyAscii);
}
BENCHMARK(BM_WritePlyAscii)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_WriteXyz(benchmark::State& state)
{
	Write(state, kWriteXyz);
}
BENCHMARK(BM_WriteXyz)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_WriteFloor_TextPointFile(benchmark::State& state)
{
	Write(state, kWriteTextPoints);
}
BENCHMARK(BM_WriteFloor_TextPointFile)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
