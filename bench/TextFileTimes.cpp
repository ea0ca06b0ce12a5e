// Times the toolkit's text point files as a user meets them, for
// bench/compare-readers:
//
//   TextFileTimes load FILE      reads the file as the main window does
//                                (the whole file, then the text object)
//   TextFileTimes save FILE OUT  reads FILE once, then saves its points
//                                to OUT, the first save of this process
//
// Prints the milliseconds of the one operation timed and the point count;
// a load also the milliseconds of its stages.
#include <VTObjectTrans.h>
#include <VTTextObject.h>
#include <WholeFile.h>

#include <File.h>
#include <VTPoints.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

double Since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double, std::milli>(
	    std::chrono::steady_clock::now() - start)
	    .count();
}

// The milliseconds of reading the file, of the object's reading, and of
// the copy it hands out.
struct Stages {
	double read = 0;
	double parse = 0;
	double copy = 0;
};

VTPoints* Load(const char* path, Stages* stages)
{
	auto start = std::chrono::steady_clock::now();
	BFile file(path, B_READ_ONLY);
	FileBytes bytes;
	unsigned long size = 0;
	if (ReadWholeFile(file, &bytes, &size) != B_OK)
		return nullptr;
	stages->read = Since(start);
	start = std::chrono::steady_clock::now();
	VTTextObject object;
	object.Load("text/plain", bytes.Data(), size);
	stages->parse = Since(start);
	start = std::chrono::steady_clock::now();
	VTPoints* points = object.Update(0);
	stages->copy = Since(start);
	return points;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 3 && std::strcmp(argv[1], "load") == 0) {
		Stages stages;
		const auto start = std::chrono::steady_clock::now();
		std::unique_ptr<VTPoints> points(Load(argv[2], &stages));
		const double ms = Since(start);
		if (points == nullptr || points->CountPoints() == 0)
			return 1;
		std::printf("%.2f %u read %.2f parse %.2f copy %.2f\n", ms,
		    points->CountPoints(), stages.read, stages.parse, stages.copy);
		return 0;
	}
	if (argc == 4 && std::strcmp(argv[1], "save") == 0) {
		Stages stages;
		std::unique_ptr<VTPoints> points(Load(argv[2], &stages));
		if (points == nullptr || points->CountPoints() == 0)
			return 1;
		const auto start = std::chrono::steady_clock::now();
		if (WriteTextPointFile(argv[3], *points) != B_OK)
			return 1;
		std::printf("%.2f %u\n", Since(start), points->CountPoints());
		return 0;
	}
	std::fprintf(stderr, "usage: TextFileTimes load FILE | save FILE OUT\n");
	return 2;
}
