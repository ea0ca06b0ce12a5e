/*
 * Checks that an image object turns a picture into a coloured point set with the right grid size,
 * coordinates, colours, order and plane, and that it reports failed loads through alerts. Small
 * helpers paint bitmaps in memory, the tests put them into the object's public fields, and Build
 * runs Update to get a fresh set from the current settings. The central test compares that set
 * byte for byte with one that BuildByDefinition assembles independently, while other tests pin
 * worked numbers by hand. Tests that expect an alert, or none, create an AlertLog before the calls
 * that might raise one.
 */
#include <VTImageObject.h>

#include <Alert.h>
#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTVector.h>
#include <View.h>

#include "../AlertLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Compared as a whole string, so a change to the loader's wording has to be made here too. A
// failed load and a grid over the limit are both expected to show this text.
const char* const s_unableToLoad = "Vantrel image loader: Unable to load image";

// The row comes first, so a rule reads as (y, x), the reverse of the width and height order used
// by the helpers that take it.
typedef std::function<rgb_color(int row, int column)> PixelRule;

// A B_RGB32 picture of width x height pixels coloured by the rule.
BBitmap* Picture(int width, int height, const PixelRule& rule)
{
	// BRect edges are inclusive, so a picture 101 pixels wide has a right edge of 100. The same
	// "one less" returns in the sizes and aspect factors expected below.
	BBitmap* picture = new BBitmap(
	    BRect(0, 0, float(width - 1), float(height - 1)), B_RGB32);
	EXPECT_EQ(picture->InitCheck(), B_OK);
	uint8* bits = static_cast<uint8*>(picture->Bits());
	for (int r = 0; r < height; r++) {
		for (int c = 0; c < width; c++) {
			const rgb_color color = rule(r, c);
			// Rows are stepped by BytesPerRow because a bitmap may pad its rows beyond 4 bytes per
			// pixel. Within a pixel B_RGB32 stores blue first, then green, red and alpha.
			uint8* pixel = bits + r * picture->BytesPerRow() + 4 * c;
			pixel[0] = color.blue;
			pixel[1] = color.green;
			pixel[2] = color.red;
			pixel[3] = 255;
		}
	}
	return picture;
}

BBitmap* Plain(int width, int height, rgb_color color)
{
	return Picture(width, height, [color](int, int) { return color; });
}

// Blocks of 4 x 4 pixels in colours from a fixed seed, one in five pure
// black, so that the scaled grid keeps some pure black cells.
BBitmap* Blocks(int width, int height, unsigned seed)
{
	std::mt19937 random(seed);
	// Rounded up so that a partial block at the right edge has a colour of its own: a width of 23
	// gives 26 / 4 = 6 blocks, the last one 3 pixels wide.
	const int blocksAcross = (width + 3) / 4;
	std::vector<rgb_color> colors((blocksAcross) * ((height + 3) / 4));
	for (rgb_color& color : colors) {
		const bool black = random() % 5 == 0;
		// Setting the lowest bit of blue keeps a block that is not meant to be black from coming
		// out as 0, 0, 0 by chance. The braces evaluate the draws from left to right, so a seed
		// gives the same picture on each run.
		color = black ? rgb_color{0, 0, 0, 255}
		              : rgb_color{uint8(random()), uint8(random()),
		                  uint8(random() | 1), 255};
	}
	return Picture(width, height,
	    [&](int r, int c) { return colors[(r / 4) * blocksAcross + c / 4]; });
}

// A picture file in the PPM format, which the platform always decodes.
std::string Ppm(int width, int height, rgb_color color)
{
	// The header holds the format mark, the size and the largest channel value; three raw bytes
	// per pixel follow with no padding. For 4 x 4 the header takes 11 bytes and the pixels 48.
	std::string data = "P6\n" + std::to_string(width) + " "
	                   + std::to_string(height) + "\n255\n";
	for (int i = 0; i < width * height; i++) {
		data += char(color.red);
		data += char(color.green);
		data += char(color.blue);
	}
	return data;
}

std::unique_ptr<VTPoints> Build(VTImageObject& object)
{
	// Update hands back a raw pointer that the caller must delete, so it is wrapped at once and a
	// failing assertion cannot leak the set.
	return std::unique_ptr<VTPoints>(object.Update(0));
}

float X(const VTPoints& points, unsigned i)
{
	// Coordinates lie packed as x, y, z for each point, so point i starts at float 3 * i.
	return points.Coords()[3 * i];
}
float Y(const VTPoints& points, unsigned i)
{
	return points.Coords()[3 * i + 1];
}
float Z(const VTPoints& points, unsigned i)
{
	return points.Coords()[3 * i + 2];
}

