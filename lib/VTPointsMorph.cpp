// The morph of two point sets and the generated shapes.
//
// The morph pairs output point i with point i of the larger set and with a
// point of the smaller set that bounces: forward from its first point to
// its last, backward to its first, and so on, each end used twice in a row
// at a turn. The output is built run by run, forward and backward runs in
// turn, so that pairing costs no index arithmetic per point. Large morphs
// are built in ranges on several threads.
//
// Coordinates and colour bytes are blended in double precision. For most
// factors in 0 ... 1 that arithmetic is exact, and the colour bytes are
// then computed by an integer formula that gives the same bytes with far
// cheaper instructions (see Blend). An AVX2 version, picked when the
// processor has it, blends eight points per step and reverses a backward
// run's points inside its registers; the portable version copies a
// backward run into a small buffer in forward order and leaves its
// straight loops to the compiler.
#include "VTPoints.h"

#include "VTColorConversion.h"
#include "VTDispatch.h"
#include "VTThreads.h"
#include "VTVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The hand-written version is left out of ThreadSanitizer builds, which
// keep a single version of every loop, and out of builds that define
// VT_PORTABLE_MORPH to test the portable loops on any processor.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__) \
    && !defined(VT_PORTABLE_MORPH)
#include <immintrin.h>
#define VT_HAVE_AVX2_BLEND 1
#endif

