// Makes a screen-saver module with a few stored objects, for the
// screen-saver objects add-on, its tests and new users:
//
//   vtlssmodule FILE              writes the module to FILE
//   vtlssmodule --small FILE      the same objects with a few points each,
//                                 a seed for the module reader's fuzzer
//   vtlssmodule --install MODULE  copies MODULE to the module's place in
//                                 the user's add-ons folder, unless a file
//                                 is there already, and says so when it
//                                 does
//
// The module holds 'ULNG' id 0 (the number of objects) and 'RAWT' id 0
// (the archive: one B_FLOAT_TYPE field of x, y, z floats per object, named
// after it, and the "colors" field with one item of colours per object, in
// the same order). Every object is computed here with the library's point
// sets and transforms.
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Resources.h>
#include <TypeConstants.h>
#include <VTMatrix.h>
#include <VTPoints.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

const float kPi = 3.14159265f;

// Builds a set from the points and colours a shape computes.
class Builder {
public:
	void Point(float x, float y, float z, float r, float g, float b)
	{
		fCoords.insert(fCoords.end(), {x, y, z});
		fColors.push_back(rgb_color{Byte(r), Byte(g), Byte(b), 255});
	}
	VTPoints Set() const
	{
		return VTPoints(unsigned(fColors.size()), fCoords.data(), fColors.data());
	}

private:
	static uint8 Byte(float value)
	{
		return uint8(std::lround(255.0f * std::fmin(1.0f, std::fmax(0.0f, value))));
	}

	std::vector<float> fCoords;
	std::vector<rgb_color> fColors;
};

// Points spread evenly over a sphere (a Fibonacci lattice), coloured by
// where they point.
VTPoints Sphere()
{
	const unsigned count = 20000;
	const float golden = kPi * (3.0f - std::sqrt(5.0f));
	Builder b;
	for (unsigned i = 0; i < count; i++) {
		const float y = 1.0f - 2.0f * (float(i) + 0.5f) / float(count);
		const float radius = std::sqrt(1.0f - y * y);
		const float angle = golden * float(i);
		const float x = radius * std::cos(angle);
		const float z = radius * std::sin(angle);
		b.Point(x, y, z, 0.5f + 0.5f * x, 0.5f + 0.5f * y, 0.5f + 0.5f * z);
	}
	return b.Set();
}

// Rings of the library's circle turned around the Y axis.
VTPoints Torus()
{
	const unsigned rings = 200;
	const unsigned perRing = 150;
	VTPoints torus;
	for (unsigned k = 0; k < rings; k++) {
		const float turn = float(k) / float(rings);
		VTPoints ring = VTPoints::Circle(perRing);
		VTMatrix place;
		place *= VTMatrix::Scale(0.3f);
		place *= VTMatrix::Translate(0.7f, 0.0f, 0.0f);
		place *= VTMatrix::RotateY(2.0f * kPi * turn);
		ring.Transform(place);
		ring.SetColor(1.0f - 0.6f * turn, 0.3f + 0.6f * turn, 0.9f);
		torus.Add(ring);
	}
	return torus;
}

// Two strands winding around each other, joined by rungs.
VTPoints DoubleHelix()
{
	const unsigned perStrand = 6000;
	const float turns = 5.0f;
	Builder b;
	for (int strand = 0; strand < 2; strand++) {
		for (unsigned i = 0; i < perStrand; i++) {
			const float t = float(i) / float(perStrand - 1);
			const float angle = 2.0f * kPi * turns * t + kPi * float(strand);
			b.Point(0.5f * std::cos(angle), 2.0f * t - 1.0f,
			    0.5f * std::sin(angle), strand == 0 ? 1.0f : 0.2f, 0.4f + 0.5f * t,
			    strand == 0 ? 0.2f : 1.0f);
		}
	}
	const unsigned rungs = 50;
	const unsigned perRung = 40;
	for (unsigned r = 0; r < rungs; r++) {
		const float t = (float(r) + 0.5f) / float(rungs);
		const float angle = 2.0f * kPi * turns * t;
		for (unsigned i = 0; i < perRung; i++) {
			const float s = 2.0f * float(i) / float(perRung - 1) - 1.0f;
			b.Point(0.5f * s * std::cos(angle), 2.0f * t - 1.0f,
			    0.5f * s * std::sin(angle), 0.9f, 0.9f, 0.9f);
		}
	}
	return b.Set();
}

// A cube of 21 by 21 by 21 points, coloured by position.
VTPoints Cube()
{
	const int side = 21;
	Builder b;
	for (int i = 0; i < side; i++) {
		for (int j = 0; j < side; j++) {
			for (int k = 0; k < side; k++) {
				const float x = float(i) / float(side - 1);
				const float y = float(j) / float(side - 1);
				const float z = float(k) / float(side - 1);
				b.Point(2 * x - 1, 2 * y - 1, 2 * z - 1, x, y, z);
			}
		}
	}
	return b.Set();
}

