// Speed of the 32-bit rasterizer on a frame of a million points in a
// 1024 x 768 buffer, the largest picture the 3D window usually shows.
//
// Its floor is a plain splat of the same pixels: for each point, truncate
// its position, test it against the clipping rectangle, note in a flag
// byte whether it was drawn, and read, change and write back the nine
// pixels of its dot with the point's colour, with no shading or channel
// arithmetic. The clip test and the flags are work that every rasterizer
// must do, so the floor does them too. Two forms of each are measured:
//   - a first frame, with nothing of a previous frame to erase;
//   - a steady frame, which first erases the dots of a previous frame of
//     as many other points; its floor writes zero into the nine pixels of
//     each dot whose flag is set before splatting.
#include <Draw3D.h>
#include <FramePool.h>

#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTVector.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

const unsigned int s_count = 1000000;
const int32 s_width = 1024;
const int32 s_height = 768;

// Points spread evenly through the unit ball, the size of the objects
// that the 3D window shows, with random colours.
VTPoints RandomBall(std::mt19937& random)
{
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	coords.reserve(3 * s_count);
	colors.reserve(s_count);
	while (colors.size() < s_count) {
		const float x = unit(random), y = unit(random), z = unit(random);
		if (x * x + y * y + z * z > 1.0f)
			continue;
		coords.insert(coords.end(), {x, y, z});
		const uint32 c = uint32(random());
		colors.push_back(make_color(uint8(c), uint8(c >> 8), uint8(c >> 16)));
	}
	return VTPoints(s_count, coords.data(), colors.data());
}

// A frame prepared as the drawing thread prepares it: the cloud turned,
// scaled to 0.75 radius and projected.
struct Projected {
	VTPoints transformed;
	std::vector<BPoint> positions;

	Projected(std::mt19937& random, float angle, int32 radius)
	    : transformed(RandomBall(random)), positions(s_count)
	{
		VTMatrix m;
		m *= VTMatrix::RotateY(angle);
		m *= VTMatrix::RotateX(0.5f * angle);
		m *= VTMatrix::Scale(0.75f * float(radius));
		transformed.Transform(m);
		transformed.Project(-1000.0f, positions.data());
	}
};

// The buffer, its clipping rectangle and two frames of different points,
// built once and shared by every benchmark.
struct Scene {
	std::vector<uint32> pixels
	    = std::vector<uint32>(size_t(s_width) * s_height);
	clipping_rect clip = {0, 0, s_width - 1, s_height - 1};
	int32 radius = int32(0.45f * float(s_height));
	std::mt19937 random{20240601};
	Projected first = Projected(random, 0.3f, radius);
	Projected second = Projected(random, 1.1f, radius);
};

Scene& TheScene()
{
	static Scene scene;
	return scene;
}

