#include <Draw3D.h>
#include <FramePool.h>

#include <VTPoints.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

typedef void (Draw3D::*Rasterizer)();

struct Format {
	const char* name;
	Rasterizer draw;
	int32 pixelSize;
};

const Format s_rgb32 = {"32-bit", &Draw3D::DoDrawVantrel329, 4};
const Format s_rgb16 = {"5-6-5", &Draw3D::DoDrawVantrel169, 2};
const Format s_rgb15 = {"5-5-5", &Draw3D::DoDrawVantrel159, 2};
const Format s_cmap8 = {"8-bit", &Draw3D::DoDrawVantrel089, 1};

const int32 s_radius = 100;
const rgb_color s_example = {200, 100, 50, 255};

// One position to draw: X and Y relative to the centre, the depth t in
// radii, and the colour.
struct Dot {
	float x, y, t;
	rgb_color color;
};

// A picture frame W wide and H high, set up as the 3D window does: a
// bitmap one pixel larger each way, the clipping rectangle
// (0, 0, W - 1, H - 1) and the centre (W / 2, H / 2). Rows carry a few
// pixels of padding, so a rasterizer that ignores bytesPerRow misplaces
// its dots.
class Draw3DTest : public ::testing::Test {
protected:
	void TearDown() override { delete[] record.drawnFlags; }

	void SetUpBuffer(const Format& format, int32 width = 40, int32 height = 30)
	{
		fFormat = format;
		fColumns = width + 1;
		fRows = height + 1;
		record.bytesPerRow = (fColumns + 3) * format.pixelSize;
		fStorage.assign(size_t(record.bytesPerRow) * fRows / 4 + 1, 0);
		record.bits = fStorage.data();
		clip = {0, 0, width - 1, height - 1};
		record.clipList = &clip;
		record.clipCount = 1;
		record.centerX = width / 2;
		record.centerY = height / 2;
		record.radius = s_radius;
		// As after the window's reconfigure: a cleared buffer holds no dots
		// to erase.
		record.drawnCount = 0;
		fDrawn.clear();
	}

	// One frame as the drawing thread runs it: shading 0.75, the call,
	// then the positions just drawn are retired for the next call to
	// erase.
	void DrawFrame(const std::vector<Dot>& dots)
	{
		std::vector<float> coords;
		std::vector<rgb_color> colors;
		fNext.clear();
		for (const Dot& dot : dots) {
			coords.insert(coords.end(), {0.0f, 0.0f, dot.t * s_radius});
			colors.push_back(dot.color);
			fNext.push_back(BPoint(dot.x, dot.y));
		}
		fSet = std::make_unique<VTPoints>(
		    unsigned(dots.size()), coords.data(), colors.data());
		record.transformed = fSet.get();
		record.nextPositions = fNext.data();
		record.nextCount = uint32(fNext.size());
		record.shading = 0.75f;
		(record.*fFormat.draw)();
		fDrawn.swap(fNext);
		record.drawnPositions = fDrawn.data();
		record.drawnCount = uint32(fDrawn.size());
	}

	uint8* PixelAddress(int32 px, int32 py)
	{
		return static_cast<uint8*>(record.bits) + py * record.bytesPerRow
		       + px * fFormat.pixelSize;
	}

	uint32 Pixel(int32 px, int32 py)
	{
		uint32 value = 0;
		std::memcpy(&value, PixelAddress(px, py), fFormat.pixelSize);
		return value;
	}

	void SetPixel(int32 px, int32 py, uint32 value)
	{
		std::memcpy(PixelAddress(px, py), &value, fFormat.pixelSize);
	}

	// The number of non-zero pixels in the whole buffer.
	int32 CountLit()
	{
		int32 lit = 0;
		for (int32 py = 0; py < fRows; py++) {
			for (int32 px = 0; px < fColumns; px++)
				lit += Pixel(px, py) != 0;
		}
		return lit;
	}

	// The 3x3 dot around (px, py), row by row.
	std::vector<uint32> DotAt(int32 px, int32 py)
	{
		std::vector<uint32> dot;
		for (int32 dy = -1; dy <= 1; dy++) {
			for (int32 dx = -1; dx <= 1; dx++)
				dot.push_back(Pixel(px + dx, py + dy));
		}
		return dot;
	}

