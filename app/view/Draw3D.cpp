// The four rasterizers share one algorithm, written once as a template over
// the pixel format. A format says how wide its pixel is, how channel values
// become a pixel value, and how that value is combined with the pixel that
// is already there.
//
// The RGB formats combine by a per-channel maximum, which does not depend on
// the order of the writes. They therefore draw each dot's centre together
// with its halo in a single pass over the points, which gives the same
// pixels as drawing all centres last and reads each dot's memory once. The
// 8-bit format overwrites, so it keeps the two passes: halos (corners, then
// edges), then centres.
#include "Draw3D.h"

#include <VTPoints.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Processors with AVX2 shade eight points at a time; the choice is made
// at run time, so the build runs on any x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#define VT_DRAW3D_AVX2
#include <immintrin.h>
#endif

namespace {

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
void ErasePrevious(Draw3D& record, const Target<typename Format::Pixel>& target)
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
void DrawDots(Draw3D& record, const Target<typename Format::Pixel>& target,
    const Format& format, uint32 count, float k)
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

#if defined(__SSE2__)

// The 32-bit rasterizer's erase and drawing passes for the 3D window's
// single clipping rectangle. They give the same pixels and flags as
// ErasePrevious and DrawDots: the brightness runs through the same
// single-precision operations in the same order, the clamps send a
// brightness that is not a number to 0 as Clamp01 does, and the per-byte
// maximum is the per-channel maximum once the top byte is cleared.
//
// The time of a frame goes to memory: the dots land at random places of a
// buffer larger than the processor's near caches. Each pass therefore runs
// in two steps over blocks of points:
//   1. a vector step reads the positions (and, to draw, the depths and
//      colours), tests them against the rectangle, and leaves for each
//      point its pixel index, its kind and its two packed colours in a
//      small ring;
//   2. a scatter step takes the ring in order and does only the pixel work
//      of each dot, asking for the rows of the dot a fixed distance ahead
//      so that many of them are on their way at once.
// The vector step runs one block ahead of the scatter, so the entries
// that the scatter looks ahead at are always filled.
namespace Fast32 {

// Points per block, and the ring that holds two blocks.
const uint32 s_block = 256;
const uint32 s_ring = 2 * s_block;
// How many points ahead the scatter asks for rows: enough to cover the
// cache's latency, few enough that the requests fit the processor's queue
// of outstanding misses.
const uint32 s_ahead = 16;

// One rectangle with the centre folded in: a position (X, Y) is visible when
// minX < X < maxX and minY < Y < maxY.
struct Window {
	int32 minX, maxX, minY, maxY;
	int32 stride; // pixels from one row to the next
};

// The fast passes take the single clipping rectangle of the 3D window, with
// its corner at or right of and below the buffer's origin, in rows of at
// least four pixels, at coordinates small enough that the folded bounds stay
// far from overflow and that every visible pixel index fits 32 bits.
bool Applies(const Draw3D& record, Window& window)
{
	const int64 limit = int64(1) << 28;
	if (record.clipCount != 1 || record.bytesPerRow < 16)
		return false;
	const clipping_rect& r = record.clipList[0];
	if (r.left < 0 || r.top < 0 || r.right > limit || r.bottom > limit)
		return false;
	if (record.centerX < -limit || record.centerX > limit
	    || record.centerY < -limit || record.centerY > limit)
		return false;
	const int64 stride = record.bytesPerRow / 4;
	if ((int64(r.bottom) + 1) * stride + r.right + 2 > INT32_MAX)
		return false;
	window = {r.left - record.centerX, r.right - record.centerX,
	    record.centerY - r.bottom, record.centerY - r.top, int32(stride)};
	return true;
}

// What the scatter does with a ring entry.
enum Kind : uint8 {
	s_skip = 0,   // not visible: nothing
	s_wide = 1,   // each row of the dot read and written four pixels wide
	s_narrow = 2, // the dot ends a buffer row: its pixels one by one
};

// The ring of shaded points. Entry i & (s_ring - 1) belongs to point i.
// The colours of a point are packed as one 64-bit word, corner in the low
// half and edge in the high half, so that one load gives both.
struct Ring {
	alignas(64) int32 index[s_ring]; // pixel index of the dot's centre
	alignas(64) uint64 colors[s_ring];
	alignas(64) uint8 kind[s_ring];
};

// The flag bytes (0 or 1) of an 8-bit mask, lowest bit first, and its
// lookup table.
constexpr uint64 FlagBytes(uint32 mask)
{
	uint64 bytes = 0;
	for (int32 j = 0; j < 8; j++)
		bytes |= uint64((mask >> j) & 1) << (8 * j);
	return bytes;
}

struct FlagTable {
	uint64 bytes[256];
	constexpr FlagTable() : bytes()
	{
		for (uint32 m = 0; m < 256; m++)
			bytes[m] = FlagBytes(m);
	}
};

constexpr FlagTable s_flagTable;

// Stores the bytes of the low `count` bits of a mask.
inline void StoreMaskBytes(uint8* to, uint32 mask, uint32 count)
{
	const uint64 bytes = s_flagTable.bytes[mask & 0xFF];
	std::memcpy(to, &bytes, count);
}

// The kinds of visible points, from the masks of visible and wide ones.
inline uint64 KindBytes(uint32 visible, uint32 wide)
{
	return s_flagTable.bytes[visible & 0xFF]
	       + s_flagTable.bytes[visible & ~wide & 0xFF];
}

// The address of a pixel as a plain number: the scatter asks for rows of
// entries that may be stale, and a request for any address is harmless.
inline const char* PixelAddress(const void* pixels, int64 index)
{
	return reinterpret_cast<const char*>(
	    reinterpret_cast<uintptr_t>(pixels) + uintptr_t(index * 4));
}

// Asks for the three rows of the dot around a centre pixel, to be changed.
inline void Prefetch(const void* pixels, int32 index, int32 stride)
{
	const char* left = PixelAddress(pixels, int64(index) - 1);
	__builtin_prefetch(left - 4 * int64(stride), 1, 3);
	__builtin_prefetch(left, 1, 3);
	__builtin_prefetch(left + 4 * int64(stride), 1, 3);
}

// One point, shaded without vectors: for the last few points of a frame.
// It computes what the vector steps compute, through the plain pass's own
// functions.
inline void ShadeOne(const Draw3D& record, const Window& w, uint32 i, float k,
    Ring& ring, uint8* flags)
{
	const uint32 slot = i & (s_ring - 1);
	int64 px, py;
	const bool visible = Locate(record, record.nextPositions[i], px, py);
	flags[i] = visible ? 1 : 0;
	ring.kind[slot] = s_skip;
	if (!visible)
		return;
	const Brightness b = BrightnessAt(
	    record.transformed->Coords()[3 * size_t(i) + 2], record.radius, k);
	const rgb_color c = record.transformed->Colors()[i];
	const Rgb32 format;
	ring.index[slot] = int32(py * w.stride + px);
	ring.colors[slot] = (uint64(format.Pack(Scale(b.edge, c))) << 32)
	                    | format.Pack(Scale(b.corner, c));
	ring.kind[slot] = px + 2 < w.stride ? s_wide : s_narrow;
}

inline __m128 Clamp01x4(__m128 b)
{
	// max_ps returns its second operand when the first is not a number.
	return _mm_min_ps(_mm_max_ps(b, _mm_setzero_ps()), _mm_set1_ps(1.0f));
}

inline __m128i Pack4(__m128 b, __m128 red, __m128 green, __m128 blue)
{
	const __m128i r = _mm_cvttps_epi32(_mm_mul_ps(b, red));
	const __m128i g = _mm_cvttps_epi32(_mm_mul_ps(b, green));
	const __m128i bl = _mm_cvttps_epi32(_mm_mul_ps(b, blue));
	return _mm_or_si128(
	    _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), bl);
}

// The clip test of four positions from p on, as a lane mask, and their
// columns and rows. A coordinate without a 32-bit value converts to
// INT32_MIN, which lies below every bound that Applies accepts: such a
// position is invisible, as the plain pass finds.
inline __m128i Visible4(const Draw3D& record, const Window& w, const BPoint* p,
    __m128i& col, __m128i& row)
{
	const __m128 a = _mm_loadu_ps(&p[0].x);
	const __m128 b = _mm_loadu_ps(&p[2].x);
	const __m128i x
	    = _mm_cvttps_epi32(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
	const __m128i y
	    = _mm_cvttps_epi32(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
	const __m128i inX
	    = _mm_and_si128(_mm_cmpgt_epi32(x, _mm_set1_epi32(w.minX)),
	        _mm_cmplt_epi32(x, _mm_set1_epi32(w.maxX)));
	const __m128i inY
	    = _mm_and_si128(_mm_cmpgt_epi32(y, _mm_set1_epi32(w.minY)),
	        _mm_cmplt_epi32(y, _mm_set1_epi32(w.maxY)));
	col = _mm_add_epi32(_mm_set1_epi32(record.centerX), x);
	row = _mm_sub_epi32(_mm_set1_epi32(record.centerY), y);
	return _mm_and_si128(inX, inY);
}

// Pixel indexes row x stride + column of four points; the lanes of
// invisible points hold 0. SSE2 multiplies two lanes at a time.
inline __m128i Index4(__m128i col, __m128i row, __m128i visible, int32 stride)
{
	const __m128i s = _mm_set1_epi32(stride);
	const __m128i even = _mm_mul_epu32(row, s);
	const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(row, 32), s);
	const __m128i product
	    = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
	        _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
	return _mm_and_si128(_mm_add_epi32(product, col), visible);
}

// Tests and shades the four points from i on into the ring and flags them.
inline void Shade4(const Draw3D& record, const Window& w, uint32 i, float k,
    Ring& ring, uint8* flags)
{
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	const uint32 slot = i & (s_ring - 1);

	__m128i col, row;
	const __m128i visible
	    = Visible4(record, w, record.nextPositions + i, col, row);
	_mm_store_si128(reinterpret_cast<__m128i*>(ring.index + slot),
	    Index4(col, row, visible, w.stride));
	const __m128i wide = _mm_cmplt_epi32(
	    _mm_add_epi32(col, _mm_set1_epi32(2)), _mm_set1_epi32(w.stride));
	const uint32 mask = uint32(_mm_movemask_ps(_mm_castsi128_ps(visible)));
	const uint32 wideMask = uint32(_mm_movemask_ps(_mm_castsi128_ps(wide)));
	StoreMaskBytes(flags + i, mask, 4);
	const uint64 kinds = KindBytes(mask, wideMask);
	std::memcpy(ring.kind + slot, &kinds, 4);

	// Brightness and colour, in the order and rounding of BrightnessAt.
	const float* p = coords + 3 * size_t(i) + 2;
	const __m128 z = _mm_setr_ps(p[0], p[3], p[6], p[9]);
	const __m128 t = _mm_div_ps(z, _mm_set1_ps(float(record.radius)));
	const __m128 kk = _mm_set1_ps(k);
	const __m128 raw
	    = _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.0f), kk), _mm_mul_ps(kk, t));
	const __m128 b1 = Clamp01x4(raw);
	const __m128 b2 = Clamp01x4(_mm_mul_ps(_mm_set1_ps(0.5f), raw));
	const __m128i c
	    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
	const __m128i byte = _mm_set1_epi32(0xFF);
	const __m128 red = _mm_cvtepi32_ps(_mm_and_si128(c, byte));
	const __m128 green
	    = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 8), byte));
	const __m128 blue
	    = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 16), byte));
	const __m128i edge = Pack4(b1, red, green, blue);
	const __m128i corner = Pack4(b2, red, green, blue);
	__m128i* to = reinterpret_cast<__m128i*>(ring.colors + slot);
	_mm_store_si128(to, _mm_unpacklo_epi32(corner, edge));
	_mm_store_si128(to + 1, _mm_unpackhi_epi32(corner, edge));
}