namespace {

// 2 pi as the single-precision constant of the circle's angles.
const float s_twoPi = 6.2831855f;

// Points blended per step of a run: the step's inputs and output stay in
// the caches between its coordinate and colour loops. The portable
// version also reorders a backward run's points a step at a time, into a
// buffer small enough to stay in the first-level cache.
const size_t s_blendStep = 512;

// A colour as one 32-bit word, for setting all alpha bytes in one pass.
typedef uint32 __attribute__((may_alias)) AliasedWord;
static_assert(sizeof(AliasedWord) == sizeof(rgb_color), "a colour is a word");

// The fixed-point scale of the integer colour weights.
const int s_fixedShift = 24;

// The weights of one morph: wp for the larger set's points, wq for the
// smaller set's (1 - t and t, in either order; the sum of the two products
// does not depend on their order).
//
// When both weights are whole multiples of 2^-24 and add up to 1, which
// holds for every factor in 0.5 ... 1 and for most smaller ones, wp = P /
// 2^24 and wq = Q / 2^24 with integers P + Q = 2^24. A byte blend is then
// (P a + Q b) / 2^24: both products and their sum have at most 32
// significant bits, so the double arithmetic is exact, the value lies in
// 0 ... 255, and its truncation is (P a + Q b) >> 24 in 32-bit integers.
//
// Most other factors in 0 ... 1 (0.1 among them) give weights that are
// whole multiples of 2^-R for an R of at most 35, with P + Q = 2^R. The
// double arithmetic is still exact (at most 43 significant bits), and the
// truncation is (P a + Q b) >> R. With P and Q cut at bit 12 into high and
// low parts, H = Ph a + Qh b and L = Pl a + Ql b fit 32 bits, and the
// truncation is (H + (L >> 12)) >> (R - 12). The AVX2 blend uses that
// ("split"); the portable one keeps the double arithmetic, which is exact.
// Other factors, those that extrapolate included, take the double
// arithmetic itself.
struct Blend {
	double wp;
	double wq;
	bool fixed;
	uint32 fixedP;
	uint32 fixedQ;
	bool split;
	int splitShift; // R
	uint64 splitP;
	uint64 splitQ;
};

const int s_splitBits = 12;
const int s_mostSplitShift = 35;

Blend MakeBlend(double wp, double wq)
{
	Blend blend{wp, wq, false, 0, 0, false, 0, 0, 0};
	for (int shift = s_fixedShift; shift <= s_mostSplitShift; shift++) {
		const double scale = std::ldexp(1.0, shift);
		const double p = wp * scale;
		const double q = wq * scale;
		if (!(p >= 0 && q >= 0 && p + q == scale && p == std::floor(p)
		        && q == std::floor(q)))
			continue;
		if (shift == s_fixedShift) {
			blend.fixed = true;
			blend.fixedP = static_cast<uint32>(p);
			blend.fixedQ = static_cast<uint32>(q);
		} else {
			blend.split = true;
			blend.splitShift = shift;
			blend.splitP = static_cast<uint64>(p);
			blend.splitQ = static_cast<uint64>(q);
		}
		break;
	}
	return blend;
}

inline float BlendCoordinate(float p, float q, const Blend& blend)
{
	return static_cast<float>(blend.wp * static_cast<double>(p)
	                          + blend.wq * static_cast<double>(q));
}

inline uint8 BlendFixedByte(uint8 p, uint8 q, uint32 wp, uint32 wq)
{
	return static_cast<uint8>((p * wp + q * wq) >> s_fixedShift);
}

// Outside 0 ... 1 the blend extrapolates and is clamped to a byte. A
// factor of infinite size can make v not a number; that byte is 0. Inside
// 0 ... 1, v lies below 256 and the clamp changes nothing.
inline uint8 BlendDoubleByte(uint8 p, uint8 q, double wp, double wq)
{
	double v = wp * p + wq * q;
	v = v > 255.0 ? 255.0 : v;
	v = v >= 0.0 ? v : 0.0;
	return static_cast<uint8>(static_cast<int32>(v));
}

// One run of the output: count points from the larger set's consecutive
// points p and the smaller set's points q. q is the smaller set's point
// paired with the run's first output point; the next ones follow it in
// memory in a forward run and precede it in a backward run.
struct Run {
	float* outCoords;
	rgb_color* outColors;
	const float* pCoords;
	const rgb_color* pColors;
	const float* qCoords;
	const rgb_color* qColors;
	size_t count;
};

typedef void (*RunFunction)(const Run&, const Blend&);

// Blends output point j of a run from q, one point on its own.
inline void BlendPoint(const Run& run, size_t j, const float* q,
    const rgb_color& qColor, const Blend& blend)
{
	for (size_t c = 0; c < 3; c++) {
		run.outCoords[3 * j + c]
		    = BlendCoordinate(run.pCoords[3 * j + c], q[c], blend);
	}
	const uint8* p = &run.pColors[j].red;
	const uint8* qBytes = &qColor.red;
	uint8* out = &run.outColors[j].red;
	for (size_t c = 0; c < 3; c++) {
		out[c] = blend.fixed
		             ? BlendFixedByte(p[c], qBytes[c], blend.fixedP,
		                   blend.fixedQ)
		             : BlendDoubleByte(p[c], qBytes[c], blend.wp, blend.wq);
	}
	run.outColors[j].alpha = VTPrivate::s_computedAlpha;
}

// One step of a forward run as straight loops over consecutive floats and
// bytes, which the compiler vectorises. The colours are blended as one
// flat run of bytes, alpha included; the alpha bytes are then set on
// their own.
inline void BlendStepPortable(float* outCoords, rgb_color* outColors,
    const float* pCoords, const rgb_color* pColors, const float* qCoords,
    const rgb_color* qColors, size_t count, const Blend& blend)
{
	const double wp = blend.wp;
	const double wq = blend.wq;
	for (size_t k = 0; k < 3 * count; k++) {
		outCoords[k] = static_cast<float>(
		    wp * static_cast<double>(pCoords[k])
		    + wq * static_cast<double>(qCoords[k]));
	}

	const uint8* p = reinterpret_cast<const uint8*>(pColors);
	const uint8* q = reinterpret_cast<const uint8*>(qColors);
	uint8* out = reinterpret_cast<uint8*>(outColors);
	if (blend.fixed) {
		const uint32 fixedP = blend.fixedP;
		const uint32 fixedQ = blend.fixedQ;
		for (size_t k = 0; k < 4 * count; k++)
			out[k] = BlendFixedByte(p[k], q[k], fixedP, fixedQ);
	} else {
		for (size_t k = 0; k < 4 * count; k++)
			out[k] = BlendDoubleByte(p[k], q[k], wp, wq);
	}

	const rgb_color alphaOnly = {0, 0, 0, VTPrivate::s_computedAlpha};
	AliasedWord alphaMask;
	std::memcpy(&alphaMask, &alphaOnly, sizeof(alphaMask));
	AliasedWord* words = reinterpret_cast<AliasedWord*>(outColors);
	for (size_t j = 0; j < count; j++)
		words[j] |= alphaMask;
}

VT_CLONES void BlendForwardPortable(const Run& run, const Blend& blend)
{
	for (size_t done = 0; done < run.count; done += s_blendStep) {
		const size_t step = std::min(s_blendStep, run.count - done);
		BlendStepPortable(run.outCoords + 3 * done, run.outColors + done,
		    run.pCoords + 3 * done, run.pColors + done,
		    run.qCoords + 3 * done, run.qColors + done, step, blend);
	}
}

// A backward run: each step's points of q are first copied into a small
// buffer in forward order, so that the blend is the forward run's.
VT_CLONES void BlendBackwardPortable(const Run& run, const Blend& blend)
{
	float coords[3 * s_blendStep];
	rgb_color colors[s_blendStep];
	for (size_t done = 0; done < run.count; done += s_blendStep) {
		const size_t step = std::min(s_blendStep, run.count - done);
		for (size_t j = 0; j < step; j++) {
			const ptrdiff_t from = -ptrdiff_t(done + j);
			std::memcpy(coords + 3 * j, run.qCoords + 3 * from,
			    3 * sizeof(float));
			colors[j] = run.qColors[from];
		}
		BlendStepPortable(run.outCoords + 3 * done, run.outColors + done,
		    run.pCoords + 3 * done, run.pColors + done, coords, colors, step,
		    blend);
	}
}

#ifdef VT_HAVE_AVX2_BLEND
// Eight floats of p and q blended: each widened to double, two separate
// products, one sum, one rounding, exactly as BlendCoordinate does.
__attribute__((target("avx2"))) inline __m256 BlendFloats(
    __m256 p, __m256 q, __m256d wp, __m256d wq)
{
	__m256d low = _mm256_add_pd(
	    _mm256_mul_pd(wp, _mm256_cvtps_pd(_mm256_castps256_ps128(p))),
	    _mm256_mul_pd(wq, _mm256_cvtps_pd(_mm256_castps256_ps128(q))));
	__m256d high = _mm256_add_pd(
	    _mm256_mul_pd(wp, _mm256_cvtps_pd(_mm256_extractf128_ps(p, 1))),
	    _mm256_mul_pd(wq, _mm256_cvtps_pd(_mm256_extractf128_ps(q, 1))));
	return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}

// Eight points of x, y, z in three registers put in reverse point order.
// Each output register takes its floats from two or three of the inputs:
// one permutation of each source, merged by blends.
__attribute__((target("avx2"))) inline void ReversePoints(
    __m256& x0, __m256& x1, __m256& x2)
{
	const __m256i first = _mm256_setr_epi32(5, 6, 7, 2, 3, 4, 7, 0);
	const __m256i second = _mm256_setr_epi32(1, 4, 5, 6, 1, 2, 3, 6);
	const __m256i third = _mm256_setr_epi32(7, 0, 3, 4, 5, 0, 1, 2);
	__m256 o0 = _mm256_blend_ps(_mm256_permutevar8x32_ps(x2, first),
	    _mm256_permutevar8x32_ps(x1, first), 0x40);
	__m256 o1 = _mm256_blend_ps(_mm256_permutevar8x32_ps(x1, second),
	    _mm256_permutevar8x32_ps(x2, second), 0x01);
	o1 = _mm256_blend_ps(o1, _mm256_permutevar8x32_ps(x0, second), 0x80);
	__m256 o2 = _mm256_blend_ps(_mm256_permutevar8x32_ps(x0, third),
	    _mm256_permutevar8x32_ps(x1, third), 0x02);
	x0 = o0;
	x1 = o1;
	x2 = o2;
}

// The coordinates of eight points per iteration. In a backward run the
// iteration's eight points of q lie before the current one in memory, the
// last of them paired first.
template <bool Backward>
__attribute__((target("avx2"))) void BlendCoordsAVX2(float* out,
    const float* p, const float* q, size_t count, const Blend& blend)
{
	const __m256d wp = _mm256_set1_pd(blend.wp);
	const __m256d wq = _mm256_set1_pd(blend.wq);
	for (size_t j = 0; j < count; j += 8) {
		const float* from = Backward ? q - 3 * (j + 7) : q + 3 * j;
		__m256 q0 = _mm256_loadu_ps(from);
		__m256 q1 = _mm256_loadu_ps(from + 8);
		__m256 q2 = _mm256_loadu_ps(from + 16);
		if (Backward)
			ReversePoints(q0, q1, q2);
		const float* pj = p + 3 * j;
		float* outj = out + 3 * j;
		_mm256_storeu_ps(outj, BlendFloats(_mm256_loadu_ps(pj), q0, wp, wq));
		_mm256_storeu_ps(
		    outj + 8, BlendFloats(_mm256_loadu_ps(pj + 8), q1, wp, wq));
		_mm256_storeu_ps(
		    outj + 16, BlendFloats(_mm256_loadu_ps(pj + 16), q2, wp, wq));
	}
}

__attribute__((target("avx2"))) inline __m256i OpaqueAlpha()
{
	const rgb_color alphaOnly = {0, 0, 0, VTPrivate::s_computedAlpha};
	int32 word;
	std::memcpy(&word, &alphaOnly, sizeof(word));
	return _mm256_set1_epi32(word);
}

// The bytes of two colours as eight 32-bit integers. A backward run reads
// its two colours from memory in reverse order and swaps them back.
template <bool Backward>
__attribute__((target("avx2"))) inline __m256i WidenPair(
    const rgb_color* pair)
{
	__m256i bytes = _mm256_cvtepu8_epi32(
	    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair)));
	return Backward ? _mm256_permute4x64_epi64(bytes, 0x4E) : bytes;
}