	std::vector<uint8> Flags()
	{
		if (record.drawnFlags == nullptr)
			return {};
		return std::vector<uint8>(
		    record.drawnFlags, record.drawnFlags + record.drawnCount);
	}

	Draw3D record;
	clipping_rect clip;

private:
	Format fFormat = s_rgb32;
	int32 fColumns = 0;
	int32 fRows = 0;
	std::vector<uint32> fStorage;
	std::vector<BPoint> fNext;
	std::vector<BPoint> fDrawn;
	std::unique_ptr<VTPoints> fSet;
};

// An index map that hands out the low byte of the 15-bit value, so that
// a test can read back which value the 8-bit rasterizer looked up.
struct LowByteMap {
	uint8 table[32768];
	LowByteMap()
	{
		for (int32 v = 0; v < 32768; v++)
			table[v] = uint8(v);
	}
};

std::vector<uint32> Dot3x3(uint32 edge, uint32 corner)
{
	return {corner, edge, corner, edge, edge, edge, corner, edge, corner};
}

} // namespace

TEST(Draw3D, ConstructorZeroesEverything)
{
	Draw3D record;
	EXPECT_EQ(record.radius, 0);
	EXPECT_EQ(record.drawnPositions, nullptr);
	EXPECT_EQ(record.nextPositions, nullptr);
	EXPECT_EQ(record.drawnCount, 0u);
	EXPECT_EQ(record.nextCount, 0u);
	EXPECT_EQ(record.clipList, nullptr);
	EXPECT_EQ(record.clipCount, 0);
	EXPECT_EQ(record.bits, nullptr);
	EXPECT_EQ(record.bytesPerRow, 0);
	EXPECT_EQ(record.pixelFormat, B_NO_COLOR_SPACE);
	EXPECT_EQ(record.drawnFlags, nullptr);
	EXPECT_EQ(record.centerX, 0);
	EXPECT_EQ(record.centerY, 0);
	EXPECT_EQ(record.shading, 0.0f);
	EXPECT_EQ(record.transformed, nullptr);
	EXPECT_EQ(record.indexMap, nullptr);
}

// The colour (200, 100, 50) at t = 0 with k = 0.375: centre and edges
// (125, 62, 31), corners (62, 31, 15).
TEST_F(Draw3DTest, WorkedExampleInEveryFormat)
{
	static LowByteMap map;
	struct {
		Format format;
		uint32 edge, corner;
	} cases[] = {
	    {s_rgb32, 0x007D3E1F, 0x003E1F0F},
	    {s_rgb16, 0x79E3, 0x38E1},
	    {s_rgb15, 0x3CE3, 0x1C61},
	    {s_cmap8, map.table[0x3CE3], map.table[0x1C61]},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.format.name);
		SetUpBuffer(row.format);
		record.indexMap = map.table;
		DrawFrame({{0, 0, 0, s_example}});
		EXPECT_EQ(DotAt(20, 15), Dot3x3(row.edge, row.corner));
		EXPECT_EQ(CountLit(), 9);
		EXPECT_EQ(Flags(), std::vector<uint8>{1});
		EXPECT_EQ(record.shading, 0.375f);
	}
}

TEST_F(Draw3DTest, BrightnessFollowsDepthAndIsClamped)
{
	const float inf = std::numeric_limits<float>::infinity();
	struct {
		float t;
		uint32 edge, corner;
	} cases[] = {
	    {1, 0xC86432, 0x643219},  // b1 1, b2 0.5
	    {-1, 0x32190C, 0x190C06}, // b1 0.25, b2 0.125
	    {3, 0xC86432, 0xAF572B},  // b1 clamped, b2 0.875
	    {10, 0xC86432, 0xC86432}, // both clamped to 1
	    {-10, 0, 0},              // both clamped to 0
	    {inf, 0xC86432, 0xC86432},
	    {-inf, 0, 0},
	    {std::nanf(""), 0, 0},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.t);
		SetUpBuffer(s_rgb32);
		DrawFrame({{0, 0, row.t, s_example}});
		EXPECT_EQ(DotAt(20, 15), Dot3x3(row.edge, row.corner));
	}
}

