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

#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>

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

// The 32-bit rasterizer's drawing pass, shading four points at a time (eight
// with AVX2) and combining each dot's rows four pixels wide. It gives the
// same pixels and flags as DrawDots: the brightness runs through the same
// single-precision operations in the same order, the clamps send a
// brightness that is not a number to 0 as Clamp01 does, and the per-byte
// maximum is the per-channel maximum once the top byte is cleared.
//
// The pass works in batches. The first half of a batch tests and shades its
// points and asks the processor for the rows of their dots; the second half
// then finds those rows on their way and combines the dots into them.
namespace Fast32 {

const uint32 s_batch = 64;

// One rectangle with the centre folded in: a position (X, Y) is visible when
// minX < X < maxX and minY < Y < maxY.
struct Window {
	int32 minX, maxX, minY, maxY;
};

// The fast pass takes the single clipping rectangle of the 3D window, with
// its corner at or right of and below the buffer's origin, at coordinates
// small enough that the folded bounds and every visible pixel index stay
// far from overflow.
bool Applies(const Draw3D& record, Window& window)
{
	const int64 limit = int64(1) << 28;
	if (record.clipCount != 1 || record.bytesPerRow <= 0)
		return false;
	const clipping_rect& r = record.clipList[0];
	if (r.left < 0 || r.top < 0 || r.right > limit || r.bottom > limit)
		return false;
	if (record.centerX < -limit || record.centerX > limit
	    || record.centerY < -limit || record.centerY > limit)
		return false;
	window = {r.left - record.centerX, r.right - record.centerX,
	    record.centerY - r.bottom, record.centerY - r.top};
	return true;
}

// A batch of shaded points. The combining step reads a batch only after the
// next one has been shaded, so the stores that filled it have left the
// processor: a narrow load from a wide store still in flight would wait.
struct Batch {
	alignas(16) int64 centre[s_batch]; // pixel index of each visible centre
	alignas(32) uint32 edge[s_batch];
	alignas(32) uint32 corner[s_batch];
	uint8 visible[s_batch / 4]; // a 4-bit mask per group of four
	uint8 wide[s_batch / 4];    // visible, with a fourth pixel in each row
};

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

// Asks for the three rows of the dot around a centre pixel.
inline void Prefetch(const uint32* centre, int64 stride)
{
	const char* left = reinterpret_cast<const char*>(centre - 1);
	_mm_prefetch(left - 4 * stride, _MM_HINT_T0);
	_mm_prefetch(left, _MM_HINT_T0);
	_mm_prefetch(left + 4 * stride, _MM_HINT_T0);
}

// Tests and shades the four points from i on into group g of the batch,
// and asks for the rows of the visible ones.
inline void Shade4(const Draw3D& record, const Window& w, uint32 i, float k,
    Batch& out, uint32 g)
{
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	const int64 stride = record.bytesPerRow / 4;

	// Position and clip test.
	const __m128 a = _mm_loadu_ps(&record.nextPositions[i].x);
	const __m128 b = _mm_loadu_ps(&record.nextPositions[i + 2].x);
	const __m128 xs = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
	const __m128 ys = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
	// A coordinate without a 32-bit value converts to INT32_MIN, which lies
	// below every bound that Applies accepts: such a position is invisible,
	// as the plain pass finds.
	const __m128i x = _mm_cvttps_epi32(xs);
	const __m128i y = _mm_cvttps_epi32(ys);
	const __m128i inX
	    = _mm_and_si128(_mm_cmpgt_epi32(x, _mm_set1_epi32(w.minX)),
	        _mm_cmplt_epi32(x, _mm_set1_epi32(w.maxX)));
	const __m128i inY
	    = _mm_and_si128(_mm_cmpgt_epi32(y, _mm_set1_epi32(w.minY)),
	        _mm_cmplt_epi32(y, _mm_set1_epi32(w.maxY)));
	const __m128i visible = _mm_and_si128(inX, inY);
	const int32 mask = _mm_movemask_ps(_mm_castsi128_ps(visible));

	// Pixel indexes: row x stride + column, exact in 64 bits. Rows and
	// columns of visible dots are positive, as the unsigned product needs.
	const __m128i col = _mm_add_epi32(_mm_set1_epi32(record.centerX), x);
	const __m128i row = _mm_sub_epi32(_mm_set1_epi32(record.centerY), y);
	const __m128i strideV = _mm_set1_epi32(int32(stride));
	const __m128i even = _mm_mul_epu32(row, strideV);
	const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(row, 32), strideV);
	const __m128i zero = _mm_setzero_si128();
	const __m128i index01 = _mm_add_epi64(
	    _mm_unpacklo_epi64(even, odd), _mm_unpacklo_epi32(col, zero));
	const __m128i index23 = _mm_add_epi64(
	    _mm_unpackhi_epi64(even, odd), _mm_unpackhi_epi32(col, zero));
	const int64 index[4] = {_mm_cvtsi128_si64(index01),
	    _mm_cvtsi128_si64(_mm_unpackhi_epi64(index01, index01)),
	    _mm_cvtsi128_si64(index23),
	    _mm_cvtsi128_si64(_mm_unpackhi_epi64(index23, index23))};
	const uint32* pixels = static_cast<const uint32*>(record.bits);
	for (int32 j = 0; j < 4; j++) {
		out.centre[4 * g + j] = index[j];
		if (mask & (1 << j))
			Prefetch(pixels + index[j], stride);
	}
	const __m128i wide = _mm_and_si128(visible,
	    _mm_cmplt_epi32(_mm_add_epi32(col, _mm_set1_epi32(2)), strideV));
	out.visible[g] = uint8(mask);
	out.wide[g] = uint8(_mm_movemask_ps(_mm_castsi128_ps(wide)));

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
	_mm_store_si128(reinterpret_cast<__m128i*>(out.edge + 4 * g),
	    Pack4(b1, red, green, blue));
	_mm_store_si128(reinterpret_cast<__m128i*>(out.corner + 4 * g),
	    Pack4(b2, red, green, blue));
}

