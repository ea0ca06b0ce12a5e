// An axis-aligned rectangle of floats.
//
// Right and bottom are inclusive, as everywhere on this platform: the frame
// (0, 0, 349, 29) covers 350 by 30 pixels, its Width() is 349 and its
// IntegerWidth() 349. A rectangle is valid while left <= right and
// top <= bottom; the default one, (0, 0, -1, -1), is not.
#ifndef _RECT_H
#define _RECT_H

#include <Point.h>

class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	constexpr BRect() : left(0), top(0), right(-1), bottom(-1) {}
	constexpr BRect(float l, float t, float r, float b)
		: left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x), top(leftTop.y), right(rightBottom.x),
		  bottom(rightBottom.y) {}

	void Set(float l, float t, float r, float b)
	{
		left = l; top = t; right = r; bottom = b;
	}

	BPoint LeftTop() const { return BPoint(left, top); }
	BPoint RightBottom() const { return BPoint(right, bottom); }
	BPoint LeftBottom() const { return BPoint(left, bottom); }
	BPoint RightTop() const { return BPoint(right, top); }
	void SetLeftTop(BPoint p) { left = p.x; top = p.y; }
	void SetRightBottom(BPoint p) { right = p.x; bottom = p.y; }
	void SetLeftBottom(BPoint p) { left = p.x; bottom = p.y; }
	void SetRightTop(BPoint p) { right = p.x; top = p.y; }

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }
	int32 IntegerWidth() const;
	int32 IntegerHeight() const;
	bool IsValid() const { return left <= right && top <= bottom; }

	BRect& InsetBy(float dx, float dy);
	BRect& InsetBy(BPoint delta) { return InsetBy(delta.x, delta.y); }
	BRect& OffsetBy(float dx, float dy);
	BRect& OffsetBy(BPoint delta) { return OffsetBy(delta.x, delta.y); }
	BRect& OffsetTo(float x, float y);
	BRect& OffsetTo(BPoint p) { return OffsetTo(p.x, p.y); }
	BRect InsetByCopy(float dx, float dy) const;
	BRect OffsetByCopy(float dx, float dy) const;
	BRect OffsetToCopy(float x, float y) const;

	bool Contains(BPoint p) const;
	bool Contains(BRect other) const;
	bool Intersects(BRect other) const;
	BRect operator&(BRect other) const;  // intersection
	BRect operator|(BRect other) const;  // smallest rectangle holding both

	bool operator==(BRect other) const;
	bool operator!=(BRect other) const { return !(*this == other); }

	void PrintToStream() const;
};

// A rectangle of whole pixels, as the platform hands out clipping regions:
// all four edges are inclusive, so (0, 0, 199, 99) covers 200 by 100 pixels.
typedef struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;
} clipping_rect;

#endif