TEST_F(Draw3DTest, CombinesByChannelMaximum)
{
	// Each colour is drawn at t = 1, where the centre takes it unscaled.
	struct {
		const char* name;
		Format format;
		uint32 current;
		rgb_color color;
		uint32 expected;
	} cases[] = {
	    {"5-6-5 green is kept whole", s_rgb16, 0x07E0, {0, 4, 0, 255}, 0x07E0},
	    {"5-6-5 channels apart", s_rgb16, 0xF81F, {0, 4, 0, 255}, 0xF83F},
	    {"5-5-5 clears bit 15", s_rgb15, 0xFC00, {0, 0, 8, 255}, 0x7C01},
	    {"5-5-5 green", s_rgb15, 0x0300, {0, 248, 0, 255}, 0x03E0},
	    {"32-bit clears the top byte", s_rgb32, 0xFF102030,
	        {0x20, 0x10, 0x40, 255}, 0x00202040},
	    {"32-bit channels apart", s_rgb32, 0x0000FF00, {255, 0, 1, 255},
	        0x00FFFF01},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		SetUpBuffer(row.format);
		SetPixel(20, 15, row.current);
		DrawFrame({{0, 0, 1, row.color}});
		EXPECT_EQ(Pixel(20, 15), row.expected);
	}
}

TEST_F(Draw3DTest, OverlappingDotsKeepBrighterChannelInAnyOrder)
{
	const Dot a = {0, 0, 0, {200, 0, 100, 255}};
	const Dot b = {1, 0, 1, {0, 200, 50, 255}};
	for (const Format& format : {s_rgb32, s_rgb16, s_rgb15}) {
		SCOPED_TRACE(format.name);
		SetUpBuffer(format);
		DrawFrame({a, b});
		const std::vector<uint32> forward = DotAt(21, 15);
		const uint32 shared = Pixel(20, 15);
		SetUpBuffer(format);
		DrawFrame({b, a});
		EXPECT_EQ(DotAt(21, 15), forward);
		EXPECT_EQ(Pixel(20, 15), shared);
		if (format.draw == s_rgb32.draw) {
			// a's centre (125, 0, 62) meets b's edge (0, 200, 50).
			EXPECT_EQ(Pixel(20, 15), 0x7DC83Eu);
			// a's corner (62, 0, 31) meets b's edge (0, 200, 50).
			EXPECT_EQ(Pixel(21, 14), 0x3EC832u);
		}
	}
}

TEST_F(Draw3DTest, EightBitLaterHaloOverwritesButCentresShow)
{
	// At t = 1 the red dot's edges are the 15-bit 0x7C00 and its corners
	// 0x3C00; the blue dot's are 0x001F and 0x000F.
	static uint8 map[32768];
	map[0x7C00] = 1;
	map[0x3C00] = 2;
	map[0x001F] = 3;
	map[0x000F] = 4;
	const Dot red = {0, 0, 1, {248, 0, 0, 255}};
	const Dot blue = {1, 0, 1, {0, 0, 248, 255}};
	struct {
		const char* name;
		std::vector<Dot> dots;
		uint32 above20, above21;
	} cases[] = {
	    {"red first", {red, blue}, 4, 3},
	    {"blue first", {blue, red}, 1, 2},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		SetUpBuffer(s_cmap8);
		record.indexMap = map;
		DrawFrame(row.dots);
		EXPECT_EQ(Pixel(20, 15), 1u); // red centre under blue's edge
		EXPECT_EQ(Pixel(21, 15), 3u); // blue centre under red's edge
		EXPECT_EQ(Pixel(20, 14), row.above20);
		EXPECT_EQ(Pixel(21, 14), row.above21);
	}
}

TEST_F(Draw3DTest, DrawsOnlyDotsStrictlyInsideTheClipRect)
{
	struct {
		int32 px, py;
		bool drawn;
	} cases[] = {
	    {49, 40, true}, {50, 40, false}, // right - 1, right
	    {11, 40, true}, {10, 40, false}, // left + 1, left
	    {30, 21, true}, {30, 20, false}, // top + 1, top
	    {30, 59, true}, {30, 60, false}, // bottom - 1, bottom
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(::testing::Message() << row.px << ", " << row.py);
		SetUpBuffer(s_rgb32, 70, 80);
		clip = {10, 20, 50, 60};
		record.centerX = 0;
		record.centerY = 0;
		DrawFrame({{float(row.px), float(-row.py), 1, s_example}});
		EXPECT_EQ(Flags(), std::vector<uint8>{uint8(row.drawn)});
		EXPECT_EQ(CountLit(), row.drawn ? 9 : 0);
		if (row.drawn) {
			EXPECT_EQ(Pixel(row.px, row.py), 0xC86432u);
		}
	}
}