// The colours of eight points per iteration by the integer formula: each
// pair of points widened to 32-bit lanes, (P a + Q b) >> 24, then packed
// back to bytes, whose order the final permutation restores.
template <bool Backward>
__attribute__((target("avx2"))) void BlendFixedColorsAVX2(rgb_color* out,
    const rgb_color* p, const rgb_color* q, size_t count, const Blend& blend)
{
	const __m256i wp = _mm256_set1_epi32(int32(blend.fixedP));
	const __m256i wq = _mm256_set1_epi32(int32(blend.fixedQ));
	const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
	const __m256i opaque = OpaqueAlpha();
	for (size_t j = 0; j < count; j += 8) {
		__m256i v[4];
		for (size_t h = 0; h < 4; h++) {
			const rgb_color* qPair
			    = Backward ? q - ptrdiff_t(j + 2 * h + 1) : q + j + 2 * h;
			v[h] = _mm256_srli_epi32(
			    _mm256_add_epi32(
			        _mm256_mullo_epi32(WidenPair<false>(p + j + 2 * h), wp),
			        _mm256_mullo_epi32(WidenPair<Backward>(qPair), wq)),
			    s_fixedShift);
		}
		// The values lie in 0 ... 255, so the saturating packs only narrow.
		__m256i bytes = _mm256_packus_epi16(
		    _mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3]));
		bytes = _mm256_permutevar8x32_epi32(bytes, order);
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
		    _mm256_or_si256(bytes, opaque));
	}
}