// A galaxy of 100,000 stars: a yellow bulge and two blue arms along
// logarithmic spirals, seen a little from above.
VTPoints SpiralGalaxy()
{
	const unsigned count = 100000;
	const unsigned bulge = 20000;
	std::mt19937 random(1999);
	std::normal_distribution<float> scatter(0.0f, 1.0f);
	std::uniform_real_distribution<float> along(0.0f, 1.0f);
	Builder b;
	for (unsigned i = 0; i < count; i++) {
		if (i < bulge) {
			const float x = 0.09f * scatter(random);
			const float y = 0.05f * scatter(random);
			const float z = 0.09f * scatter(random);
			b.Point(x, y, z, 1.0f, 0.85f, 0.5f);
			continue;
		}
		const float t = along(random);
		const float arm = float(i % 2) * kPi;
		const float radius = 0.15f + 0.85f * t;
		const float angle = arm + 2.5f * kPi * t;
		const float spread = 0.015f + 0.035f * t;
		const float x = radius * std::cos(angle) + spread * scatter(random);
		const float z = radius * std::sin(angle) + spread * scatter(random);
		const float y = 0.02f * scatter(random);
		b.Point(x, y, z, 0.5f + 0.3f * (1 - t), 0.6f + 0.2f * (1 - t), 1.0f);
	}
	VTPoints galaxy = b.Set();
	galaxy.Transform(VTMatrix::RotateX(0.9f));
	return galaxy;
}

// The first `keep` points of the set, or all of them for 0.
VTPoints Few(const VTPoints& points, unsigned keep)
{
	if (keep == 0 || keep >= points.CountPoints())
		return points;
	return VTPoints(keep, points.Coords(), points.Colors());
}

int Write(const char* file, unsigned keep)
{
	const std::vector<std::pair<const char*, VTPoints>> objects = {
	    {"Sphere", Few(Sphere(), keep)}, {"Torus", Few(Torus(), keep)},
	    {"Double helix", Few(DoubleHelix(), keep)}, {"Cube", Few(Cube(), keep)},
	    {"Spiral galaxy", Few(SpiralGalaxy(), keep)}};
	BMessage archive('VTSS');
	for (const auto& [name, points] : objects) {
		const unsigned n = points.CountPoints();
		if (archive.AddData(name, B_FLOAT_TYPE, points.Coords(),
		        ssize_t(12) * n, false)
		        != B_OK
		    || archive.AddData("colors", B_RGB_COLOR_TYPE, points.Colors(),
		           ssize_t(4) * n, false)
		           != B_OK) {
			std::fprintf(stderr, "vtlssmodule: cannot store %s\n", name);
			return 1;
		}
	}
	std::string flattened(size_t(archive.FlattenedSize()), '\0');
	const uint32 count = uint32(objects.size());
	BFile out(file, B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE);
	BResources resources;
	if (archive.Flatten(flattened.data(), ssize_t(flattened.size())) != B_OK
	    || out.InitCheck() != B_OK || resources.SetTo(&out, true) != B_OK
	    || resources.AddResource('ULNG', 0, &count, sizeof(count), nullptr)
	           != B_OK
	    || resources.AddResource('RAWT', 0, flattened.data(), flattened.size(),
	           nullptr)
	           != B_OK
	    || resources.WriteTo(&out) != B_OK) {
		std::fprintf(stderr, "vtlssmodule: cannot write %s\n", file);
		return 1;
	}
	return 0;
}

int Install(const char* module)
{
	BPath place;
	if (find_directory(B_USER_ADDONS_DIRECTORY, &place) != B_OK
	    || place.Append("Screen Savers/Vantrel") != B_OK) {
		std::fprintf(stderr, "vtlssmodule: no add-ons folder for this user\n");
		return 1;
	}
	if (BEntry(place.Path()).Exists())
		return 0;
	BPath folder;
	BFile in(module, B_READ_ONLY);
	off_t size = 0;
	if (in.InitCheck() != B_OK || in.GetSize(&size) != B_OK || size <= 0) {
		std::fprintf(stderr, "vtlssmodule: cannot read %s\n", module);
		return 1;
	}
	std::string bytes(size_t(size), '\0');
	if (place.GetParent(&folder) != B_OK
	    || create_directory(folder.Path(), 0755) != B_OK
	    || in.Read(bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
		std::fprintf(stderr, "vtlssmodule: cannot install at %s\n", place.Path());
		return 1;
	}
	// Never over a module that appears meanwhile.
	BFile out(place.Path(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	if (out.InitCheck() != B_OK
	    || out.Write(bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
		std::fprintf(stderr, "vtlssmodule: cannot install at %s\n", place.Path());
		return 1;
	}
	std::printf("Installed the sample screen-saver module at %s.\n", place.Path());
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 2 && argv[1][0] != '-')
		return Write(argv[1], 0);
	if (argc == 3 && std::strcmp(argv[1], "--small") == 0)
		return Write(argv[2], 3);
	if (argc == 3 && std::strcmp(argv[1], "--install") == 0)
		return Install(argv[2]);
	std::fprintf(stderr,
	    "usage: vtlssmodule FILE\n       vtlssmodule --small FILE\n"
	    "       vtlssmodule --install MODULE\n");
	return 2;
}
