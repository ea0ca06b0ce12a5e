// The pixel formats of the four rasterizers and the passes they share,
// written once as templates over the format. A format says how wide its
// pixel is, how channel values become a pixel value, and how that value
// is combined with the pixel that is already there. For the rasterizer's
// own files (Draw3D.cpp, Draw3DFast32.cpp, Draw3DWorkers.cpp).
//
// The RGB formats combine by a per-channel maximum, which does not depend on
// the order of the writes. They therefore draw each dot's centre together
// with its halo in a single pass over the points, which gives the same
// pixels as drawing all centres last and reads each dot's memory once. The
// 8-bit format overwrites, so it keeps the two passes: halos (corners, then
// edges), then centres.
#ifndef _DRAW3D_PIXELS_H
#define _DRAW3D_PIXELS_H

#include "Draw3D.h"

#include <VTPoints.h>

#include <cstdint>

namespace Draw3DPixels {

// The channel values of one colour at one brightness, each 0 to 255.
struct Channels {
	int32 red;
	int32 green;
	int32 blue;
};

// The two brightnesses of a dot: b1 for the centre and the four edge
// pixels, b2 for the four corners.
struct Brightness {
	float edge;
	float corner;
};

// A brightness that is not a number (a zero radius or an infinite depth)
// is taken as 0, so the channel values stay defined for any input.
inline float Clamp01(float b)
{
	return b > 0.0f ? (b < 1.0f ? b : 1.0f) : 0.0f;
}

// Each expression is rounded to single precision on its own, in the order
// written: the results are fixed to that rounding.
inline Brightness BrightnessAt(float z, int32 radius, float k)
{
	const float t = z / float(radius);
	const float b = 1.0f - k + k * t;
	const float half = 0.5f * b;
	return {Clamp01(b), Clamp01(half)};
}

inline Channels Scale(float b, rgb_color c)
{
	return {int32(b * float(c.red)), int32(b * float(c.green)),
	    int32(b * float(c.blue))};
}

// A coordinate truncated toward zero, or false when it has no 32-bit
// integer value (not a number, infinite, or too large); no such position
// can lie inside the buffer.
inline bool Truncate(float v, int32& out)
{
	if (!(v >= -2147483648.0f && v < 2147483648.0f))
		return false;
	out = int32(v);
	return true;
}

// The buffer pixel of a position and whether its whole 3x3 dot lies inside
// one of the clipping rectangles. The strict comparisons keep the dot's
// border inside the rectangle; 64-bit sums keep far positions from wrapping
// into the picture.
inline bool Locate(const Draw3D& record, BPoint p, int64& px, int64& py)
{
	int32 x, y;
	if (!Truncate(p.x, x) || !Truncate(p.y, y))
		return false;
	px = int64(record.centerX) + x;
	py = int64(record.centerY) - y;
	for (int32 i = 0; i < record.clipCount; i++) {
		const clipping_rect& r = record.clipList[i];
		if (r.left < px && px < r.right && r.top < py && py < r.bottom)
			return true;
	}
	return false;
}

// The larger of two pixel values within one channel's mask.
inline uint32 MaxIn(uint32 a, uint32 b, uint32 mask)
{
	a &= mask;
	b &= mask;
	return a > b ? a : b;
}

struct Rgb32 {
	typedef uint32 Pixel;
	static const bool s_orderFree = true;

	Pixel Pack(Channels c) const
	{
		return (uint32(c.red) << 16) | (uint32(c.green) << 8) | uint32(c.blue);
	}
	static Pixel Combine(Pixel current, Pixel value)
	{
		return MaxIn(current, value, 0x00FF0000u)
		       | MaxIn(current, value, 0x0000FF00u)
		       | MaxIn(current, value, 0x000000FFu);
	}
};

struct Rgb15 {
	typedef uint16 Pixel;
	static const bool s_orderFree = true;

	Pixel Pack(Channels c) const
	{
		return Pixel(((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2)
		             | ((c.blue >> 3) & 0x1F));
	}
	static Pixel Combine(Pixel current, Pixel value)
	{
		return Pixel(MaxIn(current, value, 0x7C00u)
		             | MaxIn(current, value, 0x03E0u)
		             | MaxIn(current, value, 0x001Fu));
	}
};

struct Rgb16 {
	typedef uint16 Pixel;
	static const bool s_orderFree = true;

