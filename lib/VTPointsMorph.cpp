// The morph of two point sets and the generated shapes.
//
// The morph pairs output point i with point i of the larger set and with a
// point of the smaller set that bounces: forward from its first point to
// its last, backward to its first, and so on, each end used twice in a row
// at a turn. The output is built run by run: in a forward run the smaller
// set's points are consecutive, and a backward run is first copied, a
// chunk at a time, into a small buffer in forward order. Every run is then
// the same straight loop over consecutive floats and bytes, which the
// compiler vectorises; for factors in 0 ... 1, the slider's range, an AVX2
// version written out by hand is picked when the processor has it.
#include "VTPoints.h"

#include "VTColorConversion.h"
#include "VTDispatch.h"
#include "VTVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VT_HAVE_AVX2_BLEND 1
#endif

namespace {

// Points of a backward run reordered at a time: small enough to stay in
// the first-level cache together with the run's output.
const size_t s_reverseChunk = 512;

// 2 pi as the single-precision constant of the circle's angles.
const float s_twoPi = 6.2831855f;

// A colour as one 32-bit word, for setting all alpha bytes in one pass.
typedef uint32 __attribute__((may_alias)) AliasedWord;
static_assert(sizeof(AliasedWord) == sizeof(rgb_color), "a colour is a word");

// Points blended per step of a run: the step's inputs and output stay in
// the first-level cache between its three loops.
const size_t s_blendStep = 1024;

// One step of a run: p and q are the two sets' consecutive points, wp and
// wq their weights (1 - t and t, in either order; the sum of the two
// products does not depend on their order). Coordinates and colour bytes
// are computed in double precision and rounded or truncated once. The
// colours are blended as one flat run of bytes, alpha included, which
// vectorises cleanly; the alpha bytes are then set on their own.
template <bool Extrapolate>
inline void BlendStep(float* outCoords, rgb_color* outColors,
    const float* pCoords, const rgb_color* pColors, const float* qCoords,
    const rgb_color* qColors, size_t count, double wp, double wq)
{
	for (size_t k = 0; k < 3 * count; k++) {
		outCoords[k]
		    = static_cast<float>(wp * static_cast<double>(pCoords[k])
		                         + wq * static_cast<double>(qCoords[k]));
	}

	const uint8* p = reinterpret_cast<const uint8*>(pColors);
	const uint8* q = reinterpret_cast<const uint8*>(qColors);
	uint8* out = reinterpret_cast<uint8*>(outColors);
	for (size_t k = 0; k < 4 * count; k++) {
		double v = wp * p[k] + wq * q[k];
		// Outside 0 ... 1 the blend extrapolates and is clamped to a byte.
		// A factor of infinite size can make v not a number; that byte is
		// 0. Inside 0 ... 1 v always lies in 0 ... 255.
		if (Extrapolate) {
			v = v > 255.0 ? 255.0 : v;
			v = v >= 0.0 ? v : 0.0;
		}
		out[k] = static_cast<uint8>(static_cast<int32>(v));
	}
	const rgb_color alphaOnly = {0, 0, 0, VTPrivate::s_computedAlpha};
	AliasedWord alphaMask;
	std::memcpy(&alphaMask, &alphaOnly, sizeof(alphaMask));
	AliasedWord* words = reinterpret_cast<AliasedWord*>(outColors);
	for (size_t j = 0; j < count; j++)
		words[j] |= alphaMask;
}

template <bool Extrapolate>
inline void BlendRunBody(float* outCoords, rgb_color* outColors,
    const float* pCoords, const rgb_color* pColors, const float* qCoords,
    const rgb_color* qColors, size_t count, double wp, double wq)
{
	for (size_t done = 0; done < count; done += s_blendStep) {
		size_t step = std::min(s_blendStep, count - done);
		BlendStep<Extrapolate>(outCoords + 3 * done, outColors + done,
		    pCoords + 3 * done, pColors + done, qCoords + 3 * done,
		    qColors + done, step, wp, wq);
	}
}

typedef void (*BlendRunFunction)(float*, rgb_color*, const float*,
    const rgb_color*, const float*, const rgb_color*, size_t, double, double);

VT_CLONES void BlendRunPortable(float* outCoords, rgb_color* outColors,
    const float* pCoords, const rgb_color* pColors, const float* qCoords,
    const rgb_color* qColors, size_t count, double wp, double wq)
{
	BlendRunBody<false>(outCoords, outColors, pCoords, pColors, qCoords,
	    qColors, count, wp, wq);
}

#ifdef VT_HAVE_AVX2_BLEND
// The blend for factors in 0 ... 1 written out for AVX2, the morph's
// common case. It performs exactly the portable loop's operations: each
// float or byte widened to double, two separate products, one sum, one
// rounding (coordinates) or truncation (bytes). Per step, eight floats of
// coordinates and four points' colours.
__attribute__((target("avx2"))) void BlendRunAVX2(float* outCoords,
    rgb_color* outColors, const float* pCoords, const rgb_color* pColors,
    const float* qCoords, const rgb_color* qColors, size_t count, double wp,
    double wq)
{
	const __m256d p = _mm256_set1_pd(wp);
	const __m256d q = _mm256_set1_pd(wq);

	const size_t floats = 3 * count;
	size_t k = 0;
	for (; k + 8 <= floats; k += 8) {
		__m256d a0 = _mm256_cvtps_pd(_mm_loadu_ps(pCoords + k));
		__m256d a1 = _mm256_cvtps_pd(_mm_loadu_ps(pCoords + k + 4));
		__m256d b0 = _mm256_cvtps_pd(_mm_loadu_ps(qCoords + k));
		__m256d b1 = _mm256_cvtps_pd(_mm_loadu_ps(qCoords + k + 4));
		__m256d v0 = _mm256_add_pd(_mm256_mul_pd(p, a0), _mm256_mul_pd(q, b0));
		__m256d v1 = _mm256_add_pd(_mm256_mul_pd(p, a1), _mm256_mul_pd(q, b1));
		_mm_storeu_ps(outCoords + k, _mm256_cvtpd_ps(v0));
		_mm_storeu_ps(outCoords + k + 4, _mm256_cvtpd_ps(v1));
	}
	for (; k < floats; k++) {
		outCoords[k]
		    = static_cast<float>(wp * static_cast<double>(pCoords[k])
		                         + wq * static_cast<double>(qCoords[k]));
	}

	const uint8* pBytes = reinterpret_cast<const uint8*>(pColors);
	const uint8* qBytes = reinterpret_cast<const uint8*>(qColors);
	uint8* out = reinterpret_cast<uint8*>(outColors);
	const __m128i opaque = _mm_set1_epi32(int32(0xFF000000u));
	// A byte b placed in the low bits of the double 2^52 gives 2^52 + b
	// exactly; subtracting 2^52 leaves b as a double. This widens the bytes
	// with integer shuffles instead of the slower conversion instructions.
	const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000LL);
	const __m256d magic = _mm256_set1_pd(4503599627370496.0);
	size_t j = 0;
	for (; j + 4 <= count; j += 4) {
		__m128i r[4];
		for (int h = 0; h < 4; h++) {
			int32 aWord, bWord;
			std::memcpy(&aWord, pBytes + 4 * (j + h), sizeof(aWord));
			std::memcpy(&bWord, qBytes + 4 * (j + h), sizeof(bWord));
			__m256d a = _mm256_sub_pd(
			    _mm256_castsi256_pd(_mm256_or_si256(
			        _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(aWord)), magicBits)),
			    magic);
			__m256d b = _mm256_sub_pd(
			    _mm256_castsi256_pd(_mm256_or_si256(
			        _mm256_cvtepu8_epi64(_mm_cvtsi32_si128(bWord)), magicBits)),
			    magic);
			r[h] = _mm256_cvttpd_epi32(
			    _mm256_add_pd(_mm256_mul_pd(p, a), _mm256_mul_pd(q, b)));
		}
		// v lies in 0 ... 255, so the saturating packs only narrow.
		__m128i bytes = _mm_packus_epi16(
		    _mm_packus_epi32(r[0], r[1]), _mm_packus_epi32(r[2], r[3]));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * j),
		    _mm_or_si128(bytes, opaque));
	}
	for (; j < count; j++) {
		for (size_t c = 0; c < 3; c++) {
			double v = wp * pBytes[4 * j + c] + wq * qBytes[4 * j + c];
			out[4 * j + c] = static_cast<uint8>(static_cast<int32>(v));
		}
		outColors[j].alpha = VTPrivate::s_computedAlpha;
	}
}
#endif