// The colours of eight points per iteration by the split integer formula
// (see Blend), otherwise as the fixed blend does it.
template <bool Backward>
__attribute__((target("avx2"))) void BlendSplitColorsAVX2(rgb_color* out,
    const rgb_color* p, const rgb_color* q, size_t count, const Blend& blend)
{
	const uint64 lowMask = (uint64(1) << s_splitBits) - 1;
	const __m256i ph = _mm256_set1_epi32(int32(blend.splitP >> s_splitBits));
	const __m256i pl = _mm256_set1_epi32(int32(blend.splitP & lowMask));
	const __m256i qh = _mm256_set1_epi32(int32(blend.splitQ >> s_splitBits));
	const __m256i ql = _mm256_set1_epi32(int32(blend.splitQ & lowMask));
	const __m128i shift = _mm_cvtsi32_si128(blend.splitShift - s_splitBits);
	const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
	const __m256i opaque = OpaqueAlpha();
	for (size_t j = 0; j < count; j += 8) {
		__m256i v[4];
		for (size_t h = 0; h < 4; h++) {
			const rgb_color* qPair
			    = Backward ? q - ptrdiff_t(j + 2 * h + 1) : q + j + 2 * h;
			const __m256i a = WidenPair<false>(p + j + 2 * h);
			const __m256i b = WidenPair<Backward>(qPair);
			const __m256i high = _mm256_add_epi32(
			    _mm256_mullo_epi32(a, ph), _mm256_mullo_epi32(b, qh));
			const __m256i low = _mm256_add_epi32(
			    _mm256_mullo_epi32(a, pl), _mm256_mullo_epi32(b, ql));
			v[h] = _mm256_srl_epi32(
			    _mm256_add_epi32(high, _mm256_srli_epi32(low, s_splitBits)),
			    shift);
		}
		// The values lie in 0 ... 255, so the saturating packs only narrow.
		__m256i bytes = _mm256_packus_epi16(
		    _mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3]));
		bytes = _mm256_permutevar8x32_epi32(bytes, order);
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j),
		    _mm256_or_si256(bytes, opaque));
	}
}