// The three rows of a dot, four pixels each from the left neighbour of
// the centre on; the fourth lane of the values is 0, so the fourth pixel
// is written back as it was. All three rows are read before any is
// written: rows of a buffer 4,096 bytes wide share their low address bits,
// and a load that follows a store with the same low bits waits for it.
inline void Rows3(uint32* centre, int64 stride, __m128i outer, __m128i middle)
{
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

// Lane J of a group: the dot's rows as (corner, edge, corner, 0) and
// (edge, edge, edge, 0).
template <int J>
inline void SplatLane(uint32* pixels, int64 stride, const Batch& batch,
    uint32 g, __m128i edges, __m128i corners)
{
	const uint32 bit = 1u << J;
	if ((batch.visible[g] & bit) == 0)
		return;
	uint32* centre = pixels + batch.centre[4 * g + J];
	const __m128i e = _mm_shuffle_epi32(edges, _MM_SHUFFLE(J, J, J, J));
	const __m128i c = _mm_shuffle_epi32(corners, _MM_SHUFFLE(J, J, J, J));
	const __m128i three = _mm_setr_epi32(-1, -1, -1, 0);
	const __m128i sides = _mm_setr_epi32(-1, 0, -1, 0);
	const __m128i middle = _mm_and_si128(e, three);
	const __m128i outer = _mm_or_si128(
	    _mm_and_si128(c, sides), _mm_andnot_si128(sides, middle));
	if (batch.wide[g] & bit) {
		Rows3(centre, stride, outer, middle);
		return;
	}
	// The last pixel of a row: three single pixels per row.
	const uint32 edge = uint32(_mm_cvtsi128_si32(e));
	const uint32 corner = uint32(_mm_cvtsi128_si32(c));
	Halo<Rgb32>(centre, stride, edge, corner);
	*centre = Rgb32::Combine(*centre, edge);
}

// The flag bytes of a 4-bit mask, lowest bit first.
inline void StoreFlags(uint8* flags, uint32 mask)
{
	for (int32 j = 0; j < 4; j++)
		flags[j] = (mask >> j) & 1;
}

// Combines the dots of a shaded batch into the buffer and flags them.
inline void SplatBatch(
    Draw3D& record, uint32 first, uint32 groups, const Batch& batch)
{
	uint32* const pixels = static_cast<uint32*>(record.bits);
	const int64 stride = record.bytesPerRow / 4;
	for (uint32 g = 0; g < groups; g++) {
		StoreFlags(record.drawnFlags + first + 4 * g, batch.visible[g]);
		if (batch.visible[g] == 0)
			continue;
		const __m128i edges = _mm_load_si128(
		    reinterpret_cast<const __m128i*>(batch.edge + 4 * g));
		const __m128i corners = _mm_load_si128(
		    reinterpret_cast<const __m128i*>(batch.corner + 4 * g));
		SplatLane<0>(pixels, stride, batch, g, edges, corners);
		SplatLane<1>(pixels, stride, batch, g, edges, corners);
		SplatLane<2>(pixels, stride, batch, g, edges, corners);
		SplatLane<3>(pixels, stride, batch, g, edges, corners);
	}
}

typedef void (*BatchShader)(const Draw3D& record, const Window& w, uint32 first,
    uint32 groups, float k, Batch& batch);

void ShadeBatch(const Draw3D& record, const Window& w, uint32 first,
    uint32 groups, float k, Batch& batch)
{
	for (uint32 g = 0; g < groups; g++)
		Shade4(record, w, first + 4 * g, k, batch, g);
}

#if defined(VT_DRAW3D_AVX2)

// Shade4 on eight points at once, for processors with AVX2: the same
// operations on the same values, so the same bits.
__attribute__((target("avx2"))) inline void Shade8(const Draw3D& record,
    const Window& w, uint32 i, float k, Batch& out, uint32 g)
{
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	const int64 stride = record.bytesPerRow / 4;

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
	const int32 mask = _mm256_movemask_ps(_mm256_castsi256_ps(visible));

	// Pixel indexes; the unpacks work within each half, giving the points
	// 0, 1, 4, 5 in `low` and 2, 3, 6, 7 in `high`.
	const __m256i col = _mm256_add_epi32(_mm256_set1_epi32(record.centerX), x);
	const __m256i row = _mm256_sub_epi32(_mm256_set1_epi32(record.centerY), y);
	const __m256i strideV = _mm256_set1_epi32(int32(stride));
	const __m256i even = _mm256_mul_epu32(row, strideV);
	const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(row, 32), strideV);
	const __m256i zero = _mm256_setzero_si256();
	const __m256i low = _mm256_add_epi64(
	    _mm256_unpacklo_epi64(even, odd), _mm256_unpacklo_epi32(col, zero));
	const __m256i high = _mm256_add_epi64(
	    _mm256_unpackhi_epi64(even, odd), _mm256_unpackhi_epi32(col, zero));
	__m128i* centre = reinterpret_cast<__m128i*>(out.centre + 4 * g);
	_mm_storeu_si128(centre, _mm256_castsi256_si128(low));
	_mm_storeu_si128(centre + 1, _mm256_castsi256_si128(high));
	_mm_storeu_si128(centre + 2, _mm256_extracti128_si256(low, 1));
	_mm_storeu_si128(centre + 3, _mm256_extracti128_si256(high, 1));
	const int64 index[8]
	    = {_mm256_extract_epi64(low, 0), _mm256_extract_epi64(low, 1),
	        _mm256_extract_epi64(high, 0), _mm256_extract_epi64(high, 1),
	        _mm256_extract_epi64(low, 2), _mm256_extract_epi64(low, 3),
	        _mm256_extract_epi64(high, 2), _mm256_extract_epi64(high, 3)};
	const uint32* pixels = static_cast<const uint32*>(record.bits);
	for (int32 j = 0; j < 8; j++) {
		if (mask & (1 << j))
			Prefetch(pixels + index[j], stride);
	}
	const __m256i wide = _mm256_and_si256(
	    visible, _mm256_cmpgt_epi32(
	                 strideV, _mm256_add_epi32(col, _mm256_set1_epi32(2))));
	const int32 wideMask = _mm256_movemask_ps(_mm256_castsi256_ps(wide));
	out.visible[g] = uint8(mask & 0xF);
	out.visible[g + 1] = uint8(mask >> 4);
	out.wide[g] = uint8(wideMask & 0xF);
	out.wide[g + 1] = uint8(wideMask >> 4);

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
	for (int32 n = 0; n < 2; n++) {
		const __m256 bright = n == 0 ? b1 : b2;
		const __m256i r = _mm256_cvttps_epi32(_mm256_mul_ps(bright, red));
		const __m256i gr = _mm256_cvttps_epi32(_mm256_mul_ps(bright, green));
		const __m256i bl = _mm256_cvttps_epi32(_mm256_mul_ps(bright, blue));
		const __m256i packed = _mm256_or_si256(
		    _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_slli_epi32(gr, 8)),
		    bl);
		uint32* to = (n == 0 ? out.edge : out.corner) + 4 * g;
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(to), packed);
	}
}