bool SameRgb(rgb_color a, rgb_color b)
{
	// Alpha is left out on purpose: some expected colours below carry 255 and others 0.
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The set as its definition builds it, step by step with the vector
// generators, Repeat and the gather, from a grid sampled the way the
// platform scales a picture. Only the random order is not rebuilt here.
std::unique_ptr<BBitmap> SampleByHand(
    const BBitmap* picture, unsigned x, unsigned y)
{
	const BRect frame(0, 0, float(x - 1), float(y - 1));
	// The last argument lets the bitmap accept child views, without which the view could not be
	// attached and drawn into.
	std::unique_ptr<BBitmap> grid(new BBitmap(frame, B_RGB32, true));
	BView* view = new BView(frame, nullptr, 0, 0);
	grid->AddChild(view);
	// Drawing needs the view attached and its looper locked, hence the order: add, lock, draw.
	EXPECT_TRUE(view->LockLooper());
	view->DrawBitmap(picture, frame);
	// Once detached, the view no longer belongs to the bitmap, so this function has to delete it
	// itself.
	grid->RemoveChild(view);
	grid->Unlock();
	delete view;
	return grid;
}

// Lists, for each place in the ordered set, the row by row grid position that belongs there.
// Repeat's first count repeats each value in place and its second repeats the whole run.
VTVector IndexByDefinition(int32 order, unsigned x, unsigned y)
{
	const unsigned n = x * y;
	if (order == 1) {
		// For 3 x 2 the rows become 0 3 0 3 0 3 and the columns 0 0 1 1 2 2. Their sum 0 3 1 4 2 5
		// walks down one column after another.
		VTVector rows = VTVector::GradientExc(0, float(y), y) * float(x);
		rows.Repeat(1, x);
		VTVector columns = VTVector::GradientExc(0, float(x), x);
		columns.Repeat(y, 1);
		return rows + columns;
	}
	if (order == 2) {
		// One forward run joined to one backward run covers two rows, so it is repeated y / 2
		// times and an odd last row gets a forward run of its own. For 3 x 3 this gives 0 1 2 2 1
		// 0 0 1 2, and adding the row offsets 0, 3 and 6 yields 0 1 2 5 4 3 6 7 8.
		VTVector run = VTVector::GradientExc(0, float(x), x)
		               & VTVector::GradientInc(float(x) - 1, 0, x);
		run.Repeat(1, y / 2);
		if (y % 2 == 1)
			run.AddValues(VTVector::GradientExc(0, float(x), x));
		VTVector offsets = VTVector::GradientExc(0, float(y), y) * float(x);
		offsets.Repeat(x, 1);
		return run + offsets;
	}
	// Any other order value, including ones that are not offered, keeps the plain row by row
	// sequence.
	return VTVector::GradientExc(0, float(n), n);
}

// Takes the grid size from the object's own CalcSize, so a wrong size would not show up here; the
// size test covers that. The object must have a main picture, since it is sampled without a check.
std::unique_ptr<VTPoints> BuildByDefinition(VTImageObject& object)
{
	unsigned x;
	unsigned y;
	object.CalcSize(&x, &y);
	const unsigned n = x * y;
	const std::unique_ptr<BBitmap> grid = SampleByHand(object.image, x, y);
	VTVector red, green, blue;
	for (unsigned k = 0; k < n; k++) {
		const uint8* pixel = static_cast<const uint8*>(grid->Bits())
		                     + (k / x) * grid->BytesPerRow() + 4 * (k % x);
		red.AddValue(float(pixel[2] / 255.0));
		green.AddValue(float(pixel[1] / 255.0));
		blue.AddValue(float(pixel[0] / 255.0));
	}

	// These are the inclusive edges, not the pixel counts: 101 x 51 gives w = 100 and h = 50, so a
	// = 50 / 100 = 0.5 exactly. The longer side keeps the full range from -1 to 1 and the shorter
	// one shrinks.
	const float w = object.image->Bounds().right;
	const float h = object.image->Bounds().bottom;
	float a = 1, b = 1;
	if (object.proportional) {
		if (h < w)
			a = h / w;
		else
			b = w / h;
	}
	// x runs through its whole range once per row, while y is held for x points and falls from a
	// to -a, which puts the first picture row at the top.
	VTVector xs = VTVector::GradientInc(-b, b, x);
	xs.Repeat(1, y);
	VTVector ys = VTVector::GradientInc(a, -a, y);
	ys.Repeat(x, 1);
	VTVector zs = VTVector::Constant(0, n);
	if (object.heightImage != nullptr) {
		const std::unique_ptr<BBitmap> heights
		    = SampleByHand(object.heightImage, x, y);
		for (unsigned k = 0; k < n; k++) {
			const uint8* p = static_cast<const uint8*>(heights->Bits())
			                 + (k / x) * heights->BytesPerRow() + 4 * (k % x);
			// Brightness 0 to 255 maps to -1 to 1, so white gives 255 / 127.5 - 1 = 1. The sum is
			// worked out in long double and rounded to float once; rounding at other steps could
			// change the last bit, and the sets are compared byte for byte.
			zs[k] = float(
			    (0.2L * p[2] + 0.7L * p[1] + 0.1L * p[0]) / 127.5L - 1.0L);
		}
		zs *= object.heightAmplitude;
	}

	if (object.order != 0 || object.ignoreBlack) {
		VTVector index = IndexByDefinition(object.order, x, y);
		// Thinning works on the index after ordering, so the surviving points keep their chosen
		// order. The colours are still in grid order here and must be looked up by k, not by i.
		if (object.ignoreBlack) {
			VTVector kept;
			for (unsigned i = 0; i < index.CountValues(); i++) {
				const unsigned k = unsigned(index[i]);
				if (!(red[k] == 0 && green[k] == 0 && blue[k] == 0))
					kept.AddValue(index[i]);
			}
			index.SetTo(kept);
		}
		// The gather puts the old value at index[i] into place i. All six vectors have to go
		// through the same index, or points would end up with the coordinates or colours of
		// others.
		xs.SetTo(index ^ xs);
		ys.SetTo(index ^ ys);
		zs.SetTo(index ^ zs);
		red.SetTo(index ^ red);
		green.SetTo(index ^ green);
		blue.SetTo(index ^ blue);
	}
	auto points = std::make_unique<VTPoints>(xs, ys, zs, red, green, blue);
	// The angle is a quarter turn rounded to six decimals, so a coordinate that should vanish
	// keeps a tiny remainder. Byte equality therefore needs the same constant on both sides.
	if (object.plane == 1)
		points->Transform(VTMatrix::RotateX(1.570796f));
	else if (object.plane == 2)
		points->Transform(VTMatrix::RotateY(1.570796f));
	else if (object.plane != 0)
		points->Transform(VTMatrix());
	return points;
}

void ExpectSameSet(const VTPoints& actual, const VTPoints& expected)
{
	// A fatal assertion leaves only this helper, but that is enough to keep the loops below from
	// reading past the shorter set.
	ASSERT_EQ(actual.CountPoints(), expected.CountPoints());
	const unsigned n = actual.CountPoints();
	if (n == 0)
		return;
	// Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different here.
	EXPECT_EQ(0,
	    std::memcmp(actual.Coords(), expected.Coords(), 3 * n * sizeof(float)));
	for (unsigned i = 0; i < n; i++) {
		ASSERT_TRUE(SameRgb(actual.Colors()[i], expected.Colors()[i]))
		    << "point " << i;
	}
}

// The order of a set as positions of the horizontal set of the same
// object: the grid's colours are all different, so each point names its
// cell.
std::vector<unsigned> PositionsIn(const VTPoints& ordered, const VTPoints& grid)
{
	std::vector<unsigned> positions;
	for (unsigned i = 0; i < ordered.CountPoints(); i++) {
		for (unsigned k = 0; k < grid.CountPoints(); k++) {
			// Exact float equality is sound because reordering moves coordinates without
			// recomputing them. Both sets need the same plane and size settings. A point without a
			// match adds nothing, so the result comes out too short and the caller's comparison
			// fails.
			if (X(ordered, i) == X(grid, k) && Y(ordered, i) == Y(grid, k)
			    && SameRgb(ordered.Colors()[i], grid.Colors()[k])) {
				positions.push_back(k);
				break;
			}
		}
	}
	return positions;
}

} // namespace

