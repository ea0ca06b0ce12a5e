// Speed of VTImageObject::Update on a 4000 x 3000 picture, the size of a
// typical camera photograph.
//
// At "same as image" (3999 x 2999 points, about twelve million) the update
// must stay under one second. Its work splits into the platform's scaling
// of the picture onto the grid, which is measured on its own as the floor,
// and the object's one pass that turns the grid into points. The default
// 32-point grid and a height picture are measured beside it.
#include <VTImageObject.h>

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <VTPoints.h>
#include <View.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

namespace {

const int s_width = 4000;
const int s_height = 3000;

// A picture of smooth colour ramps with noise, so that neither the scaler
// nor the colour conversion sees a uniform field.
BBitmap* Photograph(unsigned seed)
{
	BBitmap* picture
	    = new BBitmap(BRect(0, 0, s_width - 1, s_height - 1), B_RGB32);
	std::mt19937 random(seed);
	uint8* bits = static_cast<uint8*>(picture->Bits());
	for (int r = 0; r < s_height; r++) {
		uint8* pixel = bits + size_t(r) * size_t(picture->BytesPerRow());
		for (int c = 0; c < s_width; c++, pixel += 4) {
			const uint32_t noise = random();
			pixel[0] = uint8(c * 255 / s_width + (noise & 15));
			pixel[1] = uint8(r * 255 / s_height + ((noise >> 4) & 15));
			pixel[2] = uint8((c + r) / 28 + ((noise >> 8) & 15));
			pixel[3] = 255;
		}
	}
	return picture;
}

void RunUpdate(benchmark::State& state, VTImageObject& object)
{
	for (auto _ : state) {
		std::unique_ptr<VTPoints> points(object.Update(0));
		benchmark::DoNotOptimize(points->Coords());
		state.counters["points"] = points->CountPoints();
	}
}

void BM_UpdateSameAsImage(benchmark::State& state)
{
	VTImageObject object;
	object.image = Photograph(1);
	object.xPointsMode = 1;
	object.yPointsMode = 2;
	RunUpdate(state, object);
}
BENCHMARK(BM_UpdateSameAsImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateSameAsImageWithHeight(benchmark::State& state)
{
	VTImageObject object;
	object.image = Photograph(1);
	object.heightImage = Photograph(2);
	object.xPointsMode = 1;
	object.yPointsMode = 2;
	RunUpdate(state, object);
}
BENCHMARK(BM_UpdateSameAsImageWithHeight)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_UpdateDefaultGrid(benchmark::State& state)
{
	VTImageObject object;
	object.image = Photograph(1);
	RunUpdate(state, object);
}
BENCHMARK(BM_UpdateDefaultGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: only the platform's scaling onto the 3999 x 2999 grid.
void BM_ScaleOntoGrid(benchmark::State& state)
{
	std::unique_ptr<BBitmap> picture(Photograph(1));
	const BRect frame(0, 0, s_width - 2, s_height - 2);
	for (auto _ : state) {
		BBitmap grid(frame, B_RGB32, true);
		BView* view = new BView(frame, nullptr, 0, 0);
		grid.AddChild(view);
		view->LockLooper();
		view->DrawBitmap(picture.get(), frame);
		grid.RemoveChild(view);
		grid.Unlock();
		delete view;
		benchmark::DoNotOptimize(grid.Bits());
	}
}
BENCHMARK(BM_ScaleOntoGrid)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
