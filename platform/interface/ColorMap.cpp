/*
 * Fills a 256-colour palette and the table that maps 15-bit colours to it. The map is found by
 * brute force, 32,768 searches of 256 entries each, so it costs about 8.4 million distance
 * computations per palette.
 */
#include <ColorMap.h>

namespace {

const int32 s_cubeLevels = 6;
const int32 s_cubeStep = 51;
const int32 s_greyCount = 40;

inline int32 Expand5(int32 v)
{
	// The top bits are repeated at the bottom: 16 gives 128 | 4 = 132.
	return (v << 3) | (v >> 2);
}

inline int32 Square(int32 v)
{
	return v * v;
}

// The palette entry nearest to one colour; the strict comparison keeps
// the lowest index among equally near entries.
uint8 NearestEntry(const rgb_color (&palette)[256], int32 r, int32 g, int32 b)
{
	int32 best = 0;
	int32 bestDistance = INT32_MAX;
	for (int32 i = 0; i < 256; i++) {
		const int32 distance = Square(palette[i].red - r)
		                       + Square(palette[i].green - g)
		                       + Square(palette[i].blue - b);
		if (distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	}
	return uint8(best);
}

} // namespace

void build_index_map(const rgb_color (&palette)[256], uint8 (&indexMap)[32768])
{
	for (int32 value = 0; value < 32768; value++) {
		indexMap[value] = NearestEntry(palette, Expand5((value >> 10) & 0x1F),
		    Expand5((value >> 5) & 0x1F), Expand5(value & 0x1F));
	}
}

void get_default_palette(rgb_color (&palette)[256])
{
	int32 index = 0;
	for (int32 r = 0; r < s_cubeLevels; r++) {
		for (int32 g = 0; g < s_cubeLevels; g++) {
			for (int32 b = 0; b < s_cubeLevels; b++) {
				palette[index++] = make_color(uint8(r * s_cubeStep),
				    uint8(g * s_cubeStep), uint8(b * s_cubeStep));
			}
		}
	}
	// The index runs on from 216, and adding half the divisor, 20, rounds to nearest: i = 0 gives
	// 275 / 41 = 6, i = 39 gives 10220 / 41 = 249.
	for (int32 i = 0; i < s_greyCount; i++) {
		const uint8 grey = uint8(
		    ((i + 1) * 255 + (s_greyCount + 1) / 2) / (s_greyCount + 1));
		palette[index++] = make_color(grey, grey, grey);
	}
}
