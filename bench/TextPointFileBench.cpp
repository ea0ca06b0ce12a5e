// Speed of the text point file: loading a file of a million points from
// memory, and saving one, each beside a baseline in the same run on the
// same bytes. The baselines are the plain way to do the same work: a reader
// that hands every point line to sscanf, and a writer that prints every
// number with fprintf. The goals are a load at least 8 times and a save at
// least 4.5 times as fast as its baseline; the set-up checks that the
// writer's bytes are those of the fprintf writer before anything is timed.
#include <VTTextObject.h>

#include <Alert.h>
#include <VTPoints.h>
#include <VTVector.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const unsigned int s_pointCount = 1000000;

// Coordinates of the size the morphs produce, and colours of every kind.
VTPoints RandomSet(unsigned int count)
{
	return VTPoints(VTVector::Random(-300, 300, count),
	    VTVector::Random(-300, 300, count), VTVector::Random(-300, 300, count),
	    VTVector::Random(0, 1, count), VTVector::Random(0, 1, count),
	    VTVector::Random(0, 1, count));
}

// The baseline writer: one fprintf per line, into a stream in memory.
std::string FprintfText(const VTPoints& points)
{
	char* buffer = nullptr;
	size_t size = 0;
	FILE* file = open_memstream(&buffer, &size);
	if (file == nullptr)
		return std::string();
	fprintf(file, "#N%u\n", points.CountPoints());
	const float* xyz = points.Coords();
	const rgb_color* colors = points.Colors();
	for (unsigned int i = 0; i < points.CountPoints(); i++, xyz += 3) {
		fprintf(file, "#P%1.4f %1.4f %1.4f %1.4f %1.4f %1.4f\n", xyz[0], xyz[1],
		    xyz[2], float(colors[i].red / 255.0),
		    float(colors[i].green / 255.0), float(colors[i].blue / 255.0));
	}
	fclose(file);
	std::string text(buffer, size);
	free(buffer);
	return text;
}

// The baseline reader: the same lines, each copied out and parsed with
// sscanf, into arrays from which the set is built.
unsigned int SscanfLoad(const std::string& text)
{
	const char* p = text.data();
	const char* const end = p + text.size();
	std::string line;
	unsigned int count = 0;
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	unsigned int read = 0;
	while (p < end) {
		while (p < end && (*p == '\r' || *p == '\n'))
			p++;
		const char* start = p;
		while (p < end && *p != '\r' && *p != '\n')
			p++;
		line.assign(start, p);
		if (line.size() < 2 || line[0] != '#')
			continue;
		if (count == 0 && line[1] == 'N') {
			int parsed = 0;
			sscanf(line.c_str() + 2, " %d", &parsed);
			count = unsigned(parsed);
			coords.resize(3 * size_t(count));
			colors.resize(count);
		} else if (line[1] == 'P' && read < count) {
			float v[6];
			if (sscanf(line.c_str() + 2, " %f %f %f %f %f %f", &v[0], &v[1],
			        &v[2], &v[3], &v[4], &v[5])
			    < 6)
				return 0;
			coords[3 * read] = v[0];
			coords[3 * read + 1] = v[1];
			coords[3 * read + 2] = v[2];
			colors[read] = make_color(uint8(int64_t(v[3] * 255.0L)),
			    uint8(int64_t(v[4] * 255.0L)), uint8(int64_t(v[5] * 255.0L)));
			read++;
		}
	}
	return VTPoints(read, coords.data(), colors.data()).CountPoints();
}

struct Fixture {
	VTPoints points = RandomSet(s_pointCount);
	std::string text;
	bool identical = false;

	Fixture()
	{
		WriteTextPointData(points, &text);
		identical = text == FprintfText(points);
	}
};

Fixture& TheFixture()
{
	static Fixture fixture;
	return fixture;
}

void ReportPerPoint(benchmark::State& state)
{
	state.SetItemsProcessed(int64_t(state.iterations()) * s_pointCount);
	state.SetBytesProcessed(
	    int64_t(state.iterations()) * int64_t(TheFixture().text.size()));
}

bool CheckFixture(benchmark::State& state)
{
	if (!TheFixture().identical) {
		state.SkipWithError("the writer's bytes differ from fprintf's");
		return false;
	}
	return true;
}

void BM_LoadText(benchmark::State& state)
{
	if (!CheckFixture(state))
		return;
	const std::string& text = TheFixture().text;
	int alerts = 0;
	BPrivate::AlertHandler previous
	    = BPrivate::SetAlertHandler([&](const BAlert&) {
		      alerts++;
		      return int32(0);
	      });
	for (auto _ : state) {
		VTTextObject object;
		object.Load("text/plain", text.data(), text.size());
		std::unique_ptr<VTPoints> points(object.Update(0));
		benchmark::DoNotOptimize(points->Coords());
	}
	BPrivate::SetAlertHandler(std::move(previous));
	if (alerts != 0)
		state.SkipWithError("the load raised an alert");
	ReportPerPoint(state);
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTextSscanfBaseline(benchmark::State& state)
{
	if (!CheckFixture(state))
		return;
	const std::string& text = TheFixture().text;
	for (auto _ : state)
		benchmark::DoNotOptimize(SscanfLoad(text));
	ReportPerPoint(state);
}
BENCHMARK(BM_LoadTextSscanfBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SaveText(benchmark::State& state)
{
	if (!CheckFixture(state))
		return;
	const VTPoints& points = TheFixture().points;
	for (auto _ : state) {
		std::string text;
		WriteTextPointData(points, &text);
		benchmark::DoNotOptimize(text.data());
	}
	ReportPerPoint(state);
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same points saved as a file, as "Save result" does: replacing the
// file of the iteration before, synced to the disk.
void BM_SaveTextFile(benchmark::State& state)
{
	if (!CheckFixture(state))
		return;
	const VTPoints& points = TheFixture().points;
	const std::string path = std::string(P_tmpdir) + "/vtl-bench-save.txt";
	for (auto _ : state) {
		if (WriteTextPointFile(path.c_str(), points) != B_OK) {
			state.SkipWithError("the file could not be written");
			break;
		}
	}
	std::remove(path.c_str());
	ReportPerPoint(state);
}
BENCHMARK(BM_SaveTextFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveTextFprintfBaseline(benchmark::State& state)
{
	if (!CheckFixture(state))
		return;
	const VTPoints& points = TheFixture().points;
	for (auto _ : state) {
		std::string text = FprintfText(points);
		benchmark::DoNotOptimize(text.data());
	}
	ReportPerPoint(state);
}
BENCHMARK(BM_SaveTextFprintfBaseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