// The blend for factors in 0 ... 1, picked once by the processor.
void BlendRun(float* outCoords, rgb_color* outColors, const float* pCoords,
    const rgb_color* pColors, const float* qCoords, const rgb_color* qColors,
    size_t count, double wp, double wq)
{
#ifdef VT_HAVE_AVX2_BLEND
	static const BlendRunFunction s_chosen
	    = __builtin_cpu_supports("avx2") ? BlendRunAVX2 : BlendRunPortable;
#else
	static const BlendRunFunction s_chosen = BlendRunPortable;
#endif
	s_chosen(outCoords, outColors, pCoords, pColors, qCoords, qColors, count,
	    wp, wq);
}

VT_CLONES void BlendRunExtrapolating(float* outCoords, rgb_color* outColors,
    const float* pCoords, const rgb_color* pColors, const float* qCoords,
    const rgb_color* qColors, size_t count, double wp, double wq)
{
	BlendRunBody<true>(outCoords, outColors, pCoords, pColors, qCoords, qColors,
	    count, wp, wq);
}

struct Weighted {
	const VTPoints& set;
	double weight;
};

// Blends the smaller set's points last, last - 1, ... (count of them) with
// the larger set's consecutive points, through the reordering buffer.
void BlendBackward(BlendRunFunction blend, float* outCoords,
    rgb_color* outColors, Weighted large, size_t first, Weighted small,
    size_t count)
{
	float coords[3 * s_reverseChunk];
	rgb_color colors[s_reverseChunk];
	const size_t last = small.set.CountPoints() - 1;
	for (size_t done = 0; done < count; done += s_reverseChunk) {
		size_t chunk = std::min(s_reverseChunk, count - done);
		for (size_t j = 0; j < chunk; j++) {
			size_t from = last - done - j;
			std::memcpy(coords + 3 * j, small.set.Coords() + 3 * from,
			    3 * sizeof(float));
			colors[j] = small.set.Colors()[from];
		}
		size_t i = first + done;
		blend(outCoords + 3 * i, outColors + i, large.set.Coords() + 3 * i,
		    large.set.Colors() + i, coords, colors, chunk, large.weight,
		    small.weight);
	}
}

