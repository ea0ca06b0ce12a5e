// Writes the sample objects that come with the toolkit into a folder:
//
//   vtlsamples FOLDER
//
//   torus.txt      60,000 points: rings of the library's circle, turned
//                  around the Y axis, coloured along the way
//   helix.txt      40,000 points on a helix of twenty turns
//   sunset.ppm     a 320 by 200 picture: a sky that darkens, a sun, a sea
//   tiles.ppm      a 256 by 256 picture of coloured tiles
//   dome.ppm       a 256 by 256 height picture: a dome, bright at the top
//
// Everything is computed here, with the library's shapes and transforms
// where it has them; the pictures are in the PPM format, which the toolkit
// always reads.
#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTTextObject.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const float kPi = 3.14159265f;

VTPoints Torus()
{
	const unsigned int rings = 400;
	const unsigned int perRing = 150;
	VTPoints torus;
	for (unsigned int k = 0; k < rings; k++) {
		const float turn = float(k) / float(rings);
		VTPoints ring = VTPoints::Circle(perRing);
		VTMatrix place;
		place *= VTMatrix::Scale(0.35f);
		place *= VTMatrix::Translate(1.0f, 0.0f, 0.0f);
		place *= VTMatrix::RotateY(2.0f * kPi * turn);
		ring.Transform(place);
		ring.SetColor(0.5f + 0.5f * std::cos(2 * kPi * turn),
		    0.5f + 0.5f * std::cos(2 * kPi * (turn - 0.33f)),
		    0.5f + 0.5f * std::cos(2 * kPi * (turn - 0.67f)));
		torus.Add(ring);
	}
	return torus;
}

VTPoints Helix()
{
	const unsigned int count = 40000;
	const float turns = 20.0f;
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	coords.reserve(3 * count);
	for (unsigned int i = 0; i < count; i++) {
		const float t = float(i) / float(count - 1);
		const float angle = 2.0f * kPi * turns * t;
		coords.insert(coords.end(),
		    {0.6f * std::cos(angle), 2.0f * t - 1.0f, 0.6f * std::sin(angle)});
		colors.push_back(make_color(uint8(255 * t), uint8(80 + 120 * (1 - t)),
		    uint8(255 * (1 - t))));
	}
	return VTPoints(count, coords.data(), colors.data());
}

struct Pixel {
	unsigned char r, g, b;
};

bool WritePicture(const std::string& path, int width, int height,
    const std::function<Pixel(int x, int y)>& pixel)
{
	std::ofstream out(path, std::ios::binary);
	out << "P6\n" << width << " " << height << "\n255\n";
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			const Pixel p = pixel(x, y);
			out.put(char(p.r)).put(char(p.g)).put(char(p.b));
		}
	}
	return bool(out);
}

unsigned char Byte(float value)
{
	return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value);
}

Pixel Sunset(int x, int y)
{
	const float horizon = 120.0f;
	if (y > horizon) {
		const float depth = (y - horizon) / 80.0f;
		const float glint = std::fabs(x - 220.0f) < 18.0f * (1 - depth) ? 90 : 0;
		return {Byte(40 + glint), Byte(60 + 40 * depth + glint),
		    Byte(120 + 60 * depth)};
	}
	const float sky = y / horizon;
	const float sun = std::hypot(x - 220.0f, y - 95.0f);
	if (sun < 22.0f)
		return {255, Byte(230 - sun * 3), 120};
	return {Byte(90 + 160 * sky), Byte(60 + 70 * sky), Byte(150 - 90 * sky)};
}

Pixel Tiles(int x, int y)
{
	const int tile = (x / 32 + y / 32) % 4;
	const Pixel palette[4]
	    = {{230, 80, 60}, {250, 200, 70}, {70, 160, 220}, {90, 200, 120}};
	const bool grout = x % 32 < 2 || y % 32 < 2;
	return grout ? Pixel{40, 40, 40} : palette[tile];
}

Pixel Dome(int x, int y)
{
	const float d = std::hypot(x - 128.0f, y - 128.0f) / 128.0f;
	const float h = d < 1 ? std::sqrt(1 - d * d) : 0.0f;
	const unsigned char v = Byte(255 * h);
	return {v, v, v};
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: vtlsamples FOLDER\n");
		return 2;
	}
	const std::string folder = argv[1];
	bool ok = WriteTextPointFile((folder + "/torus.txt").c_str(), Torus()) == B_OK
	          && WriteTextPointFile((folder + "/helix.txt").c_str(), Helix())
	                 == B_OK
	          && WritePicture(folder + "/sunset.ppm", 320, 200, Sunset)
	          && WritePicture(folder + "/tiles.ppm", 256, 256, Tiles)
	          && WritePicture(folder + "/dome.ppm", 256, 256, Dome);
	if (!ok) {
		std::fprintf(stderr, "vtlsamples: cannot write into %s\n", folder.c_str());
		return 1;
	}
	return 0;
}