__attribute__((target("avx2"))) void ShadeBatch8(const Draw3D& record,
    const Window& w, uint32 first, uint32 groups, float k, Batch& batch)
{
	uint32 g = 0;
	for (; g + 2 <= groups; g += 2)
		Shade8(record, w, first + 4 * g, k, batch, g);
	if (g < groups)
		Shade4(record, w, first + 4 * g, k, batch, g);
}

#endif

// The shading of the processor at hand, chosen once.
BatchShader ChooseShader()
{
#if defined(VT_DRAW3D_AVX2)
	if (__builtin_cpu_supports("avx2"))
		return ShadeBatch8;
#endif
	return ShadeBatch;
}

// Batches are shaded one ahead of the one being combined, so that its rows
// have time to arrive. The last few points, fewer than four, go through
// the plain pass.
void DrawDots(Draw3D& record, const Window& w, uint32 count, float k)
{
	static const BatchShader shade = ChooseShader();
	const uint32 whole = count / s_batch;
	const uint32 groupsPerBatch = s_batch / 4;
	Batch batches[2];
	if (whole > 0)
		shade(record, w, 0, groupsPerBatch, k, batches[0]);
	for (uint32 b = 0; b < whole; b++) {
		if (b + 1 < whole) {
			shade(record, w, (b + 1) * s_batch, groupsPerBatch, k,
			    batches[(b + 1) & 1]);
		}
		SplatBatch(record, b * s_batch, groupsPerBatch, batches[b & 1]);
	}
	uint32 i = whole * s_batch;
	const uint32 groups = (count - i) / 4;
	if (groups > 0) {
		shade(record, w, i, groups, k, batches[0]);
		SplatBatch(record, i, groups, batches[0]);
		i += 4 * groups;
	}
	const float* coords = record.transformed->Coords();
	const rgb_color* colors = record.transformed->Colors();
	uint32* const pixels = static_cast<uint32*>(record.bits);
	const int64 stride = record.bytesPerRow / 4;
	uint8* flags = record.drawnFlags;
	for (; i < count; i++) {
		int64 px, py;
		flags[i] = Locate(record, record.nextPositions[i], px, py) ? 1 : 0;
		if (flags[i] == 0)
			continue;
		const Brightness b = BrightnessAt(coords[3 * i + 2], record.radius, k);
		const Rgb32 format;
		const uint32 edge = format.Pack(Scale(b.edge, colors[i]));
		const uint32 corner = format.Pack(Scale(b.corner, colors[i]));
		uint32* c = pixels + py * stride + px;
		Halo<Rgb32>(c, stride, edge, corner);
		*c = Rgb32::Combine(*c, edge);
	}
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
	// 2. Erase the previous frame.
	if (record.bits != nullptr && record.clipList != nullptr)
		ErasePrevious<Format>(record, target);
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
	Fast32::Window window;
	if (std::is_same_v<Format, Rgb32> && Fast32::Applies(record, window)) {
		Fast32::DrawDots(record, window, count, k);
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
      indexMap(nullptr)
{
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