TEST(VTImageObject, StartsEmptyWithDefaultSettings)
{
	VTImageObject object;
	EXPECT_EQ(object.image, nullptr);
	EXPECT_EQ(object.heightImage, nullptr);
	EXPECT_EQ(object.xPointsMode, 0);
	EXPECT_EQ(object.yPointsMode, 0);
	EXPECT_EQ(object.heightAmplitude, 1.0f);
	EXPECT_TRUE(object.proportional);
	EXPECT_FALSE(object.ignoreBlack);
	EXPECT_EQ(object.order, 0);
	EXPECT_EQ(object.plane, 0);
	EXPECT_EQ(object.configView, nullptr);

	AlertLog log;
	// Without a picture the result is an empty set, not a null pointer, and the user is not
	// bothered with an alert.
	std::unique_ptr<VTPoints> points = Build(object);
	ASSERT_NE(points, nullptr);
	EXPECT_EQ(points->CountPoints(), 0u);
	EXPECT_TRUE(log.Seen().empty());
}

TEST(VTImageObject, CanHandleTypeAcceptsEveryImageSubtypeOnly)
{
	// The near misses matter most: "images/png" rules out a plain prefix test on "image", "image/"
	// lacks a subtype, and the upper case entry demands a comparison that ignores case.
	const struct {
		const char* type;
		bool accepted;
	} cases[] = {
	    {"image/png", true},
	    {"image/jpeg", true},
	    {"image/x-portable-pixmap", true},
	    {"IMAGE/PNG", true},
	    {"image", false},
	    {"text/plain", false},
	    {"application/x-vnd.Be-elfexecutable", false},
	    {"images/png", false},
	    {"image/", false},
	    {"", false},
	    {nullptr, false},
	};
	VTImageObject object;
	for (const auto& c : cases) {
		EXPECT_EQ(object.CanHandleType(c.type), c.accepted)
		    << (c.type != nullptr ? c.type : "(null)");
	}
}