TEST_F(Draw3DTest, LaterClipRectsAreTried)
{
	SetUpBuffer(s_rgb32);
	clipping_rect rects[] = {{0, 0, 10, 10}, {20, 0, 39, 29}};
	record.clipList = rects;
	record.clipCount = 2;
	// At (5, 5), in the first; at (30, 15), in the second; at (10, 5), on
	// the first one's edge and outside the second.
	DrawFrame({{-15, 10, 1, s_example}, {10, 0, 1, s_example},
	    {-10, 10, 1, s_example}});
	EXPECT_EQ(Flags(), (std::vector<uint8>{1, 1, 0}));
	EXPECT_EQ(Pixel(5, 5), 0xC86432u);
	EXPECT_EQ(Pixel(30, 15), 0xC86432u);
	EXPECT_EQ(CountLit(), 18);
}

TEST_F(Draw3DTest, PictureFrameCentreAndLastColumnAndRow)
{
	// W = 200, H = 100: the centre is (100, 50), dots reach column 199 and
	// row 99 but never column 200 or row 100.
	struct {
		float x, y;
		int32 px, py;
		bool drawn;
	} cases[] = {
	    {0, 0, 100, 50, true},
	    {0.9f, -0.9f, 100, 50, true}, // truncated toward zero
	    {-1.5f, 2.7f, 99, 48, true},
	    {98, -48, 198, 98, true},
	    {99, 0, 199, 50, false},
	    {0, -49, 100, 99, false},
	    {-99, 49, 1, 1, true},
	    {-100, 0, 0, 50, false},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(::testing::Message() << row.x << ", " << row.y);
		SetUpBuffer(s_rgb32, 200, 100);
		DrawFrame({{row.x, row.y, 1, s_example}});
		EXPECT_EQ(Flags(), std::vector<uint8>{uint8(row.drawn)});
		if (row.drawn) {
			EXPECT_EQ(Pixel(row.px, row.py), 0xC86432u);
		}
		for (int32 i = 0; i <= 100; i++)
			EXPECT_EQ(Pixel(200, i), 0u) << "row " << i;
		for (int32 i = 0; i <= 200; i++)
			EXPECT_EQ(Pixel(i, 100), 0u) << "column " << i;
	}
}

TEST_F(Draw3DTest, NextFrameErasesPreviousDotsFirst)
{
	static LowByteMap map;
	const Dot dim = {0, 0, -1, s_example};
	for (const Format& format : {s_rgb32, s_rgb16, s_rgb15, s_cmap8}) {
		SCOPED_TRACE(format.name);
		SetUpBuffer(format);
		record.indexMap = map.table;
		DrawFrame({dim});
		const std::vector<uint32> alone = DotAt(20, 15);

		SetUpBuffer(format);
		SetPixel(18, 15, 0x11); // next to the first dot: not erased
		DrawFrame({{0, 0, 1, s_example}, {-10, 5, 1, s_example}});
		// A dimmer dot on the first one's place shows as itself, not as
		// the maximum with the dot before, and the second dot is gone.
		DrawFrame({dim});
		EXPECT_EQ(DotAt(20, 15), alone);
		EXPECT_EQ(DotAt(10, 10), std::vector<uint32>(9, 0));
		EXPECT_EQ(Pixel(18, 15), 0x11u);
		EXPECT_EQ(CountLit(), 10);
	}
}

TEST_F(Draw3DTest, ZeroPointsOnlyErase)
{
	SetUpBuffer(s_rgb32);
	DrawFrame({{0, 0, 1, s_example}});
	DrawFrame({});
	EXPECT_EQ(CountLit(), 0);
	EXPECT_EQ(record.shading, 0.375f);
	// The frame after that has nothing to erase and nothing to draw.
	SetPixel(20, 15, 0x123456);
	DrawFrame({});
	EXPECT_EQ(Pixel(20, 15), 0x123456u);
}

