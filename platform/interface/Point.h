// A point of two floats, in the coordinates of whoever holds it.
#ifndef _POINT_H
#define _POINT_H

#include <SupportDefs.h>

// Pairs two floats with arithmetic done on each coordinate separately; BRect is only declared,
// which is enough for ConstrainTo()'s signature, but callers need its full definition.
class BRect;

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint() : x(0.0f), y(0.0f) {}
	constexpr BPoint(float x, float y) : x(x), y(y) {}

	void Set(float newX, float newY) { x = newX; y = newY; }
	void ConstrainTo(BRect rect);
	void PrintToStream() const;

	BPoint operator-() const { return BPoint(-x, -y); }
	BPoint operator+(const BPoint& other) const { return BPoint(x + other.x, y + other.y); }
	BPoint operator-(const BPoint& other) const { return BPoint(x - other.x, y - other.y); }
	BPoint& operator+=(const BPoint& other) { x += other.x; y += other.y; return *this; }
	BPoint& operator-=(const BPoint& other) { x -= other.x; y -= other.y; return *this; }
	// Exact, with no tolerance: coordinates that differ by a rounding error are unequal, and a NaN
	// makes a point unequal to itself.
	bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	bool operator!=(const BPoint& other) const { return !(*this == other); }
};

extern const BPoint B_ORIGIN;

#endif