TEST(VTImageObject, LoadReplacesTheMainPicture)
{
	AlertLog log;
	VTImageObject object;
	const std::string first = Ppm(5, 4, rgb_color{10, 20, 30, 255});
	object.Load("image/x-portable-pixmap", first.data(), first.size());
	ASSERT_NE(object.image, nullptr);
	EXPECT_EQ(object.image->Bounds(), BRect(0, 0, 4, 3));

	// The type is not looked at, and the bytes stay the caller's.
	std::string second = Ppm(7, 2, rgb_color{200, 100, 50, 255});
	object.Load("text/plain", second.data(), second.size());
	// Wiping the buffer before the build shows that the object kept no pointer into it: the colour
	// checked below must still be that of the second picture.
	second.assign(second.size(), '\0');
	ASSERT_NE(object.image, nullptr);
	EXPECT_EQ(object.image->Bounds(), BRect(0, 0, 6, 1));
	EXPECT_EQ(object.heightImage, nullptr);
	EXPECT_TRUE(log.Seen().empty());

	std::unique_ptr<VTPoints> points = Build(object);
	// The 7 x 2 picture measures 6 by 1, so the proportional row count is 32 * 1 / 6, cut down to
	// 5.
	ASSERT_EQ(points->CountPoints(), 32u * 5u);
	EXPECT_TRUE(SameRgb(points->Colors()[0], rgb_color{200, 100, 50, 255}));
}

TEST(VTImageObject, FailedLoadAlertsAndKeepsThePreviousPicture)
{
	const std::string garbage = "this is not a picture at all";
	// The header is 11 bytes long, so 20 bytes leave 9 for pixels, only 3 of the 16 promised.
	const std::string truncated
	    = Ppm(4, 4, rgb_color{1, 2, 3, 255}).substr(0, 20);
	const struct {
		const char* name;
		const void* data;
		unsigned long length;
	} cases[] = {
	    {"text", garbage.data(), garbage.size()},
	    {"short picture", truncated.data(), truncated.size()},
	    {"no bytes", garbage.data(), 0},
	    {"null data", nullptr, 100},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		AlertLog log;
		VTImageObject empty;
		empty.Load("image/png", c.data, c.length);
		EXPECT_EQ(empty.image, nullptr);

		VTImageObject loaded;
		BBitmap* previous = Plain(3, 3, rgb_color{9, 9, 9, 255});
		loaded.image = previous;
		loaded.Load("image/png", c.data, c.length);
		EXPECT_EQ(loaded.image, previous);
		// Two entries, one for each of the two loads above; the log is created anew for each case.
		EXPECT_EQ(log.Seen(),
		    std::vector<std::string>(2, std::string(s_unableToLoad)));
	}
}

TEST(VTImageObject, CalcSizeFollowsTheModes)
{
	// Sizes count from the inclusive edges, so 640 x 480 "same as image" gives 639 x 479. The
	// proportional row count is x * H / W cut to a whole number but at least 1: 32 * 50 / 100 =
	// 16, while 32 * 19 / 999 would be 0 and becomes 1. "Same as image" has no such floor and may
	// give 0.
	const struct {
		const char* name;
		int width, height; // 0 for no picture
		int32 xMode, yMode;
		unsigned x, y;
	} cases[] = {
	    {"worked example", 101, 51, 0, 0, 32, 16},
	    {"same as image", 640, 480, 1, 2, 639, 479},
	    {"same as X", 640, 480, 1, 1, 639, 639},
	    {"tall, proportional", 51, 101, 0, 0, 32, 64},
	    {"very wide never gives 0", 1000, 20, 0, 0, 32, 1},
	    {"proportional to same as image", 21, 11, 1, 0, 20, 10},
	    {"one pixel wide", 1, 50, 1, 2, 0, 49},
	    {"one pixel wide, proportional", 1, 50, 0, 0, 32, 1},
	    {"one pixel tall", 50, 1, 1, 2, 49, 0},
	    {"other: without a panel", 101, 51, 2, 3, 1, 1},
	    {"Y same as other: X", 101, 51, 2, 1, 1, 1},
	    {"modes not offered count as the first", 101, 51, 9, -4, 32, 16},
	    {"no picture", 0, 0, 0, 0, 32, 1},
	    {"no picture, same as image", 0, 0, 1, 2, 0, 0},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VTImageObject object;
		if (c.width > 0)
			object.image = Plain(c.width, c.height, rgb_color{0, 0, 0, 255});
		object.xPointsMode = c.xMode;
		object.yPointsMode = c.yMode;
		// Starting from an unlikely value reveals an output that CalcSize leaves unwritten, even
		// where 0 is the expected answer.
		unsigned x = 12345, y = 12345;
		object.CalcSize(&x, &y);
		EXPECT_EQ(x, c.x);
		EXPECT_EQ(y, c.y);
	}
}