TEST_F(Draw3DTest, ClippedDotIsNotErasedNextFrame)
{
	SetUpBuffer(s_rgb32);
	// The second position lies on the right edge: skipped, so whatever is
	// there belongs to someone else and must survive the erase.
	SetPixel(39, 15, 0xABCDEF);
	DrawFrame({{0, 0, 1, s_example}, {19, 0, 1, s_example}});
	EXPECT_EQ(Flags(), (std::vector<uint8>{1, 0}));
	DrawFrame({});
	EXPECT_EQ(Pixel(39, 15), 0xABCDEFu);
	EXPECT_EQ(CountLit(), 1);
}

// The erase clears exactly the nine pixels of a dot whose flag is 1: the
// ring of pixels around it survives (the 32-bit rasterizer clears rows in
// wider stores), and so does a dot whose flag the holder set to any other
// value.
TEST_F(Draw3DTest, EraseClearsOnlyTheNinePixelsOfFlaggedDots)
{
	for (const Format& format : {s_rgb32, s_rgb16, s_rgb15}) {
		SCOPED_TRACE(format.name);
		SetUpBuffer(format);
		DrawFrame({{0, 0, 1, s_example}, {-10, 5, 1, s_example},
		    {19 - 2, -14 + 2, 1, s_example}});
		ASSERT_EQ(Flags(), (std::vector<uint8>{1, 1, 1}));
		const std::vector<uint32> kept = DotAt(10, 10);
		for (int32 dy = -2; dy <= 2; dy++) {
			for (int32 dx = -2; dx <= 2; dx++) {
				if (dx < -1 || dx > 1 || dy < -1 || dy > 1) {
					SetPixel(20 + dx, 15 + dy, 0x0421);
					SetPixel(37 + dx, 27 + dy, 0x0421);
				}
			}
		}
		record.drawnFlags[1] = 2;
		DrawFrame({});
		EXPECT_EQ(DotAt(20, 15), std::vector<uint32>(9, 0));
		EXPECT_EQ(DotAt(37, 27), std::vector<uint32>(9, 0));
		EXPECT_EQ(DotAt(10, 10), kept);
		EXPECT_EQ(CountLit(), 2 * 16 + 9);
	}
}

TEST_F(Draw3DTest, SkipsWhatItCannotDraw)
{
	const float nan = std::nanf("");
	const float huge = 3e9f;
	SetUpBuffer(s_rgb32);
	DrawFrame({{nan, 0, 1, s_example}, {0, huge, 1, s_example},
	    {-huge, 0, 1, s_example}, {INFINITY, 0, 1, s_example}});
	EXPECT_EQ(Flags(), (std::vector<uint8>(4, 0)));
	EXPECT_EQ(CountLit(), 0);

	// Positions beyond the transformed set's count are flagged 0.
	DrawFrame({{0, 0, 1, s_example}});
	std::vector<BPoint> more = {BPoint(0, 0), BPoint(5, 5)};
	record.nextPositions = more.data();
	record.nextCount = 2;
	record.DoDrawVantrel329();
	ASSERT_NE(record.drawnFlags, nullptr);
	EXPECT_EQ(record.drawnFlags[0], 1);
	EXPECT_EQ(record.drawnFlags[1], 0);
	EXPECT_EQ(CountLit(), 9);

	// No transformed set: the previous dots are still erased, nothing is
	// drawn.
	record.drawnPositions = more.data();
	record.drawnCount = 2;
	record.transformed = nullptr;
	record.DoDrawVantrel329();
	EXPECT_EQ(CountLit(), 0);
	ASSERT_NE(record.drawnFlags, nullptr);
	EXPECT_EQ(record.drawnFlags[0], 0);
}

TEST_F(Draw3DTest, EightBitWithoutIndexMapDrawsNothing)
{
	SetUpBuffer(s_cmap8);
	record.indexMap = nullptr;
	DrawFrame({{0, 0, 1, s_example}});
	EXPECT_EQ(Flags(), std::vector<uint8>{0});
	EXPECT_EQ(CountLit(), 0);
}