	Pixel Pack(Channels c) const
	{
		return Pixel(((c.red & 0xF8) << 8) | ((c.green & 0xFC) << 3)
		             | ((c.blue >> 3) & 0x1F));
	}
	static Pixel Combine(Pixel current, Pixel value)
	{
		return Pixel(MaxIn(current, value, 0xF800u)
		             | MaxIn(current, value, 0x07E0u)
		             | MaxIn(current, value, 0x001Fu));
	}
};

struct Indexed8 {
	typedef uint8 Pixel;
	static const bool s_orderFree = false;

	const uint8* indexMap;

	Pixel Pack(Channels c) const
	{
		return indexMap[((c.red & 0xF8) << 7) | ((c.green & 0xF8) << 2)
		                | ((c.blue >> 3) & 0x1F)];
	}
	static Pixel Combine(Pixel, Pixel value) { return value; }
};

// The pixels of one buffer, addressed by column and row.
template <class Pixel> struct Target {
	Pixel* pixels;
	int64 stride; // pixels from one row to the next

	Pixel* At(int64 px, int64 py) const { return pixels + py * stride + px; }
};

// The eight halo pixels of a dot: corners first, then edges, which is the
// order the overwriting format needs within one point.
template <class Format, class Pixel = typename Format::Pixel>
inline void Halo(Pixel* c, int64 stride, Pixel edge, Pixel corner)
{
	Pixel* up = c - stride;
	Pixel* down = c + stride;
	up[-1] = Format::Combine(up[-1], corner);
	up[1] = Format::Combine(up[1], corner);
	down[-1] = Format::Combine(down[-1], corner);
	down[1] = Format::Combine(down[1], corner);
	up[0] = Format::Combine(up[0], edge);
	c[-1] = Format::Combine(c[-1], edge);
	c[1] = Format::Combine(c[1], edge);
	down[0] = Format::Combine(down[0], edge);
}

// Step 2: the nine pixels of every dot the previous call drew become 0.
// A flagged position is cleared only while its dot still lies inside the
// clipping rectangles, so a record whose target changed under it cannot
// make the erase write outside the buffer.
template <class Format>
inline void ErasePrevious(
    Draw3D& record, const Target<typename Format::Pixel>& target)
{
	typedef typename Format::Pixel Pixel;
	if (record.drawnFlags == nullptr || record.drawnPositions == nullptr)
		return;
	for (uint32 i = 0; i < record.drawnCount; i++) {
		int64 px, py;
		if (record.drawnFlags[i] != 1
		    || !Locate(record, record.drawnPositions[i], px, py))
			continue;
		for (int64 dy = -1; dy <= 1; dy++) {
			Pixel* row = target.At(px, py + dy);
			row[-1] = 0;
			row[0] = 0;
			row[1] = 0;
		}
	}
}

// Steps 6 and 7 for the first `count` positions: halos (with the centres,
// where the format's combination is order-free), flags, then the centres
// of an overwriting format. Positions from `count` on are flagged 0.
template <class Format>
inline void DrawDots(Draw3D& record,
    const Target<typename Format::Pixel>& target, const Format& format,
    uint32 count, float k)
{
	typedef typename Format::Pixel Pixel;
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	uint8* flags = record.drawnFlags;
	for (uint32 i = 0; i < count; i++) {
		int64 px, py;
		flags[i] = Locate(record, record.nextPositions[i], px, py) ? 1 : 0;
		if (flags[i] == 0)
			continue;
		const Brightness b = BrightnessAt(coords[3 * i + 2], record.radius, k);
		const Pixel edge = format.Pack(Scale(b.edge, colors[i]));
		const Pixel corner = format.Pack(Scale(b.corner, colors[i]));
		Pixel* c = target.At(px, py);
		Halo<Format>(c, target.stride, edge, corner);
		if (Format::s_orderFree)
			*c = Format::Combine(*c, edge);
	}
	for (uint32 i = count; i < record.nextCount; i++)
		flags[i] = 0;
	if (Format::s_orderFree)
		return;
	for (uint32 i = 0; i < count; i++) {
		int64 px, py;
		if (flags[i] == 0 || !Locate(record, record.nextPositions[i], px, py))
			continue;
		const Brightness b = BrightnessAt(coords[3 * i + 2], record.radius, k);
		Pixel* c = target.At(px, py);
		*c = Format::Combine(*c, format.Pack(Scale(b.edge, colors[i])));
	}
}

} // namespace Draw3DPixels

#endif