typedef void (*BlockShader)(const Draw3D& record, const Window& w, uint32 first,
    uint32 end, float k, Ring& ring, uint8* flags);

void ShadeBlock(const Draw3D& record, const Window& w, uint32 first, uint32 end,
    float k, Ring& ring, uint8* flags)
{
	uint32 i = first;
	for (; i + 4 <= end; i += 4)
		Shade4(record, w, i, k, ring, flags);
	for (; i < end; i++)
		ShadeOne(record, w, i, k, ring, flags);
}

#if defined(VT_DRAW3D_AVX2)

// Shade4 on eight points at once, for processors with AVX2: the same
// operations on the same values, so the same bits.
__attribute__((target("avx2"))) inline void Shade8(const Draw3D& record,
    const Window& w, uint32 i, float k, Ring& ring, uint8* flags)
{
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	const uint32 slot = i & (s_ring - 1);

	// Position and clip test; the shuffle leaves the 128-bit halves
	// interleaved, and the permute puts the eight points back in order.
	const __m256 a = _mm256_loadu_ps(&record.nextPositions[i].x);
	const __m256 b = _mm256_loadu_ps(&record.nextPositions[i + 4].x);
	const __m256 xs = _mm256_castpd_ps(_mm256_permute4x64_pd(
	    _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
	    _MM_SHUFFLE(3, 1, 2, 0)));
	const __m256 ys = _mm256_castpd_ps(_mm256_permute4x64_pd(
	    _mm256_castps_pd(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
	    _MM_SHUFFLE(3, 1, 2, 0)));
	const __m256i x = _mm256_cvttps_epi32(xs);
	const __m256i y = _mm256_cvttps_epi32(ys);
	const __m256i inX
	    = _mm256_and_si256(_mm256_cmpgt_epi32(x, _mm256_set1_epi32(w.minX)),
	        _mm256_cmpgt_epi32(_mm256_set1_epi32(w.maxX), x));
	const __m256i inY
	    = _mm256_and_si256(_mm256_cmpgt_epi32(y, _mm256_set1_epi32(w.minY)),
	        _mm256_cmpgt_epi32(_mm256_set1_epi32(w.maxY), y));
	const __m256i visible = _mm256_and_si256(inX, inY);
	const __m256i col = _mm256_add_epi32(_mm256_set1_epi32(record.centerX), x);
	const __m256i row = _mm256_sub_epi32(_mm256_set1_epi32(record.centerY), y);
	const __m256i strideV = _mm256_set1_epi32(w.stride);
	const __m256i index = _mm256_and_si256(
	    _mm256_add_epi32(_mm256_mullo_epi32(row, strideV), col), visible);
	_mm256_store_si256(reinterpret_cast<__m256i*>(ring.index + slot), index);
	const __m256i wide = _mm256_cmpgt_epi32(
	    strideV, _mm256_add_epi32(col, _mm256_set1_epi32(2)));
	const uint32 mask
	    = uint32(_mm256_movemask_ps(_mm256_castsi256_ps(visible)));
	const uint32 wideMask
	    = uint32(_mm256_movemask_ps(_mm256_castsi256_ps(wide)));
	StoreMaskBytes(flags + i, mask, 8);
	const uint64 kinds = KindBytes(mask, wideMask);
	std::memcpy(ring.kind + slot, &kinds, 8);

	// Brightness and colour.
	const float* p = coords + 3 * size_t(i) + 2;
	const __m256 z
	    = _mm256_setr_ps(p[0], p[3], p[6], p[9], p[12], p[15], p[18], p[21]);
	const __m256 t = _mm256_div_ps(z, _mm256_set1_ps(float(record.radius)));
	const __m256 kk = _mm256_set1_ps(k);
	const __m256 raw = _mm256_add_ps(
	    _mm256_sub_ps(_mm256_set1_ps(1.0f), kk), _mm256_mul_ps(kk, t));
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 b1
	    = _mm256_min_ps(_mm256_max_ps(raw, _mm256_setzero_ps()), one);
	const __m256 b2
	    = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), raw),
	                        _mm256_setzero_ps()),
	        one);
	const __m256i c
	    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors + i));
	const __m256i byte = _mm256_set1_epi32(0xFF);
	const __m256 red = _mm256_cvtepi32_ps(_mm256_and_si256(c, byte));
	const __m256 green
	    = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 8), byte));
	const __m256 blue
	    = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(c, 16), byte));
	__m256i packed[2];
	for (int32 n = 0; n < 2; n++) {
		const __m256 bright = n == 0 ? b1 : b2;
		const __m256i r = _mm256_cvttps_epi32(_mm256_mul_ps(bright, red));
		const __m256i gr = _mm256_cvttps_epi32(_mm256_mul_ps(bright, green));
		const __m256i bl = _mm256_cvttps_epi32(_mm256_mul_ps(bright, blue));
		packed[n] = _mm256_or_si256(
		    _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(gr, 8)),
		    bl);
	}
	// Pairs (corner, edge) of points 0, 1, 4, 5 and 2, 3, 6, 7, put back in
	// order across the halves.
	const __m256i low = _mm256_unpacklo_epi32(packed[1], packed[0]);
	const __m256i high = _mm256_unpackhi_epi32(packed[1], packed[0]);
	__m256i* to = reinterpret_cast<__m256i*>(ring.colors + slot);
	_mm256_store_si256(to, _mm256_permute2x128_si256(low, high, 0x20));
	_mm256_store_si256(to + 1, _mm256_permute2x128_si256(low, high, 0x31));
}

