// Speed of the main window's own work, each beside the part it cannot
// avoid, in the same run:
//   - a slider move with objects of 1,000,000 and 700,000 points: the set
//     the main window builds for the 3D window (the morph and the new set
//     handed over), against VTPoints::Morphing alone; goal within 1.2x;
//   - a text file of 1,000,000 points chosen for slot 1, from the 'MlFi'
//     message to the set for the 3D window (reading the file, parsing it,
//     the object's set and the shown set), against the text reader alone
//     on the same bytes; goal within 1.5x;
//   - a move of the image panel's amplitude slider, for a photograph with
//     a height picture beside a set of 100,000 points: the recomputation
//     it asks for (the image object's set, the other object's, and the
//     morph for the 3D window); goal well under a frame (16 ms) at the
//     default grid. The same at "same as image" says how long the hand
//     waits there, between the moves that are coalesced.
// The window runs without a display, as a model: the work is the same.
#include "Mainwin.h"
#include "Photograph.h"
#include "VTImageObject.h"
#include "VTTextObject.h"

#include <Autolock.h>
#include <Entry.h>
#include <Message.h>
#include <Slider.h>
#include <VTObject.h>
#include <VTPoints.h>
#include <VTVector.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The window's private steps, for timing them as they are.
struct MainWinTester {
	static VTPoints* SetToShow(MainWin* w) { return w->_SetToShow(); }
	static void Load(MainWin* w, entry_ref& ref)
	{
		w->LoadFile(1, ref);
		delete w->_SetToShow();
	}
	static BSlider* Slider(MainWin* w) { return w->fSlider; }
	static void Recompute(MainWin* w)
	{
		w->CalcObjects();
		delete w->_SetToShow();
	}
};

namespace {

VTPoints RandomSet(unsigned int count)
{
	return VTPoints(VTVector::Random(-300, 300, count),
	    VTVector::Random(-300, 300, count), VTVector::Random(-300, 300, count),
	    VTVector::Random(0, 1, count), VTVector::Random(0, 1, count),
	    VTVector::Random(0, 1, count));
}

class FixedObject : public VTObject {
public:
	explicit FixedObject(unsigned int count) : fPoints(RandomSet(count)) {}
	VTPoints* Update(float) override { return new VTPoints(fPoints); }

private:
	VTPoints fPoints;
};

MainWin* Window()
{
	static MainWin* window = [] {
		unsetenv("DISPLAY");
		unsetenv("WAYLAND_DISPLAY");
		unsetenv("QT_QPA_PLATFORM");
		return new MainWin(BRect(100, 100, 300, 300));
	}();
	return window;
}

void BM_SliderMove(benchmark::State& state)
{
	MainWin* window = Window();
	BAutolock lock(window);
	window->InstallObject(1, new FixedObject(1000000));
	window->InstallObject(2, new FixedObject(700000));
	MainWinTester::Slider(window)->SetValue(500);
	for (auto _ : state)
		delete MainWinTester::SetToShow(window);
}
BENCHMARK(BM_SliderMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SliderMoveFloor_Morphing(benchmark::State& state)
{
	VTPoints a = RandomSet(1000000);
	VTPoints b = RandomSet(700000);
	for (auto _ : state) {
		VTPoints morph = VTPoints::Morphing(a, b, 0.5f);
		benchmark::DoNotOptimize(morph.Coords());
	}
}
BENCHMARK(BM_SliderMoveFloor_Morphing)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One amplitude move: the panel sets the amplitude, and the window does
// what the object's notification asks for.
void AmplitudeMoves(benchmark::State& state, bool sameAsImage)
{
	MainWin* window = Window();
	BAutolock lock(window);
	VTImageObject* object = new VTImageObject;
	object->image = Photograph(1);
	object->heightImage = Photograph(2);
	if (sameAsImage) {
		object->xPointsMode = 1;
		object->yPointsMode = 2;
	}
	window->InstallObject(1, object);
	window->InstallObject(2, new FixedObject(100000));
	MainWinTester::Slider(window)->SetValue(500);
	int move = 0;
	for (auto _ : state) {
		object->heightAmplitude = float(move++ % 1000) / 1000;
		MainWinTester::Recompute(window);
	}
}

void BM_AmplitudeMove(benchmark::State& state)
{
	AmplitudeMoves(state, false);
}
BENCHMARK(BM_AmplitudeMove)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AmplitudeMoveSameAsImage(benchmark::State& state)
{
	AmplitudeMoves(state, true);
}
BENCHMARK(BM_AmplitudeMoveSameAsImage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

const std::filesystem::path& PointFile()
{
	static const std::filesystem::path path = [] {
		std::filesystem::path file
		    = std::filesystem::temp_directory_path() / "vtl-bench-points.txt";
		WriteTextPointFile(file.c_str(), RandomSet(1000000));
		return file;
	}();
	return path;
}

void BM_LoadTextFile(benchmark::State& state)
{
	MainWin* window = Window();
	entry_ref ref;
	BEntry(PointFile().c_str()).GetRef(&ref);
	BAutolock lock(window);
	for (auto _ : state)
		MainWinTester::Load(window, ref);
}
BENCHMARK(BM_LoadTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTextFileFloor_Reader(benchmark::State& state)
{
	std::ifstream in(PointFile(), std::ios::binary);
	const std::string bytes(std::istreambuf_iterator<char>(in), {});
	VTTextObject object;
	for (auto _ : state)
		object.Load("text/plain", bytes.data(), bytes.size());
}
BENCHMARK(BM_LoadTextFileFloor_Reader)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