TEST(ReadPointCount, ReadsTheNumberAsStrtolDoes)
{
	// Leading blanks and a sign are accepted and reading stops at the first character that does
	// not fit, so "3.9" gives 3. The result is then held between 1 and 4294967295, which is why
	// zero, negative numbers, text without digits and null all give 1.
	const struct {
		const char* text;
		uint32 count;
	} cases[] = {
	    {"100", 100},
	    {"12abc", 12},
	    {"  \t+7", 7},
	    {"3.9", 3},
	    {"0", 1},
	    {"-5", 1},
	    {"abc", 1},
	    {"", 1},
	    {nullptr, 1},
	    {"4294967295", 4294967295u},
	    {"4294967296", 4294967295u},
	    {"99999999999999999999999", 4294967295u},
	    {"-99999999999999999999999", 1},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(ReadPointCount(c.text), c.count)
		    << (c.text != nullptr ? c.text : "(null)");
	}
}

TEST(VTImageObject, WorkedExampleBuildsTheDefaultGrid)
{
	// Four quadrants of different colours, each large enough that the
	// corner cells of the 32 x 16 grid see only their own colour.
	const rgb_color topLeft{200, 40, 90, 255};
	const rgb_color bottomRight{30, 160, 250, 255};
	VTImageObject object;
	object.image = Picture(101, 51, [&](int r, int c) {
		if (r < 25)
			return c < 50 ? topLeft : rgb_color{255, 255, 0, 255};
		return c < 50 ? rgb_color{0, 255, 255, 255} : bottomRight;
	});

	std::unique_ptr<VTPoints> points = Build(object);
	ASSERT_EQ(points->CountPoints(), 512u);
	for (unsigned k = 0; k < 512; k++) {
		const unsigned r = k / 32, c = k % 32;
		ASSERT_NEAR(X(*points, k), -1.0f + 2.0f * c / 31, 1e-6) << k;
		ASSERT_NEAR(Y(*points, k), 0.5f - 1.0f * r / 15, 1e-6) << k;
		ASSERT_EQ(Z(*points, k), 0.0f) << k;
	}
	// The corners are checked without tolerance, since the gradients must hit both ends exactly.
	EXPECT_EQ(X(*points, 0), -1.0f);
	EXPECT_EQ(Y(*points, 0), 0.5f);
	EXPECT_EQ(X(*points, 511), 1.0f);
	EXPECT_EQ(Y(*points, 511), -0.5f);
	EXPECT_TRUE(SameRgb(points->Colors()[0], topLeft));
	EXPECT_TRUE(SameRgb(points->Colors()[511], bottomRight));
}