__attribute__((target("avx2"))) void ShadeBlock8(const Draw3D& record,
    const Window& w, uint32 first, uint32 end, float k, Ring& ring,
    uint8* flags)
{
	uint32 i = first;
	for (; i + 8 <= end; i += 8)
		Shade8(record, w, i, k, ring, flags);
	for (; i + 4 <= end; i += 4)
		Shade4(record, w, i, k, ring, flags);
	for (; i < end; i++)
		ShadeOne(record, w, i, k, ring, flags);
}

#endif

// The shading of the processor at hand, chosen once.
BlockShader ChooseShader()
{
#if defined(VT_DRAW3D_AVX2)
	if (__builtin_cpu_supports("avx2"))
		return ShadeBlock8;
#endif
	return ShadeBlock;
}

// The three rows of a dot, four pixels each from the left neighbour of
// the centre on. The fourth lane of the values is 0 and the mask keeps it,
// so the fourth pixel is written back as it was. All three rows are read
// before any is written: rows of a buffer 4,096 bytes wide share their low
// address bits, and a load that follows a store with the same low bits
// waits for it.
inline void Rows3(uint32* centre, int32 stride, uint64 colors)
{
	const __m128i pair = _mm_cvtsi64_si128(int64(colors));
	// (corner, edge, corner, 0) and (edge, edge, edge, 0).
	const __m128i outer = _mm_shuffle_epi32(pair, _MM_SHUFFLE(3, 0, 1, 0));
	const __m128i middle = _mm_shuffle_epi32(pair, _MM_SHUFFLE(2, 1, 1, 1));
	const __m128i keep = _mm_setr_epi32(0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, -1);
	__m128i* up = reinterpret_cast<__m128i*>(centre - 1 - stride);
	__m128i* mid = reinterpret_cast<__m128i*>(centre - 1);
	__m128i* down = reinterpret_cast<__m128i*>(centre - 1 + stride);
	const __m128i a = _mm_loadu_si128(up);
	const __m128i b = _mm_loadu_si128(mid);
	const __m128i c = _mm_loadu_si128(down);
	_mm_storeu_si128(up, _mm_and_si128(_mm_max_epu8(a, outer), keep));
	_mm_storeu_si128(mid, _mm_and_si128(_mm_max_epu8(b, middle), keep));
	_mm_storeu_si128(down, _mm_and_si128(_mm_max_epu8(c, outer), keep));
}

