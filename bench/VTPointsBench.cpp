// Speed of the two per-point passes that run while the user watches: the
// morph on every slider move, and the copy, transform and projection that
// the drawing thread makes of the shown set every frame.
//
// Each benchmark has a floor beside it: a pass that reads and writes the
// same bytes in the same pattern without the arithmetic. The ratio of the
// two says how far the loop is from the memory traffic it cannot avoid.
#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTVector.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

const unsigned int s_largeCount = 1000000;
const unsigned int s_smallCount = 700000;
const float s_morphFactor = 0.37f;
// A factor whose weights are not whole multiples of 2^-24, for which the
// morph blends the colours in double precision itself.
const float s_unevenFactor = 0.1f;

VTPoints RandomSet(unsigned int count)
{
	return VTPoints(VTVector::Random(-1, 1, count),
	    VTVector::Random(-1, 1, count), VTVector::Random(-1, 1, count),
	    VTVector::Random(0, 1, count), VTVector::Random(0, 1, count),
	    VTVector::Random(0, 1, count));
}

// The two sets, built once in a fixed order and shared by every benchmark.
struct Sets {
	VTPoints large = RandomSet(s_largeCount);
	VTPoints small = RandomSet(s_smallCount);
};

Sets& TheSets()
{
	static Sets sets;
	return sets;
}

VTPoints& LargeSet()
{
	return TheSets().large;
}

VTPoints& SmallSet()
{
	return TheSets().small;
}

void ReportPerPoint(benchmark::State& state, unsigned int points)
{
	state.SetItemsProcessed(int64_t(state.iterations()) * points);
	state.counters["ns_per_point"]
	    = benchmark::Counter(double(state.iterations()) * points * 1e-9,
	        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Morphing(benchmark::State& state, float t)
{
	for (auto _ : state) {
		VTPoints morph = VTPoints::Morphing(LargeSet(), SmallSet(), t);
		benchmark::DoNotOptimize(morph.Coords());
		benchmark::DoNotOptimize(morph.Colors());
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state, s_largeCount);
}
BENCHMARK_CAPTURE(BM_Morphing, common, s_morphFactor)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Morphing, uneven, s_unevenFactor)
    ->Unit(benchmark::kMillisecond);

// Output point i from point i of the large set and point `s` of the small
// one, as plain bits: a mask that is always 0 keeps the compiler from
// turning the pass into a copy of one input.
inline void FloorPoint(uint32_t* out, uint32_t* outColor, const uint32_t* large,
    const uint32_t* largeColor, const uint32_t* small,
    const uint32_t* smallColor, size_t i, size_t s, uint32_t mask)
{
	out[3 * i] = large[3 * i] | (small[3 * s] & mask);
	out[3 * i + 1] = large[3 * i + 1] | (small[3 * s + 1] & mask);
	out[3 * i + 2] = large[3 * i + 2] | (small[3 * s + 2] & mask);
	outColor[i] = largeColor[i] | (smallColor[s] & mask);
}

// The morph's floor: allocate the output as the morph does, then read the
// large set at i and the small one at its bouncing index, and write point
// i, walking the bounce with counters.
void BM_MorphingFloor(benchmark::State& state)
{
	const VTPoints& a = LargeSet();
	const VTPoints& b = SmallSet();
	const uint32_t* large = reinterpret_cast<const uint32_t*>(a.Coords());
	const uint32_t* largeColor = reinterpret_cast<const uint32_t*>(a.Colors());
	const uint32_t* small = reinterpret_cast<const uint32_t*>(b.Coords());
	const uint32_t* smallColor = reinterpret_cast<const uint32_t*>(b.Colors());
	const size_t n = a.CountPoints();
	const size_t m = b.CountPoints();
	uint32_t mask = 0;
	benchmark::DoNotOptimize(mask);
	for (auto _ : state) {
		std::unique_ptr<uint32_t[]> out(new uint32_t[3 * n]);
		std::unique_ptr<uint32_t[]> outColor(new uint32_t[n]);
		size_t i = 0;
		while (i < n) {
			size_t run = std::min(m, n - i);
			for (size_t s = 0; s < run; s++, i++) {
				FloorPoint(out.get(), outColor.get(), large, largeColor, small,
				    smallColor, i, s, mask);
			}
			run = std::min(m, n - i);
			for (size_t s = 0; s < run; s++, i++) {
				FloorPoint(out.get(), outColor.get(), large, largeColor, small,
				    smallColor, i, m - 1 - s, mask);
			}
		}
		benchmark::DoNotOptimize(out.get());
		benchmark::DoNotOptimize(outColor.get());
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state, s_largeCount);
}
BENCHMARK(BM_MorphingFloor)->Unit(benchmark::kMillisecond);

// The matrix of one frame, built as the drawing thread builds it.
VTMatrix FrameMatrix()
{
	VTMatrix m;
	m *= VTMatrix::RotateY(0.6f);
	m *= VTMatrix::RotateX(0.5f);
	m *= VTMatrix::Scale(0.75f * 100);
	return m;
}

void BM_CopyTransformProject(benchmark::State& state)
{
	const VTPoints& shown = LargeSet();
	const VTMatrix m = FrameMatrix();
	std::unique_ptr<BPoint[]> positions(new BPoint[shown.CountPoints()]);
	for (auto _ : state) {
		VTPoints transformed(shown);
		transformed.Transform(m);
		transformed.Project(-1000.0f, positions.get());
		benchmark::DoNotOptimize(positions.get());
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state, s_largeCount);
}
BENCHMARK(BM_CopyTransformProject)->Unit(benchmark::kMillisecond);

// The same three steps without the arithmetic: a copy of both arrays into
// fresh ones, a read and write of every coordinate in place, and a read of
// every point's coordinates with a write of two floats.
void BM_CopyTransformProjectFloor(benchmark::State& state)
{
	const VTPoints& shown = LargeSet();
	const size_t n = shown.CountPoints();
	std::unique_ptr<uint32_t[]> positions(new uint32_t[2 * n]);
	uint32_t mask = 0;
	benchmark::DoNotOptimize(mask);
	for (auto _ : state) {
		std::unique_ptr<uint32_t[]> coords(new uint32_t[3 * n]);
		std::unique_ptr<rgb_color[]> colors(new rgb_color[n]);
		std::memcpy(coords.get(), shown.Coords(), 12 * n);
		std::memcpy(colors.get(), shown.Colors(), 4 * n);
		benchmark::ClobberMemory();

		uint32_t* p = coords.get();
		for (size_t k = 0; k < 3 * n; k++)
			p[k] = p[k] | mask;
		benchmark::ClobberMemory();

		uint32_t* out = positions.get();
		for (size_t i = 0; i < n; i++) {
			out[2 * i] = p[3 * i] | (p[3 * i + 2] & mask);
			out[2 * i + 1] = p[3 * i + 1];
		}
		benchmark::DoNotOptimize(out);
		benchmark::ClobberMemory();
	}
	ReportPerPoint(state, s_largeCount);
}
BENCHMARK(BM_CopyTransformProjectFloor)->Unit(benchmark::kMillisecond);

} // namespace