// The colours of four points per iteration in double precision, clamped.
// A byte b placed in the low bits of the double 2^52 gives 2^52 + b
// exactly; subtracting 2^52 leaves b as a double. This widens the bytes
// with integer shuffles instead of the slower conversion instructions.
template <bool Backward>
__attribute__((target("avx2"))) void BlendDoubleColorsAVX2(rgb_color* out,
    const rgb_color* p, const rgb_color* q, size_t count, const Blend& blend)
{
	const __m256d wp = _mm256_set1_pd(blend.wp);
	const __m256d wq = _mm256_set1_pd(blend.wq);
	const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000LL);
	const __m256d magic = _mm256_set1_pd(4503599627370496.0);
	const __m256d zero = _mm256_setzero_pd();
	const __m256d top = _mm256_set1_pd(255.0);
	const __m128i opaque = _mm256_castsi256_si128(OpaqueAlpha());
	for (size_t j = 0; j < count; j += 4) {
		__m128i r[4];
		for (size_t h = 0; h < 4; h++) {
			const ptrdiff_t at = Backward ? -ptrdiff_t(j + h) : ptrdiff_t(j + h);
			int32 aWord, bWord;
			std::memcpy(&aWord, p + j + h, sizeof(aWord));
			std::memcpy(&bWord, q + at, sizeof(bWord));
			__m256d a = _mm256_sub_pd(
			    _mm256_castsi256_pd(_mm256_or_si256(
			        _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(aWord)), magicBits)),
			    magic);
			__m256d b = _mm256_sub_pd(
			    _mm256_castsi256_pd(_mm256_or_si256(
			        _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(bWord)), magicBits)),
			    magic);
			__m256d v
			    = _mm256_add_pd(_mm256_mul_pd(wp, a), _mm256_mul_pd(wq, b));
			// min keeps v when it is not a number, and max then gives 0.
			v = _mm256_max_pd(_mm256_min_pd(top, v), zero);
			r[h] = _mm256_cvttpd_epi32(v);
		}
		__m128i bytes = _mm_packus_epi16(
		    _mm_packus_epi32(r[0], r[1]), _mm_packus_epi32(r[2], r[3]));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
		    _mm_or_si128(bytes, opaque));
	}
}

// A run of either direction, step by step: the step's coordinates, then
// its colours, eight points at a time; the last few points go one by one.
template <bool Backward>
__attribute__((target("avx2"))) void BlendRunAVX2(
    const Run& run, const Blend& blend)
{
	const size_t whole = run.count - run.count % 8;
	for (size_t done = 0; done < whole; done += s_blendStep) {
		const size_t step = std::min(s_blendStep, whole - done);
		const ptrdiff_t q = Backward ? -ptrdiff_t(done) : ptrdiff_t(done);
		BlendCoordsAVX2<Backward>(run.outCoords + 3 * done,
		    run.pCoords + 3 * done, run.qCoords + 3 * q, step, blend);
		if (blend.fixed) {
			BlendFixedColorsAVX2<Backward>(run.outColors + done,
			    run.pColors + done, run.qColors + q, step, blend);
		} else if (blend.split) {
			BlendSplitColorsAVX2<Backward>(run.outColors + done,
			    run.pColors + done, run.qColors + q, step, blend);
		} else {
			BlendDoubleColorsAVX2<Backward>(run.outColors + done,
			    run.pColors + done, run.qColors + q, step, blend);
		}
	}
	for (size_t j = whole; j < run.count; j++) {
		const ptrdiff_t at = Backward ? -ptrdiff_t(j) : ptrdiff_t(j);
		BlendPoint(run, j, run.qCoords + 3 * at, run.qColors[at], blend);
	}
}
#endif

// The two run blends, picked once by the processor.
struct RunFunctions {
	RunFunction forward;
	RunFunction backward;
};

RunFunctions ChooseRunFunctions()
{
#ifdef VT_HAVE_AVX2_BLEND
	if (__builtin_cpu_supports("avx2"))
		return {BlendRunAVX2<false>, BlendRunAVX2<true>};
#endif
	return {BlendForwardPortable, BlendBackwardPortable};
}

struct Weighted {
	const VTPoints& set;
	double weight;
};