// A dot in the last columns of a row, whose fourth pixel would lie beyond
// the buffer: its nine pixels one by one.
inline void Narrow(uint32* centre, int32 stride, uint64 colors)
{
	const uint32 edge = uint32(colors >> 32);
	const uint32 corner = uint32(colors);
	Halo<Rgb32>(centre, stride, edge, corner);
	*centre = Rgb32::Combine(*centre, edge);
}

// Combines the dots of the points first to end - 1 into the buffer, asking
// for the rows s_ahead points on. Those entries belong to this block or the
// next, which is shaded already; beyond the frame's last point they are
// stale or zero, and asking for them does no harm.
inline void SplatBlock(
    uint32* pixels, int32 stride, uint32 first, uint32 end, const Ring& ring)
{
	for (uint32 i = first; i < end; i++) {
		Prefetch(pixels, ring.index[(i + s_ahead) & (s_ring - 1)], stride);
		const uint32 slot = i & (s_ring - 1);
		const uint8 kind = ring.kind[slot];
		if (kind == s_skip)
			continue;
		uint32* centre = pixels + ring.index[slot];
		if (kind == s_wide)
			Rows3(centre, stride, ring.colors[slot]);
		else
			Narrow(centre, stride, ring.colors[slot]);
	}
}

// Steps 6 and 7 for the points first to end - 1 (first a multiple of
// eight), into `pixels`, flags into `flags`: shading one block ahead of
// the scatter.
void DrawDots(const Draw3D& record, const Window& w, uint32 first, uint32 end,
    float k, uint32* pixels, uint8* flags)
{
	static const BlockShader shade = ChooseShader();
	Ring ring;
	std::memset(ring.index, 0, sizeof ring.index);
	auto blockEnd
	    = [end](uint32 at) { return end - at < s_block ? end : at + s_block; };
	if (first < end)
		shade(record, w, first, blockEnd(first), k, ring, flags);
	for (uint32 at = first; at < end; at += s_block) {
		const uint32 stop = blockEnd(at);
		if (stop < end)
			shade(record, w, stop, blockEnd(stop), k, ring, flags);
		SplatBlock(pixels, w.stride, at, stop, ring);
	}
}

