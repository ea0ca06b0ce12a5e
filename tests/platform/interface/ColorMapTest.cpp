/*
 * Checks the default 256-colour palette and the table that maps each 15-bit colour to a palette
 * index. Apart from the first test, each one fills a palette, builds the map from it and looks up
 * packed values. The later tests use made-up palettes in which the chosen index reveals a single
 * rule: channel expansion, bit order or ties.
 */
#include <ColorMap.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Index maps are 32 KiB: keep them off the test's stack.
struct IndexMap {
	std::unique_ptr<uint8[]> storage{new uint8[32768]};
	// Gives the heap block the type of a 32768-entry array, one entry per 15-bit value. The
	// reference is valid only as long as this object keeps its storage.
	uint8 (&Table())[32768]
	{
		return *reinterpret_cast<uint8(*)[32768]>(storage.get());
	}
	uint8 operator[](int32 value) const { return storage[value]; }
};

// A palette of one far colour everywhere, so that a test's few entries
// decide every lookup near them.
void FillPalette(rgb_color (&palette)[256], rgb_color color)
{
	for (rgb_color& entry : palette)
		entry = color;
}

// Packs red into bits 10 to 14, green into 5 to 9 and blue into 0 to 4. Nothing is masked, so each
// argument must be 0 to 31 or it spills into its neighbour.
int32 Rgb15(int32 r, int32 g, int32 b)
{
	return (r << 10) | (g << 5) | b;
}

} // namespace

TEST(ColorMap, DefaultPaletteIsCubeThenGreyRamp)
{
	rgb_color palette[256];
	get_default_palette(palette);
	struct {
		int32 index;
		rgb_color color;
	} cases[] = {
	    {0, make_color(0, 0, 0)},
	    {1, make_color(0, 0, 51)},
	    {6, make_color(0, 51, 0)},
	    {36, make_color(51, 0, 0)},
	    {36 * 2 + 6 * 3 + 4, make_color(102, 153, 204)},
	    {215, make_color(255, 255, 255)},
	    {216, make_color(6, 6, 6)},
	    {236, make_color(131, 131, 131)},
	    {255, make_color(249, 249, 249)},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.index);
		EXPECT_EQ(palette[row.index], row.color);
	}
	// Starts at 217 because entry 216 follows the cube's white, which is brighter.
	for (int32 i = 217; i < 256; i++) {
		EXPECT_GT(palette[i].red, palette[i - 1].red) << i;
		EXPECT_NE(palette[i].red % 51, 0) << "grey " << i << " is in the cube";
	}
}

TEST(ColorMap, DefaultMapFindsNearestEntry)
{
	rgb_color palette[256];
	get_default_palette(palette);
	IndexMap map;
	build_index_map(palette, map.Table());
	struct {
		const char* name;
		int32 value;
		int32 index;
	} cases[] = {
	    {"black", Rgb15(0, 0, 0), 0},
	    {"white", Rgb15(31, 31, 31), 215},
	    {"full red", Rgb15(31, 0, 0), 180},
	    {"full green", Rgb15(0, 31, 0), 30},
	    {"full blue", Rgb15(0, 0, 31), 5},
	    {"49 rounds to cube level 51", Rgb15(6, 0, 0), 36},
	    {"grey 132 takes ramp grey 131", Rgb15(16, 16, 16), 236},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(map[row.value], row.index);
	}
}

TEST(ColorMap, ExpandsEachChannelToEightBits)
{
	// Entry i is the red i: a 5-bit red v then maps to its 8-bit value.
	rgb_color palette[256];
	for (int32 i = 0; i < 256; i++)
		palette[i] = make_color(uint8(i), 0, 0);
	IndexMap map;
	build_index_map(palette, map.Table());
	struct {
		int32 v, expanded;
	} cases[] = {{0, 0}, {1, 8}, {4, 33}, {16, 132}, {30, 247}, {31, 255}};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.v);
		EXPECT_EQ(map[Rgb15(row.v, 0, 0)], row.expanded);
	}
}

TEST(ColorMap, ChannelsComeFromTheirBits)
{
	rgb_color palette[256];
	FillPalette(palette, make_color(128, 128, 128));
	palette[1] = make_color(255, 0, 0);
	palette[2] = make_color(0, 255, 0);
	palette[3] = make_color(0, 0, 255);
	IndexMap map;
	build_index_map(palette, map.Table());
	EXPECT_EQ(map[Rgb15(31, 0, 0)], 1);
	EXPECT_EQ(map[Rgb15(0, 31, 0)], 2);
	EXPECT_EQ(map[Rgb15(0, 0, 31)], 3);
}

TEST(ColorMap, TiesGoToLowestIndex)
{
	rgb_color palette[256];
	FillPalette(palette, make_color(255, 255, 255));
	// Black is 10 away from both entries 4 and 5, and entry 9 repeats 4.
	palette[9] = make_color(0, 0, 10);
	palette[5] = make_color(10, 0, 0);
	palette[4] = make_color(0, 0, 10);
	IndexMap map;
	build_index_map(palette, map.Table());
	EXPECT_EQ(map[0], 4);

	// Every entry alike: every value takes the first.
	FillPalette(palette, make_color(40, 80, 120));
	// Reuses the filled table, so the rebuild must overwrite old results: slot 0 held 4 before.
	build_index_map(palette, map.Table());
	for (int32 value : {0, Rgb15(5, 10, 15), 0x7FFF})
		EXPECT_EQ(map[value], 0) << value;
}
