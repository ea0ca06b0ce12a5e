#include "Draw3DFast32.h"

#include "Draw3DPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)

namespace Fast32 {

using namespace Draw3DPixels;

namespace {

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

} // namespace

// Whether the call about to come draws on the workers.
bool OnWorkers(const Draw3D& record, const Window& w)
{
	return record.workers != nullptr && record.nextCount >= s_workersFrom
	       && PartsFor(
	              *record.workers, record.nextCount, PicturePixels(record, w))
	              > 1;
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

void ForgetPictures(Draw3D& record)
{
	if (record.workers != nullptr && record.workers->pictures != nullptr)
		record.workers->pictures->held = false;
}

} // namespace Fast32

#endif