// The erase of step 2, in two steps per block: the flagged positions whose
// dot still lies inside the rectangle are found four at a time, and their
// nine pixels become 0, three per row in one 8-byte and one 4-byte store.
// Asking for the rows ahead does not pay here: the stores need no data,
// and the processor keeps enough of them waiting on their own.
void FindErased(
    const Draw3D& record, const Window& w, uint32 first, uint32 end, Ring& ring)
{
	uint32 i = first;
	for (; i + 4 <= end; i += 4) {
		const uint32 slot = i & (s_ring - 1);
		__m128i col, row;
		const __m128i visible
		    = Visible4(record, w, record.drawnPositions + i, col, row);
		_mm_store_si128(reinterpret_cast<__m128i*>(ring.index + slot),
		    Index4(col, row, visible, w.stride));
		// Only a flag byte of 1 marks a drawn dot.
		int32 flagged;
		std::memcpy(&flagged, record.drawnFlags + i, 4);
		const __m128i ones
		    = _mm_cmpeq_epi8(_mm_cvtsi32_si128(flagged), _mm_set1_epi8(1));
		const uint32 mask = uint32(_mm_movemask_ps(_mm_castsi128_ps(visible)))
		                    & uint32(_mm_movemask_epi8(ones));
		StoreMaskBytes(ring.kind + slot, mask, 4);
	}
	for (; i < end; i++) {
		const uint32 slot = i & (s_ring - 1);
		int64 px, py;
		ring.kind[slot] = s_skip;
		if (record.drawnFlags[i] == 1
		    && Locate(record, record.drawnPositions[i], px, py)) {
			ring.index[slot] = int32(py * w.stride + px);
			ring.kind[slot] = s_wide;
		}
	}
}

