// Speed of VTImageObject::Update on a 4000 x 3000 picture, the size of a
// typical camera photograph.
//
// At "same as image" (3999 x 2999 points, about twelve million) the update
// must stay under one second. Its work splits into the platform's scaling
// of the picture onto the grid, which is measured on its own as the floor,
// and the object's one pass that turns the grid into points. The default
// 32-point grid and a height picture are measured beside it.
//
// "New Image" with the photograph as a JPEG file, as the settings panel
// handles the chosen file (reading, decoding, the thumbnail and the
// counts), must stay within 1.3 times the decoding alone.
#include <VTImageObject.h>

#include "Photograph.h"

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <DataIO.h>
#include <Entry.h>
#include <Message.h>
#include <TranslationUtils.h>
#include <VTIO_ConfigView.h>
#include <VTPoints.h>
#include <View.h>

#include <benchmark/benchmark.h>

#include <QImage>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

namespace {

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

// The photograph as a JPEG file of the usual quality, written once.
const std::filesystem::path& PhotographFile()
{
	static const std::filesystem::path path = [] {
		std::unique_ptr<BBitmap> picture(Photograph(1));
		const QImage image(static_cast<const uchar*>(picture->Bits()), s_width,
		    s_height, picture->BytesPerRow(), QImage::Format_RGB32);
		const std::filesystem::path file
		    = std::filesystem::temp_directory_path() / "vtl-bench-photograph.jpg";
		image.save(QString::fromStdString(file.string()), "JPEG", 90);
		return file;
	}();
	return path;
}

void BM_NewImage(benchmark::State& state)
{
	VTImageObject object;
	std::unique_ptr<BView> panel(object.CreateView());
	entry_ref ref;
	BEntry(PhotographFile().c_str()).GetRef(&ref);
	BMessage chosen(kMsgImageChosen);
	chosen.AddRef("refs", &ref);
	for (auto _ : state)
		panel->MessageReceived(&chosen);
	if (object.image == nullptr)
		state.SkipWithError("the photograph did not load");
}
BENCHMARK(BM_NewImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: decoding the same bytes, already in memory.
void BM_NewImageFloor_Decode(benchmark::State& state)
{
	std::ifstream in(PhotographFile(), std::ios::binary);
	const std::string bytes(std::istreambuf_iterator<char>(in), {});
	for (auto _ : state) {
		BMemoryIO stream(bytes.data(), bytes.size());
		std::unique_ptr<BBitmap> picture(BTranslationUtils::GetBitmap(&stream));
		benchmark::DoNotOptimize(picture.get());
	}
}
BENCHMARK(BM_NewImageFloor_Decode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