// Fills output points lo to hi - 1, run by run: point i lies in run
// i / m, forward in even runs, backward in odd ones.
void BlendRange(float* outCoords, rgb_color* outColors, Weighted large,
    Weighted small, const Blend& blend, size_t lo, size_t hi)
{
	static const RunFunctions s_chosen = ChooseRunFunctions();
	const size_t m = small.set.CountPoints();
	const float* lastCoords = small.set.Coords() + 3 * (m - 1);
	const rgb_color* lastColor = small.set.Colors() + (m - 1);
	for (size_t i = lo; i < hi;) {
		const size_t run = i / m;
		const size_t into = i - run * m;
		const size_t count = std::min(m - into, hi - i);
		const bool forward = run % 2 == 0;
		const Run part{outCoords + 3 * i, outColors + i,
		    large.set.Coords() + 3 * i, large.set.Colors() + i,
		    forward ? small.set.Coords() + 3 * into : lastCoords - 3 * into,
		    forward ? small.set.Colors() + into : lastColor - into, count};
		(forward ? s_chosen.forward : s_chosen.backward)(part, blend);
		i += count;
	}
}

// Points blended by one thread at least: below, a thread costs more than
// it saves. Large morphs write fresh memory, and the kernel clears its
// pages as fast as the threads touch them.
const size_t s_pointsPerThread = size_t(1) << 20;

// Fills the output, one point per point of the larger set, in ranges on up
// to eight threads; each point's blend is the same in any range.
void BlendPaired(
    float* outCoords, rgb_color* outColors, Weighted large, Weighted small)
{
	const Blend blend = MakeBlend(large.weight, small.weight);
	const size_t n = large.set.CountPoints();
	const size_t parts = VTPrivate::PartsOf(n, s_pointsPerThread);
	VTPrivate::RunParts(parts, [&](size_t part) {
		BlendRange(outCoords, outColors, large, small, blend, n / parts * part,
		    part + 1 == parts ? n : n / parts * (part + 1));
	});
}

} // namespace

VTPoints VTPoints::Morphing(VTPoints& a, VTPoints& b, float t)
{
	// One named result, so that it is returned without a copy.
	VTPoints result;
	result.SetToMorph(a, b, t);
	return result;
}

VTPoints& VTPoints::SetToMorph(const VTPoints& a, const VTPoints& b, float t)
{
	// A factor that is not a number gives no position between the sets; it
	// is taken as 0, so the result is a copy of a and never holds NaNs.
	if (std::isnan(t))
		t = 0.0f;
	if (t == 0.0f)
		return SetTo(a);
	if (t == 1.0f || a.fCount == 0)
		return SetTo(b);
	if (b.fCount == 0)
		return SetTo(a);
	if (this != &a && this != &b) {
		_Blend(a, b, t);
		return *this;
	}
	// A set blended into itself would read points it has overwritten.
	VTPoints result;
	result._Blend(a, b, t);
	std::swap(fCount, result.fCount);
	std::swap(fCoords, result.fCoords);
	std::swap(fColors, result.fColors);
	return *this;
}

void VTPoints::_Blend(const VTPoints& a, const VTPoints& b, float t)
{
	const uint32 n = std::max(a.fCount, b.fCount);
	if (fCount != n)
		_Adopt(n, new float[3 * size_t(n)], new rgb_color[n]);

	// The weights are taken in double precision, as the blend is computed.
	const Weighted from{a, 1.0 - static_cast<double>(t)};
	const Weighted to{b, static_cast<double>(t)};
	if (a.fCount >= b.fCount)
		BlendPaired(fCoords, fColors, from, to);
	else
		BlendPaired(fCoords, fColors, to, from);
}

VTPoints VTPoints::Segment(float x1, float y1, float z1, float x2, float y2,
    float z2, unsigned int count)
{
	// With one point the gradients give their start, so a one-point segment
	// is its first end.
	const VTVector white = VTVector::Constant(1.0f, count);
	return VTPoints(VTVector::GradientInc(x1, x2, count),
	    VTVector::GradientInc(y1, y2, count),
	    VTVector::GradientInc(z1, z2, count), white, white, white);
}

VTPoints VTPoints::Circle(unsigned int count)
{
	const VTVector angles = VTVector::GradientExc(0.0f, s_twoPi, count);
	const VTVector white = VTVector::Constant(1.0f, count);
	return VTPoints(cos(angles), sin(angles), VTVector::Constant(0.0f, count),
	    white, white, white);
}
