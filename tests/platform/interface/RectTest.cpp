/*
 * Checks the arithmetic of BRect and BPoint on plain values, with no window or application needed.
 * Edges are inclusive, so a rectangle's width is right minus left, one less than the pixels it
 * covers, and a right edge below the left one marks it invalid. The tests share no state; those
 * with tables loop over rows and use SCOPED_TRACE to tell which row failed.
 */
#include <Rect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(BRect, SizesCountInclusiveEdges)
{
	// BRect() has right and bottom one below left and top, hence -1 for both sizes. The integer
	// sizes round up: 10.25 - 0.5 = 9.75 gives 10.
	struct {
		BRect rect;
		float width, height;
		int32 integerWidth, integerHeight;
	} cases[] = {
		{BRect(0, 0, 349, 29), 349, 29, 349, 29},
		{BRect(10, 20, 10, 20), 0, 0, 0, 0},  // one pixel
		{BRect(0.5f, 0, 10.25f, 2.5f), 9.75f, 2.5f, 10, 3},  // rounded up
		{BRect(), -1, -1, -1, -1},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(::testing::Message() << row.rect.left << "," << row.rect.top
			<< "," << row.rect.right << "," << row.rect.bottom);
		EXPECT_FLOAT_EQ(row.rect.Width(), row.width);
		EXPECT_FLOAT_EQ(row.rect.Height(), row.height);
		EXPECT_EQ(row.rect.IntegerWidth(), row.integerWidth);
		EXPECT_EQ(row.rect.IntegerHeight(), row.integerHeight);
	}
}

TEST(BRect, IntegerSizesOfExtremeRectsAreClamped)
{
	float huge = std::numeric_limits<float>::max();
	float nan = std::numeric_limits<float>::quiet_NaN();
	// The subtraction overflows a float to infinity, and converting that to int32 is undefined in
	// C++, so the result has to be clamped before the cast.
	EXPECT_EQ(BRect(-huge, 0, huge, 0).IntegerWidth(), INT32_MAX);
	EXPECT_EQ(BRect(0, huge, 0, -huge).IntegerHeight(), INT32_MIN);
	// NaN compares false with everything, so range checks alone would let it through to the cast;
	// it must come out as 0.
	EXPECT_EQ(BRect(0, 0, nan, nan).IntegerWidth(), 0);
}

TEST(BRect, IsValidWhileEdgesAreInOrder)
{
	EXPECT_FALSE(BRect().IsValid());
	EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid());
	EXPECT_TRUE(BRect(0, 0, 349, 29).IsValid());
	EXPECT_FALSE(BRect(0, 0, -1, 5).IsValid());
	EXPECT_FALSE(BRect(0, 6, 5, 5).IsValid());
}

TEST(BRect, IntersectsAndUnites)
{
	struct {
		const char* name;
		BRect a, b;
		bool intersects;
		BRect intersection, united;
	} cases[] = {
		{"overlap", BRect(0, 0, 10, 10), BRect(5, 5, 20, 15), true,
			BRect(5, 5, 10, 10), BRect(0, 0, 20, 15)},
		{"shared corner", BRect(0, 0, 10, 10), BRect(10, 10, 20, 20), true,
			BRect(10, 10, 10, 10), BRect(0, 0, 20, 20)},
		{"inside", BRect(0, 0, 100, 100), BRect(10, 20, 30, 40), true,
			BRect(10, 20, 30, 40), BRect(0, 0, 100, 100)},
		{"apart", BRect(0, 0, 10, 10), BRect(11, 0, 20, 10), false,
			BRect(11, 0, 10, 10), BRect(0, 0, 20, 10)},
		{"invalid", BRect(0, 0, 10, 10), BRect(), false,
			BRect(0, 0, -1, -1), BRect(0, 0, 10, 10)},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.name);
		EXPECT_EQ(row.a.Intersects(row.b), row.intersects);
		EXPECT_EQ(row.b.Intersects(row.a), row.intersects);
		EXPECT_EQ(row.a & row.b, row.intersection);
		EXPECT_EQ(row.b & row.a, row.intersection);
		// The intersection takes the larger left and top and the smaller right and bottom. For
		// "apart" that gives left 11 and right 10, so an empty overlap shows as an invalid
		// rectangle.
		EXPECT_EQ((row.a & row.b).IsValid(), row.intersects);
		EXPECT_EQ(row.a | row.b, row.united);
	}
}

TEST(BRect, ContainsItsEdges)
{
	BRect rect(0, 0, 349, 29);
	EXPECT_TRUE(rect.Contains(BPoint(0, 0)));
	EXPECT_TRUE(rect.Contains(BPoint(349, 29)));
	EXPECT_FALSE(rect.Contains(BPoint(349.5f, 29)));
	EXPECT_FALSE(rect.Contains(BPoint(-0.5f, 10)));
	EXPECT_TRUE(rect.Contains(rect));
	EXPECT_TRUE(rect.Contains(BRect(10, 10, 20, 20)));
	EXPECT_FALSE(rect.Contains(BRect(10, 10, 350, 20)));
}

TEST(BRect, MovesAndInsetsKeepingOrChangingSize)
{
	BRect rect(100, 80, 499, 379);
	EXPECT_EQ(rect.OffsetToCopy(0, 0), BRect(0, 0, 399, 299));
	EXPECT_EQ(rect.OffsetByCopy(-100, 20), BRect(0, 100, 399, 399));
	EXPECT_EQ(rect.InsetByCopy(10, 20), BRect(110, 100, 489, 359));
	EXPECT_EQ(rect.InsetByCopy(-1, -1), BRect(99, 79, 500, 380));
	EXPECT_EQ(rect, BRect(100, 80, 499, 379));  // the copies left it alone

	// These calls change rect itself and chain: the move gives (1, 2, 400, 301), then the inset
	// takes one from each side.
	rect.OffsetTo(BPoint(1, 2)).InsetBy(BPoint(1, 1));
	EXPECT_EQ(rect, BRect(2, 3, 399, 300));
	// Six off both sides leaves left 6 and right 4; the edges cross instead of stopping at the
	// middle.
	EXPECT_FALSE(BRect(0, 0, 10, 10).InsetBy(6, 0).IsValid());
}

TEST(BRect, CornersMatchEdges)
{
	BRect rect(1, 2, 3, 4);
	EXPECT_EQ(rect.LeftTop(), BPoint(1, 2));
	EXPECT_EQ(rect.RightBottom(), BPoint(3, 4));
	EXPECT_EQ(rect.LeftBottom(), BPoint(1, 4));
	EXPECT_EQ(rect.RightTop(), BPoint(3, 2));
	rect.SetRightBottom(BPoint(9, 8));
	EXPECT_EQ(rect, BRect(BPoint(1, 2), BPoint(9, 8)));
}

TEST(BPoint, ConstrainsToARect)
{
	BRect rect(0, 0, 10, 20);
	struct {
		BPoint point, expected;
	} cases[] = {
		{BPoint(5, 5), BPoint(5, 5)},
		{BPoint(-3, 25), BPoint(0, 20)},
		{BPoint(11, -1), BPoint(10, 0)},
		{BPoint(10, 20), BPoint(10, 20)},
	};
	// Each row is copied because ConstrainTo changes the point in place.
	for (auto row : cases) {
		SCOPED_TRACE(::testing::Message() << row.point.x << "," << row.point.y);
		row.point.ConstrainTo(rect);
		EXPECT_EQ(row.point, row.expected);
	}
}