TEST(VTImageObject, AspectFactorsFollowTheShapeWhenProportional)
{
	const struct {
		const char* name;
		int width, height;
		bool proportional;
		float xEdge, yEdge;
	} cases[] = {
	    {"wide", 101, 51, true, 1.0f, 0.5f},
	    {"tall", 51, 101, true, 0.5f, 1.0f},
	    {"square", 41, 41, true, 1.0f, 1.0f},
	    {"wide, free", 101, 51, false, 1.0f, 1.0f},
	    {"tall, free", 51, 101, false, 1.0f, 1.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VTImageObject object;
		object.image = Plain(c.width, c.height, rgb_color{5, 6, 7, 255});
		object.proportional = c.proportional;
		// The point counts stay at their default modes here; the proportional switch changes only
		// how far the grid reaches, not how many points it has.
		std::unique_ptr<VTPoints> points = Build(object);
		const unsigned last = points->CountPoints() - 1;
		ASSERT_GT(points->CountPoints(), 1u);
		EXPECT_EQ(X(*points, 0), -c.xEdge);
		EXPECT_EQ(X(*points, last), c.xEdge);
		EXPECT_EQ(Y(*points, 0), c.yEdge);
		EXPECT_EQ(Y(*points, last), -c.yEdge);
	}
}

TEST(VTImageObject, UpdateGivesExactlyWhatTheDefinitionBuilds)
{
	const struct {
		const char* name;
		int32 xMode, yMode;
		int32 order;
		bool ignoreBlack;
		bool proportional;
		int32 plane;
		bool height;
		float amplitude;
	} cases[] = {
	    {"defaults", 0, 0, 0, false, true, 0, false, 1},
	    {"same as image", 1, 2, 0, false, true, 0, false, 1},
	    {"not proportional", 1, 2, 0, false, false, 0, false, 1},
	    {"vertical", 1, 2, 1, false, true, 0, false, 1},
	    {"zig-zag, odd rows", 1, 2, 2, false, true, 0, false, 1},
	    {"zig-zag, even rows", 0, 0, 2, false, true, 0, false, 1},
	    {"ignore black", 1, 2, 0, true, true, 0, false, 1},
	    {"ignore black, vertical", 1, 2, 1, true, true, 0, false, 1},
	    {"ignore black, zig-zag", 0, 0, 2, true, true, 0, false, 1},
	    {"height", 1, 2, 0, false, true, 0, true, 1},
	    {"height, half amplitude", 0, 0, 0, false, true, 0, true, 0.37f},
	    {"height, ordered and thinned", 1, 2, 2, true, true, 0, true, 0.8f},
	    {"plane XZ", 1, 2, 0, false, true, 1, true, 1},
	    {"plane YZ", 1, 2, 1, false, true, 2, true, 1},
	    {"plane not offered", 1, 2, 0, false, true, 7, true, 1},
	    {"order not offered", 1, 2, 9, false, true, 0, false, 1},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VTImageObject object;
		// 23 x 18 pixels give 22 x 17 points at "same as image" and 32 x 24 by default, which is
		// how the zig-zag cases get an odd and an even number of rows. The height picture has
		// another shape so that it must be scaled separately.
		object.image = Blocks(23, 18, 7);
		if (c.height)
			object.heightImage = Blocks(13, 29, 11);
		object.xPointsMode = c.xMode;
		object.yPointsMode = c.yMode;
		object.order = c.order;
		object.ignoreBlack = c.ignoreBlack;
		object.proportional = c.proportional;
		object.plane = c.plane;
		object.heightAmplitude = c.amplitude;
		std::unique_ptr<VTPoints> expected = BuildByDefinition(object);
		std::unique_ptr<VTPoints> actual = Build(object);
		// Two empty sets would compare equal, so this guards against a case that passes without
		// testing anything.
		ASSERT_GT(expected->CountPoints(), 0u);
		ExpectSameSet(*actual, *expected);
	}
}

TEST(VTImageObject, ColourBytesComeBackAsSampled)
{
	// Every byte value in every channel, one per picture pixel; the grid
	// is sampled at "same as image", so check against the scaled grid.
	VTImageObject object;
	object.image = Picture(257, 4, [](int r, int c) {
		// The column wraps at 256, and the 257 pixels give a grid 256 points wide. Each row shifts
		// green by a further 85, so the channels do not run in step.
		const uint8 v = uint8(c);
		return rgb_color{v, uint8(v + 85 * r), uint8(255 - v), 255};
	});
	object.xPointsMode = 1;
	object.yPointsMode = 2;
	std::unique_ptr<VTPoints> points = Build(object);
	const std::unique_ptr<BBitmap> grid = SampleByHand(object.image, 256, 3);
	ASSERT_EQ(points->CountPoints(), 256u * 3u);
	for (unsigned k = 0; k < points->CountPoints(); k++) {
		const uint8* p = static_cast<const uint8*>(grid->Bits())
		                 + (k / 256) * grid->BytesPerRow() + 4 * (k % 256);
		ASSERT_TRUE(
		    SameRgb(points->Colors()[k], rgb_color{p[2], p[1], p[0], 0}))
		    << k;
	}
}

TEST(VTImageObject, OrdersListTheGridPositions)
{
	const struct {
		const char* name;
		int width, height; // the grid is one less each way
		int32 order;
		std::vector<unsigned> positions;
	} cases[] = {
	    {"horizontal with thinning off", 4, 3, 0, {0, 1, 2, 3, 4, 5}},
	    {"vertical 3 x 2", 4, 3, 1, {0, 3, 1, 4, 2, 5}},
	    {"zig-zag 3 x 3", 4, 4, 2, {0, 1, 2, 5, 4, 3, 6, 7, 8}},
	    {"zig-zag 3 x 2", 4, 3, 2, {0, 1, 2, 5, 4, 3}},
	    {"zig-zag one row", 5, 2, 2, {0, 1, 2, 3}},
	    {"vertical one column", 2, 4, 1, {0, 1, 2}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VTImageObject object;
		// Widely spaced colours, so that each cell stays unique after
		// the slight scaling.
		object.image = Picture(c.width, c.height, [](int r, int col) {
			// The largest column is 4, giving 250, so no colour wraps around and repeats another.
			return rgb_color{uint8(60 * col + 10), uint8(60 * r + 10), 99, 255};
		});
		object.xPointsMode = 1;
		object.yPointsMode = 2;
		std::unique_ptr<VTPoints> grid = Build(object);
		object.order = c.order;
		std::unique_ptr<VTPoints> ordered = Build(object);
		ASSERT_EQ(ordered->CountPoints(), c.positions.size());
		EXPECT_EQ(PositionsIn(*ordered, *grid), c.positions);
	}
}

TEST(VTImageObject, RandomOrderIsAPermutationDrawnFromRand)
{
	VTImageObject object;
	object.image = Picture(8, 6, [](int r, int c) {
		return rgb_color{uint8(30 * c + 5), uint8(40 * r + 5), 7, 255};
	});
	object.xPointsMode = 1;
	object.yPointsMode = 2;
	std::unique_ptr<VTPoints> grid = Build(object);
	// 8 x 6 pixels make 7 x 5 = 35 points, hence 140 swaps and 280 draws.
	const unsigned n = grid->CountPoints();
	ASSERT_EQ(n, 35u);

	// The swaps as defined: 4 N of them, each between the positions of two
	// draws of the low 15 bits of rand(), a draw of 32767 naming the last.
	std::srand(4242);
	std::vector<unsigned> expected(n);
	for (unsigned i = 0; i < n; i++)
		expected[i] = i;
	for (unsigned s = 0; s < 4 * n; s++) {
		// The two draws are separate statements because their order counts. With 35 points a draw
		// of 16384 names position 17, while 32767 would give 35 and is pulled back to 34. The
		// 64-bit type keeps the product from overflowing on large grids.
		const uint64_t r1 = unsigned(std::rand()) & 0x7fff;
		const uint64_t r2 = unsigned(std::rand()) & 0x7fff;
		std::swap(expected[std::min<uint64_t>(r1 * n / 32767, n - 1)],
		    expected[std::min<uint64_t>(r2 * n / 32767, n - 1)]);
	}
	const int afterExpected = std::rand();

	std::srand(4242);
	object.order = 3;
	std::unique_ptr<VTPoints> shuffled = Build(object);
	// Matching the next number after the shuffle shows that the build made exactly as many draws
	// as the definition, not just that it reached the same order.
	EXPECT_EQ(std::rand(), afterExpected);
	std::vector<unsigned> positions = PositionsIn(*shuffled, *grid);
	EXPECT_EQ(positions, expected);
	// Sorted, the positions must read 0 to 34, so no point was lost or listed twice.
	std::sort(positions.begin(), positions.end());
	for (unsigned i = 0; i < n; i++)
		ASSERT_EQ(positions[i], i);
}

TEST(VTImageObject, IgnoreBlackDropsOnlyPureBlackPoints)
{
	AlertLog log;
	VTImageObject black;
	black.image = Plain(40, 30, rgb_color{0, 0, 0, 255});
	black.ignoreBlack = true;
	EXPECT_EQ(Build(black)->CountPoints(), 0u);

	VTImageObject nearBlack;
	nearBlack.image = Plain(40, 30, rgb_color{0, 0, 1, 255});
	nearBlack.ignoreBlack = true;
	// A blue value of 1 is enough to survive. The count is 32 across and 32 * 29 / 39, cut down to
	// 23.
	EXPECT_EQ(Build(nearBlack)->CountPoints(), 32u * 23u);

	// A mixed picture keeps its other points in their order.
	VTImageObject mixed;
	mixed.image = Blocks(40, 30, 3);
	std::unique_ptr<VTPoints> all = Build(mixed);
	mixed.ignoreBlack = true;
	std::unique_ptr<VTPoints> kept = Build(mixed);
	std::vector<unsigned> expected;
	for (unsigned k = 0; k < all->CountPoints(); k++) {
		const rgb_color color = all->Colors()[k];
		if (color.red != 0 || color.green != 0 || color.blue != 0)
			expected.push_back(k);
	}
	// Makes sure that the picture really had black cells to drop; otherwise the comparison below
	// would prove nothing.
	ASSERT_LT(expected.size(), all->CountPoints());
	ASSERT_EQ(kept->CountPoints(), expected.size());
	for (unsigned i = 0; i < expected.size(); i++) {
		ASSERT_EQ(X(*kept, i), X(*all, expected[i]));
		ASSERT_EQ(Y(*kept, i), Y(*all, expected[i]));
		ASSERT_TRUE(SameRgb(kept->Colors()[i], all->Colors()[expected[i]]));
	}
	EXPECT_TRUE(log.Seen().empty());
}

TEST(VTImageObject, HeightPicturePushesPointsByBrightness)
{
	const struct {
		const char* name;
		rgb_color height;
		bool hasHeight;
		float amplitude;
		float z;
	} cases[] = {
	    {"white", {255, 255, 255, 255}, true, 0.75f, 0.75f},
	    {"black", {0, 0, 0, 255}, true, 0.75f, -0.75f},
	    {"white at full amplitude", {255, 255, 255, 255}, true, 1.0f, 1.0f},
	    {"amplitude 0 is flat", {255, 255, 255, 255}, true, 0.0f, 0.0f},
	    {"no height picture", {0, 0, 0, 0}, false, 0.75f, 0.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		VTImageObject object;
		object.image = Plain(30, 20, rgb_color{100, 100, 100, 255});
		// Height pictures are scaled onto the grid whatever their size.
		if (c.hasHeight)
			object.heightImage = Plain(7, 90, c.height);
		object.heightAmplitude = c.amplitude;
		std::unique_ptr<VTPoints> points = Build(object);
		ASSERT_EQ(points->CountPoints(), 32u * 20u);
		for (unsigned k = 0; k < points->CountPoints(); k++)
			ASSERT_EQ(Z(*points, k), c.z) << k;
	}

	// The weights 0.2, 0.7 and 0.1 of red, green and blue.
	VTImageObject green;
	green.image = Plain(30, 20, rgb_color{100, 100, 100, 255});
	green.heightImage = Plain(30, 20, rgb_color{0, 255, 0, 255});
	// Pure green has brightness 0.7 * 255 = 178.5, and 178.5 / 127.5 - 1 = 0.4, so mixed-up
	// weights would show.
	EXPECT_NEAR(Z(*Build(green), 0), 0.7 * 255 / 127.5 - 1, 1e-6);
}

TEST(VTImageObject, PlanesTurnTheGrid)
{
	VTImageObject object;
	object.image = Plain(101, 51, rgb_color{1, 2, 3, 255});
	std::unique_ptr<VTPoints> flat = Build(object);
	// The first point is the top-left one: (-1, 0.5, 0).
	object.plane = 1;
	std::unique_ptr<VTPoints> xz = Build(object);
	// Tolerances are needed because the quarter turn is a rounded angle, unlike the exact corner
	// checks on the flat grid.
	EXPECT_NEAR(X(*xz, 0), -1.0f, 1e-6);
	EXPECT_NEAR(Y(*xz, 0), 0.0f, 1e-6);
	EXPECT_NEAR(Z(*xz, 0), 0.5f, 1e-6);
	object.plane = 2;
	std::unique_ptr<VTPoints> yz = Build(object);
	EXPECT_NEAR(X(*yz, 0), 0.0f, 1e-6);
	EXPECT_NEAR(Y(*yz, 0), 0.5f, 1e-6);
	EXPECT_NEAR(Z(*yz, 0), 1.0f, 1e-6);
	ASSERT_EQ(xz->CountPoints(), flat->CountPoints());
	ASSERT_EQ(yz->CountPoints(), flat->CountPoints());
	for (unsigned k = 0; k < flat->CountPoints(); k++) {
		ASSERT_NEAR(Z(*xz, k), Y(*flat, k), 1e-6);
		ASSERT_NEAR(Z(*yz, k), -X(*flat, k), 1e-6);
	}
}

TEST(VTImageObject, DegeneratePicturesGiveNoPointsOrFiniteOnes)
{
	AlertLog log;
	// One pixel wide at "same as image": no grid, and no alert.
	VTImageObject thin;
	thin.image = Plain(1, 40, rgb_color{50, 60, 70, 255});
	thin.xPointsMode = 1;
	thin.yPointsMode = 2;
	// The width measures 0, so the grid is 0 x 39. That counts as an empty result rather than a
	// failure.
	EXPECT_EQ(Build(thin)->CountPoints(), 0u);

	// One pixel tall, proportional: one row at y = 0 with its colour.
	VTImageObject flat;
	flat.image = Plain(40, 1, rgb_color{50, 60, 70, 255});
	std::unique_ptr<VTPoints> row = Build(flat);
	ASSERT_EQ(row->CountPoints(), 32u);
	EXPECT_EQ(Y(*row, 0), 0.0f);
	EXPECT_TRUE(SameRgb(row->Colors()[31], rgb_color{50, 60, 70, 255}));

	// A single pixel measures 0 by 0; its points stay finite and span the
	// full width rather than dividing 0 by 0.
	VTImageObject dot;
	dot.image = Plain(1, 1, rgb_color{50, 60, 70, 255});
	std::unique_ptr<VTPoints> line = Build(dot);
	ASSERT_EQ(line->CountPoints(), 32u);
	EXPECT_EQ(X(*line, 0), -1.0f);
	EXPECT_EQ(X(*line, 31), 1.0f);
	for (unsigned k = 0; k < 32; k++)
		ASSERT_TRUE(std::isfinite(Y(*line, k))) << k;
	EXPECT_TRUE(log.Seen().empty());
}

TEST(VTImageObject, GridBeyondTheLimitIsRefusedWithTheLoaderAlert)
{
	// 2 x 65538 pixels: W = 1 and H = 65537, so 32 points across and
	// 32 x 65537 down, just over 2^26 points.
	AlertLog log;
	VTImageObject object;
	object.image = Plain(2, 65538, rgb_color{1, 1, 1, 255});
	unsigned x, y;
	object.CalcSize(&x, &y);
	// The product is 32 * 2097184 = 67109888, which is 1024 more than 2^26. The cast comes before
	// the multiplication so that the product is formed in 64 bits.
	ASSERT_GT(uint64_t(x) * y, s_maxImagePoints);
	std::unique_ptr<VTPoints> points = Build(object);
	ASSERT_NE(points, nullptr);
	// A refused grid still gives a valid, empty set, so callers need no null check, and exactly
	// one alert tells the user.
	EXPECT_EQ(points->CountPoints(), 0u);
	EXPECT_EQ(log.Seen(), std::vector<std::string>{s_unableToLoad});
}