inline void ClearRow(uint32* left)
{
	const uint64 zero = 0;
	std::memcpy(left, &zero, 8);
	left[2] = 0;
}

// Step 2 for the last call's points first to end - 1 (first a multiple of
// four), in `pixels`.
void ErasePrevious(const Draw3D& record, const Window& w, uint32 first,
    uint32 end, uint32* pixels)
{
	if (record.drawnFlags == nullptr || record.drawnPositions == nullptr)
		return;
	const int32 stride = w.stride;
	Ring ring;
	for (uint32 at = first; at < end; at += s_block) {
		const uint32 stop = end - at < s_block ? end : at + s_block;
		FindErased(record, w, at, stop, ring);
		for (uint32 i = at; i < stop; i++) {
			const uint32 slot = i & (s_ring - 1);
			if (ring.kind[slot] == s_skip)
				continue;
			uint32* left = pixels + ring.index[slot] - 1;
			ClearRow(left - stride);
			ClearRow(left);
			ClearRow(left + stride);
		}
	}
}

// --- on the workers ---------------------------------------------------------

// Frames from this many points on are drawn on the workers: below, the
// parts' pictures cost more to combine than the dots take to draw.
const uint32 s_workersFrom = 200000;
// The parts' pictures together stay within this many bytes; on a large
// screen fewer parts draw.
const uint64 s_picturesBudget = uint64(128) << 20;

// Points [first, end) of `count` that a part draws: whole blocks, in order.
inline void RangeOf(
    uint32 count, size_t part, size_t parts, uint32& first, uint32& end)
{
	const uint64 blocks = (uint64(count) + s_block - 1) / s_block;
	first = uint32(std::min<uint64>(count, blocks * part / parts * s_block));
	end = uint32(
	    std::min<uint64>(count, blocks * (part + 1) / parts * s_block));
}

// A part draws at least this many points: fewer, and its picture costs
// more to clear and combine than its dots take to draw.
const uint32 s_pointsPerPart = 125000;

// How many parts draw a frame of `count` points into a buffer of `pixels`
// pixels.
inline size_t PartsFor(
    const Draw3DWorkers& workers, uint32 count, uint64 pixels)
{
	const uint64 fit = s_picturesBudget / std::max<uint64>(4 * pixels, 1);
	const uint64 enough = std::max<uint64>(2, count / s_pointsPerPart);
	return size_t(std::min<uint64>({workers.Count(), fit, enough}));
}

// The pixels the buffer's clipping rows hold; every dot lies in them.
inline uint64 PicturePixels(const Draw3D& record, const Window& w)
{
	return (uint64(record.clipList[0].bottom) + 1) * uint64(w.stride);
}

} // namespace Fast32

#endif

} // namespace

// What the parts' pictures hold: the dots the last call drew for its
// points, each part those of its range, for a buffer of this shape.
struct Draw3DWorkers::Pictures {
	std::vector<std::unique_ptr<uint32[]>> canvas;
	uint64 pixels = 0; // of each picture
	// Whether they hold the last call's dots; the rest says which call.
	bool held = false;
	const void* bits = nullptr;
	int32 stride = 0;
	const BPoint* positions = nullptr;
	const uint8* flags = nullptr;
	uint32 count = 0;
	// The points split among the parts; those beyond have no dots.
	uint32 split = 0;
};

Draw3DWorkers::Draw3DWorkers() = default;
Draw3DWorkers::~Draw3DWorkers() = default;