// Large frames take the 32-bit rasterizer's batched pass; a second, empty
// clipping rectangle sends the same frame through the plain pass, which
// the tests above pin down. Both must give the same pixels and flags, in
// the first frame and in the next one that erases it, including positions
// on and beyond the edges, in the last column of the buffer's rows, and
// without a 32-bit value.
TEST(Draw3D, BatchedAndPlainPassesAgree)
{
	const int32 columns = 64, rows = 48;
	std::mt19937 random(7);
	std::uniform_real_distribution<float> across(-34.0f, 34.0f);
	std::uniform_real_distribution<float> depth(-250.0f, 250.0f);
	const float specials[] = {std::nanf(""), INFINITY, -INFINITY, 3e9f,
	    -2147483648.0f, 31.0f, 30.999f, -31.0f, -32.0f, 23.0f, -23.0f, 0.5f};

	// 999 points: whole batches, an odd group of four, and three more.
	auto makeFrame = [&](std::vector<BPoint>& positions) {
		std::vector<float> coords;
		std::vector<rgb_color> colors;
		for (uint32 i = 0; i < 999; i++) {
			BPoint p(across(random), 0.75f * across(random));
			if (i % 17 == 0)
				p.x = specials[(i / 17) % std::size(specials)];
			if (i % 23 == 0)
				p.y = specials[(i / 23) % std::size(specials)];
			positions.push_back(p);
			coords.insert(coords.end(), {0.0f, 0.0f, depth(random)});
			const uint32 c = uint32(random());
			colors.push_back(
			    make_color(uint8(c), uint8(c >> 8), uint8(c >> 16)));
		}
		// The last drawable pixel of the buffer, whose row ends the buffer,
		// and the first.
		positions[5] = BPoint(30.5f, -22.5f);
		positions[6] = BPoint(-31.0f, 23.0f);
		return std::make_unique<VTPoints>(999u, coords.data(), colors.data());
	};
	std::vector<BPoint> first, second;
	std::unique_ptr<VTPoints> firstSet = makeFrame(first);
	std::unique_ptr<VTPoints> secondSet = makeFrame(second);
	std::vector<uint32> start(size_t(columns) * rows);
	for (uint32& pixel : start)
		pixel = uint32(random()) & 0xFF3F3F3F;

	struct Run {
		std::vector<uint32> pixels;
		clipping_rect clip[2];
		Draw3D record;
		~Run() { delete[] record.drawnFlags; }
	};
	Run runs[2];
	for (int32 n = 0; n < 2; n++) {
		Run& run = runs[n];
		run.pixels = start;
		run.clip[0] = {0, 0, columns - 1, rows - 1};
		run.clip[1] = {0, 0, -1, -1};
		run.record.clipList = run.clip;
		run.record.clipCount = n + 1;
		run.record.bits = run.pixels.data();
		run.record.bytesPerRow = columns * 4;
		run.record.centerX = columns / 2;
		run.record.centerY = rows / 2;
		run.record.radius = 100;
	}
	for (auto* frame : {&first, &second}) {
		for (Run& run : runs) {
			run.record.nextPositions = frame->data();
			run.record.nextCount = uint32(frame->size());
			run.record.transformed
			    = frame == &first ? firstSet.get() : secondSet.get();
			run.record.shading = 0.75f;
			run.record.DoDrawVantrel329();
			run.record.drawnPositions = run.record.nextPositions;
			run.record.drawnCount = run.record.nextCount;
		}
		ASSERT_EQ(runs[0].pixels, runs[1].pixels);
		ASSERT_TRUE(std::equal(runs[0].record.drawnFlags,
		    runs[0].record.drawnFlags + 999, runs[1].record.drawnFlags));
	}
	// The frames did draw and skip: the comparison covers both.
	const int32 drawn = std::count(
	    runs[0].record.drawnFlags, runs[0].record.drawnFlags + 999, 1);
	EXPECT_GT(drawn, 500);
	EXPECT_LT(drawn, 999);
}