// Fills the output, one point per point of the larger set, run by run.
void BlendPaired(BlendRunFunction blend, float* outCoords, rgb_color* outColors,
    Weighted large, Weighted small)
{
	const size_t n = large.set.CountPoints();
	const size_t m = small.set.CountPoints();
	size_t i = 0;
	while (i < n) {
		size_t run = std::min(m, n - i);
		blend(outCoords + 3 * i, outColors + i, large.set.Coords() + 3 * i,
		    large.set.Colors() + i, small.set.Coords(), small.set.Colors(), run,
		    large.weight, small.weight);
		i += run;
		if (i == n)
			break;
		run = std::min(m, n - i);
		BlendBackward(blend, outCoords, outColors, large, i, small, run);
		i += run;
	}
}

} // namespace

VTPoints VTPoints::Morphing(VTPoints& a, VTPoints& b, float t)
{
	// A factor that is not a number gives no position between the sets; it
	// is taken as 0, so the result is a copy of a and never holds NaNs.
	if (std::isnan(t))
		t = 0.0f;

	// One named result for every case, so that it is returned without a
	// copy.
	VTPoints result;
	if (t == 0.0f)
		result.SetTo(a);
	else if (t == 1.0f)
		result.SetTo(b);
	else if (a.fCount == 0)
		result.SetTo(b);
	else if (b.fCount == 0)
		result.SetTo(a);
	else
		result._Blend(a, b, t);
	return result;
}

void VTPoints::_Blend(const VTPoints& a, const VTPoints& b, float t)
{
	const uint32 n = std::max(a.fCount, b.fCount);
	_Adopt(n, new float[3 * size_t(n)], new rgb_color[n]);

	// 1 - t is exact in double precision for any single-precision t.
	const Weighted from{a, 1.0 - static_cast<double>(t)};
	const Weighted to{b, static_cast<double>(t)};
	const BlendRunFunction blend
	    = (t >= 0.0f && t <= 1.0f) ? BlendRun : BlendRunExtrapolating;
	if (a.fCount >= b.fCount)
		BlendPaired(blend, fCoords, fColors, from, to);
	else
		BlendPaired(blend, fCoords, fColors, to, from);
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
