#include "Draw3DFast32.h"

#if defined(__SSE2__)

#include "Draw3DPixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>
// Processors with AVX2 shade eight points at a time; the choice is made
// at run time, so the build runs on any x86-64.
#if defined(__x86_64__) && defined(__GNUC__)
#define VT_DRAW3D_AVX2
#include <immintrin.h>
#endif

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

using namespace Draw3DPixels;

// The ring holds two blocks.
const uint32 s_ring = 2 * s_block;
// How many points ahead the scatter asks for rows: enough to cover the
// cache's latency, few enough that the requests fit the processor's queue
// of outstanding misses.
const uint32 s_ahead = 16;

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

} // namespace Fast32

#endif