// Frames large enough for the workers, with dots across the picture's
// edges and on top of each other, drawn with 1, 2, 5 and 8 parts into a
// picture of `columns` x `rows`: the same pixels and flags every time,
// frame after frame, through changes of size, a frame small enough for one
// thread, and a set that holds fewer points than there are positions.
void ExpectWorkersDrawAsOneThread(int32 columns, int32 rows)
{
	const float half = float(columns / 2);
	std::mt19937 random(11);
	std::uniform_real_distribution<float> across(-half - 4.0f, half + 4.0f);
	std::uniform_real_distribution<float> depth(-250.0f, 250.0f);
	// Near and on the edges, and what is no position at all.
	const float specials[] = {std::nanf(""), INFINITY, -INFINITY, 3e9f, half,
	    half - 0.5f, -half - 1.0f, half - 26.0f, 26.0f - half, 0.5f};
	struct Frame {
		uint32 count; // positions
		uint32 held;  // points of the set
		std::vector<BPoint> positions;
		std::unique_ptr<VTPoints> set;
	};
	Frame frames[] = {{250007, 250007, {}, {}}, {250007, 250007, {}, {}},
	    {260001, 260001, {}, {}}, {150001, 150001, {}, {}},
	    {250007, 250007, {}, {}}, {250007, 230000, {}, {}}};
	for (Frame& frame : frames) {
		std::vector<float> coords;
		std::vector<rgb_color> colors;
		for (uint32 i = 0; i < frame.count; i++) {
			BPoint p(across(random), 0.75f * across(random));
			if (i % 101 == 0)
				p.x = specials[(i / 101) % std::size(specials)];
			if (i % 103 == 0)
				p.y = 0.75f * specials[(i / 103) % std::size(specials)];
			frame.positions.push_back(p);
			coords.insert(coords.end(), {0.0f, 0.0f, depth(random)});
			const uint32 c = uint32(random());
			colors.push_back(
			    make_color(uint8(c), uint8(c >> 8), uint8(c >> 16)));
		}
		frame.set = std::make_unique<VTPoints>(
		    frame.held, coords.data(), colors.data());
	}

	struct Run {
		std::unique_ptr<FramePool> pool;
		std::vector<uint32> pixels;
		clipping_rect clip;
		Draw3D record;
		~Run() { delete[] record.drawnFlags; }
	};
	const size_t parts[] = {1, 2, 5, 8};
	Run runs[std::size(parts)];
	for (size_t n = 0; n < std::size(parts); n++) {
		Run& run = runs[n];
		if (parts[n] > 1)
			run.pool.reset(new FramePool(parts[n]));
		run.record.workers = run.pool.get();
		run.pixels.assign(size_t(columns + 5) * (rows + 1), 0);
		run.clip = {0, 0, columns - 1, rows - 1};
		run.record.clipList = &run.clip;
		run.record.clipCount = 1;
		run.record.bits = run.pixels.data();
		run.record.bytesPerRow = (columns + 5) * 4;
		run.record.centerX = columns / 2;
		run.record.centerY = rows / 2;
		run.record.radius = 100;
	}
	for (size_t f = 0; f < std::size(frames); f++) {
		SCOPED_TRACE(f);
		Frame& frame = frames[f];
		for (Run& run : runs) {
			run.record.nextPositions = frame.positions.data();
			run.record.nextCount = frame.count;
			run.record.transformed = frame.set.get();
			run.record.shading = 0.75f;
			EXPECT_EQ(run.record.DrawsOnWorkers(),
			    run.pool != nullptr && frame.count > 200000);
			run.record.DoDrawVantrel329();
			run.record.drawnPositions = run.record.nextPositions;
			run.record.drawnCount = run.record.nextCount;
		}
		for (size_t n = 1; n < std::size(parts); n++) {
			SCOPED_TRACE(parts[n]);
			ASSERT_TRUE(runs[0].pixels == runs[n].pixels);
			ASSERT_TRUE(std::equal(runs[0].record.drawnFlags,
			    runs[0].record.drawnFlags + frame.count,
			    runs[n].record.drawnFlags));
			EXPECT_EQ(runs[n].record.shading, runs[0].record.shading);
		}
		const int32 drawn = std::count(runs[0].record.drawnFlags,
		    runs[0].record.drawnFlags + frame.count, 1);
		EXPECT_GT(drawn, int32(frame.held / 2));
		EXPECT_LT(drawn, int32(frame.held));
	}
}

TEST(Draw3D, WorkersDrawThePicturesOfOneThread)
{
	// Dots so dense that every part clears its picture, and so sparse
	// that the parts erase their last dots one by one.
	ExpectWorkersDrawAsOneThread(203, 151);
	ExpectWorkersDrawAsOneThread(1503, 1001);
}
