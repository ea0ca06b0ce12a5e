// Points and rectangles of floats; right and bottom edges are inclusive.

#include <Point.h>
#include <Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

const BPoint B_ORIGIN(0.0f, 0.0f);

void BPoint::ConstrainTo(BRect rect)
{
	// The lower bound is applied last, so it wins in an inverted rectangle: x = 5 with left 10 and
	// right 0 goes to 0 and then to 10.
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

void BPoint::PrintToStream() const
{
	std::printf("BPoint(x:%.0f, y:%.0f)\n", x, y);
}

namespace {

// Rounds a span up to whole pixels. A span beyond what int32 holds (or not
// a number) is clamped, since converting it unchecked is undefined.
int32 IntegerSpan(float span)
{
	// Worked in double because it holds both int32 limits exactly, while a float would round
	// INT32_MAX up to a value that does not fit.
	double rounded = std::ceil(static_cast<double>(span));
	if (std::isnan(rounded))
		return 0;
	return static_cast<int32>(
		std::clamp(rounded, double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

// The distance between the edges, not the number of pixels covered: 0 to 9 gives 9 though it
// covers ten pixels, and 0 to 9.5 gives 10.
int32 BRect::IntegerWidth() const
{
	return IntegerSpan(right - left);
}

int32 BRect::IntegerHeight() const
{
	return IntegerSpan(bottom - top);
}

// Negative values grow the rectangle. Edges may cross: 0 to 4 inset by 3 becomes 3 to 1.
BRect& BRect::InsetBy(float dx, float dy)
{
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
	return *this;
}

BRect& BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
	return *this;
}

BRect& BRect::OffsetTo(float x, float y)
{
	// The far edges come first because they need the old left and top: 10 to 30 moved to 5 gives
	// right = 5 + 30 - 10 = 25.
	right = x + right - left;
	bottom = y + bottom - top;
	left = x;
	top = y;
	return *this;
}

BRect BRect::InsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.InsetBy(dx, dy);
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	return copy.OffsetBy(dx, dy);
}

BRect BRect::OffsetToCopy(float x, float y) const
{
	BRect copy(*this);
	return copy.OffsetTo(x, y);
}

bool BRect::Contains(BPoint p) const
{
	return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
}

bool BRect::Contains(BRect other) const
{
	return other.left >= left && other.right <= right && other.top >= top
		&& other.bottom <= bottom;
}

bool BRect::Intersects(BRect other) const
{
	// An invalid rectangle meets nothing. Otherwise a shared edge is enough: 0 to 5 and 5 to 9
	// intersect at 5.
	if (!IsValid() || !other.IsValid())
		return false;
	return std::max(left, other.left) <= std::min(right, other.right)
		&& std::max(top, other.top) <= std::min(bottom, other.bottom);
}

// Rectangles that do not meet give an inverted result: 0 to 4 and 6 to 9 give left 6, right 4.
BRect BRect::operator&(BRect other) const
{
	return BRect(std::max(left, other.left), std::max(top, other.top),
		std::min(right, other.right), std::min(bottom, other.bottom));
}

BRect BRect::operator|(BRect other) const
{
	return BRect(std::min(left, other.left), std::min(top, other.top),
		std::max(right, other.right), std::max(bottom, other.bottom));
}

bool BRect::operator==(BRect other) const
{
	return left == other.left && top == other.top && right == other.right
		&& bottom == other.bottom;
}

void BRect::PrintToStream() const
{
	std::printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right,
		bottom);
}