namespace {

#if defined(__SSE2__)

namespace Fast32 {

// Whether the call about to come draws on the workers.
bool OnWorkers(const Draw3D& record, const Window& w)
{
	return record.workers != nullptr && record.nextCount >= s_workersFrom
	       && PartsFor(
	              *record.workers, record.nextCount, PicturePixels(record, w))
	              > 1;
}

// The parts' pictures, ready for a call of `parts` parts: fresh ones clear,
// and every one clear when they do not hold the last call's dots.
Draw3DWorkers::Pictures* PicturesFor(
    const Draw3D& record, const Window& w, size_t parts)
{
	std::unique_ptr<Draw3DWorkers::Pictures>& kept = record.workers->pictures;
	if (kept == nullptr)
		kept.reset(new (std::nothrow) Draw3DWorkers::Pictures);
	if (kept == nullptr)
		return nullptr;
	Draw3DWorkers::Pictures& p = *kept;
	const uint64 pixels = PicturePixels(record, w);
	const bool same = p.held && p.bits == record.bits && p.stride == w.stride
	                  && p.pixels == pixels && p.canvas.size() == parts
	                  && p.positions == record.drawnPositions
	                  && p.flags == record.drawnFlags
	                  && p.count == record.drawnCount;
	p.held = false;
	if (same)
		return &p;
	if (p.pixels != pixels || p.canvas.size() != parts) {
		p.canvas.clear();
		p.pixels = pixels;
		for (size_t n = 0; n < parts; n++) {
			p.canvas.emplace_back(new (std::nothrow) uint32[pixels]);
			if (p.canvas.back() == nullptr) {
				p.canvas.clear();
				p.pixels = 0;
				return nullptr;
			}
		}
	}
	// Cleared on the workers: each picture by the part that draws into it.
	record.workers->Run([&](size_t part) {
		if (part < parts)
			std::memset(p.canvas[part].get(), 0, 4 * pixels);
	});
	p.split = 0; // nothing to erase
	return &p;
}

// The buffer's pixels [from, to) as the largest value of each channel over
// the parts' pictures; channels are bytes, so bytes are compared.
void Combine(
    uint32* out, const Draw3DWorkers::Pictures& p, uint64 from, uint64 to)
{
	const size_t parts = p.canvas.size();
	uint64 i = from;
	for (; i + 4 <= to; i += 4) {
		__m128i v = _mm_loadu_si128(
		    reinterpret_cast<const __m128i*>(p.canvas[0].get() + i));
		for (size_t n = 1; n < parts; n++) {
			v = _mm_max_epu8(v,
			    _mm_loadu_si128(
			        reinterpret_cast<const __m128i*>(p.canvas[n].get() + i)));
		}
		_mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
	}
	for (; i < to; i++) {
		uint32 v = p.canvas[0][i];
		for (size_t n = 1; n < parts; n++)
			v = Rgb32::Combine(v, p.canvas[n][i]);
		out[i] = v;
	}
}

// Steps 2 and 5 to 7 on the workers; false, with nothing changed, when the
// parts' pictures cannot be had. `flags` is the new flag array.
bool DrawOnWorkers(
    Draw3D& record, const Window& w, uint32 count, float k, uint8* flags)
{
	const size_t parts
	    = PartsFor(*record.workers, record.nextCount, PicturePixels(record, w));
	Draw3DWorkers::Pictures* p = PicturesFor(record, w, parts);
	if (p == nullptr)
		return false;
	const uint32 drawn = p->split;
	uint32* const out = static_cast<uint32*>(record.bits);
	record.workers->Run([&](size_t part) {
		if (part >= parts)
			return;
		uint32* pixels = p->canvas[part].get();
		uint32 first, end;
		RangeOf(drawn, part, parts, first, end);
		// As the window does for the whole buffer: clearing the picture
		// writes less than erasing that many dots.
		if (9 * uint64(end - first) >= p->pixels)
			std::memset(pixels, 0, 4 * p->pixels);
		else
			ErasePrevious(record, w, first, end, pixels);
		RangeOf(count, part, parts, first, end);
		DrawDots(record, w, first, end, k, pixels, flags);
	});
	const uint64 top = uint64(record.clipList[0].top) * uint64(w.stride);
	record.workers->Run([&](size_t part) {
		const uint64 rows = p->pixels - top;
		Combine(out, *p, top + rows * part / record.workers->Count(),
		    top + rows * (part + 1) / record.workers->Count());
	});
	p->held = true;
	p->bits = record.bits;
	p->stride = w.stride;
	p->positions = record.nextPositions;
	p->flags = flags;
	p->count = record.nextCount;
	p->split = count;
	return true;
}

} // namespace Fast32

#endif

// How many of the next positions can be drawn: none without a buffer, a
// colour table (8-bit) or a transformed set, and never more than that set
// holds.
uint32 DrawableCount(const Draw3D& record, bool needsIndexMap)
{
	if (record.bits == nullptr || record.nextPositions == nullptr
	    || record.transformed == nullptr || record.clipList == nullptr
	    || (needsIndexMap && record.indexMap == nullptr))
		return 0;
	const uint32 held = record.transformed->CountPoints();
	return record.nextCount < held ? record.nextCount : held;
}

template <class Format>
void DrawFrame(Draw3D& record, const Format& format, bool needsIndexMap)
{
	typedef typename Format::Pixel Pixel;
	// 1. The stride in pixels; a buffer that is missing is not touched.
	const Target<Pixel> target{static_cast<Pixel*>(record.bits),
	    int64(record.bytesPerRow / int32(sizeof(Pixel)))};
#if defined(__SSE2__)
	Fast32::Window window;
	const bool fast = std::is_same_v<Format, Rgb32> && record.bits != nullptr
	                  && record.clipList != nullptr
	                  && Fast32::Applies(record, window);
	if (fast && Fast32::OnWorkers(record, window)) {
		// 3., then 2. and 4. to 7. on the workers, which need the old
		// flags to erase and the new ones to draw.
		uint8* flags = new (std::nothrow) uint8[record.nextCount];
		const float k = record.shading * 0.5f;
		const uint32 count = DrawableCount(record, needsIndexMap);
		if (flags != nullptr && count > 0
		    && Fast32::DrawOnWorkers(record, window, count, k, flags)) {
			std::memset(flags + count, 0, record.nextCount - count);
			delete[] record.drawnFlags;
			record.drawnFlags = flags;
			record.shading = k;
			return;
		}
		delete[] flags;
	}
	// The buffer no longer holds what the parts' pictures combine to.
	if (record.workers != nullptr && record.workers->pictures != nullptr)
		record.workers->pictures->held = false;
#endif
	// 2. Erase the previous frame.
	if (record.bits != nullptr && record.clipList != nullptr) {
#if defined(__SSE2__)
		if (fast) {
			Fast32::ErasePrevious(record, window, 0, record.drawnCount,
			    static_cast<uint32*>(record.bits));
		} else
#endif
			ErasePrevious<Format>(record, target);
	}
	// 3. Replace the flags. Without memory nothing is drawn, and the null
	// array tells the next call that there is nothing to erase.
	delete[] record.drawnFlags;
	record.drawnFlags = record.nextCount == 0 ? nullptr
	                                          : new (std::nothrow)
	                                              uint8[record.nextCount];
	// 4. Halve the shading.
	const float k = record.shading * 0.5f;
	record.shading = k;
	// 5. to 7. Draw.
	if (record.drawnFlags == nullptr)
		return;
	const uint32 count = DrawableCount(record, needsIndexMap);
	if (count == 0) {
		std::memset(record.drawnFlags, 0, record.nextCount);
		return;
	}
#if defined(__SSE2__)
	if (fast) {
		Fast32::DrawDots(record, window, 0, count, k,
		    static_cast<uint32*>(record.bits), record.drawnFlags);
		for (uint32 i = count; i < record.nextCount; i++)
			record.drawnFlags[i] = 0;
		return;
	}
#endif
	DrawDots(record, target, format, count, k);
}

} // namespace

Draw3D::Draw3D()
    : radius(0), drawnPositions(nullptr), nextPositions(nullptr), drawnCount(0),
      nextCount(0), clipList(nullptr), clipCount(0), bits(nullptr),
      bytesPerRow(0), pixelFormat(B_NO_COLOR_SPACE), drawnFlags(nullptr),
      centerX(0), centerY(0), shading(0.0f), transformed(nullptr),
      indexMap(nullptr), workers(nullptr)
{
}

bool Draw3D::DrawsOnWorkers() const
{
#if defined(__SSE2__)
	Fast32::Window window;
	return bits != nullptr && clipList != nullptr
	       && Fast32::Applies(*this, window)
	       && Fast32::OnWorkers(*this, window);
#else
	return false;
#endif
}

void Draw3D::DoDrawVantrel089()
{
	DrawFrame(*this, Indexed8{indexMap}, true);
}

void Draw3D::DoDrawVantrel159()
{
	DrawFrame(*this, Rgb15{}, false);
}

void Draw3D::DoDrawVantrel169()
{
	DrawFrame(*this, Rgb16{}, false);
}

void Draw3D::DoDrawVantrel329()
{
	DrawFrame(*this, Rgb32{}, false);
}