void ReportPerPoint(benchmark::State& state)
{
	state.SetItemsProcessed(int64_t(state.iterations()) * s_count);
	state.counters["ns_per_point"]
	    = benchmark::Counter(double(state.iterations()) * s_count * 1e-9,
	        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void SetUpRecord(Draw3D& record, Scene& scene)
{
	record.radius = scene.radius;
	record.clipList = &scene.clip;
	record.clipCount = 1;
	record.bits = scene.pixels.data();
	record.bytesPerRow = s_width * 4;
	record.pixelFormat = B_RGB32;
	record.centerX = s_width / 2;
	record.centerY = s_height / 2;
}

void Next(Draw3D& record, Projected& frame)
{
	record.nextPositions = frame.positions.data();
	record.nextCount = s_count;
	record.transformed = &frame.transformed;
	record.shading = 0.75f;
}

void BM_Draw329FirstFrame(benchmark::State& state)
{
	Scene& scene = TheScene();
	Draw3D record;
	SetUpRecord(record, scene);
	for (auto _ : state) {
		Next(record, scene.first);
		record.DoDrawVantrel329();
		benchmark::ClobberMemory();
	}
	delete[] record.drawnFlags;
	ReportPerPoint(state);
}
BENCHMARK(BM_Draw329FirstFrame)->Unit(benchmark::kMillisecond);

// Frames alternate between the two sets, so each erases the other's dots.
void BM_Draw329SteadyFrame(benchmark::State& state)
{
	Scene& scene = TheScene();
	Draw3D record;
	SetUpRecord(record, scene);
	Next(record, scene.second);
	record.DoDrawVantrel329();
	Projected* frames[2] = {&scene.first, &scene.second};
	int drawn = 1;
	for (auto _ : state) {
		record.drawnPositions = frames[drawn]->positions.data();
		record.drawnCount = s_count;
		drawn ^= 1;
		Next(record, *frames[drawn]);
		record.DoDrawVantrel329();
		benchmark::ClobberMemory();
	}
	delete[] record.drawnFlags;
	ReportPerPoint(state);
}
BENCHMARK(BM_Draw329SteadyFrame)->Unit(benchmark::kMillisecond);

// The steady frame on the 3D window's threads: 1 (none lent), 2, 4, 8 and
// 15 parts, each drawing into a picture of its own, combined at the end.
void BM_Draw329SteadyFrameOnWorkers(benchmark::State& state)
{
	Scene& scene = TheScene();
	std::unique_ptr<FramePool> pool;
	if (state.range(0) > 1)
		pool.reset(new FramePool(size_t(state.range(0))));
	Draw3D record;
	SetUpRecord(record, scene);
	record.workers = pool.get();
	Next(record, scene.second);
	record.DoDrawVantrel329();
	Projected* frames[2] = {&scene.first, &scene.second};
	int drawn = 1;
	for (auto _ : state) {
		record.drawnPositions = frames[drawn]->positions.data();
		record.drawnCount = s_count;
		drawn ^= 1;
		Next(record, *frames[drawn]);
		record.DoDrawVantrel329();
		benchmark::ClobberMemory();
	}
	delete[] record.drawnFlags;
	ReportPerPoint(state);
}
BENCHMARK(BM_Draw329SteadyFrameOnWorkers)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The nine pixels of the dot at a position, in the rasterizer's
// addressing, for a position known to lie inside the buffer.
inline uint32* DotCentre(uint32* pixels, BPoint p)
{
	const int32 px = s_width / 2 + int32(p.x);
	const int32 py = s_height / 2 - int32(p.y);
	return pixels + int64_t(py) * s_width + px;
}

// The rasterizer's clip test against the picture's rectangle, strict on
// every side.
inline bool Inside(BPoint p)
{
	const int32 px = s_width / 2 + int32(p.x);
	const int32 py = s_height / 2 - int32(p.y);
	return px > 0 && px < s_width - 1 && py > 0 && py < s_height - 1;
}

void Splat(uint32* pixels, const Projected& frame, uint8* flags)
{
	const uint32* colors
	    = reinterpret_cast<const uint32*>(frame.transformed.Colors());
	for (size_t i = 0; i < s_count; i++) {
		const BPoint p = frame.positions[i];
		flags[i] = Inside(p) ? 1 : 0;
		if (flags[i] == 0)
			continue;
		uint32* c = DotCentre(pixels, p);
		const uint32 v = colors[i];
		for (int64_t dy = -s_width; dy <= s_width; dy += s_width) {
			c[dy - 1] |= v;
			c[dy] |= v;
			c[dy + 1] |= v;
		}
	}
}

void Erase(uint32* pixels, const Projected& frame, const uint8* flags)
{
	for (size_t i = 0; i < s_count; i++) {
		if (flags[i] != 1)
			continue;
		uint32* c = DotCentre(pixels, frame.positions[i]);
		for (int64_t dy = -s_width; dy <= s_width; dy += s_width) {
			c[dy - 1] = 0;
			c[dy] = 0;
			c[dy + 1] = 0;
		}
	}
}

bool AllInside(const Projected& frame)
{
	for (const BPoint& p : frame.positions) {
		if (!Inside(p))
			return false;
	}
	return true;
}

// The floors check that every dot lies inside, so that the rasterizer's
// frames draw all of them too and both sides do the same pixel work.
void BM_SplatFloor(benchmark::State& state)
{
	Scene& scene = TheScene();
	if (!AllInside(scene.first)) {
		state.SkipWithError("a position lies outside the buffer");
		return;
	}
	std::vector<uint8> flags(s_count);
	for (auto _ : state) {
		Splat(scene.pixels.data(), scene.first, flags.data());
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state);
}
BENCHMARK(BM_SplatFloor)->Unit(benchmark::kMillisecond);

void BM_EraseSplatFloor(benchmark::State& state)
{
	Scene& scene = TheScene();
	if (!AllInside(scene.first) || !AllInside(scene.second)) {
		state.SkipWithError("a position lies outside the buffer");
		return;
	}
	const Projected* frames[2] = {&scene.first, &scene.second};
	std::vector<uint8> flags[2] = {std::vector<uint8>(s_count),
	    std::vector<uint8>(s_count)};
	int drawn = 1;
	Splat(scene.pixels.data(), *frames[drawn], flags[drawn].data());
	for (auto _ : state) {
		Erase(scene.pixels.data(), *frames[drawn], flags[drawn].data());
		drawn ^= 1;
		Splat(scene.pixels.data(), *frames[drawn], flags[drawn].data());
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state);
}
BENCHMARK(BM_EraseSplatFloor)->Unit(benchmark::kMillisecond);

} // namespace
