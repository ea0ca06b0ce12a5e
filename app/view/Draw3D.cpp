// The four rasterizers' frames: the passes of Draw3DPixels.h for every
// format, the fast ones of Draw3DFast32.h where they apply.
#include "Draw3D.h"

#include "Draw3DFast32.h"
#include "Draw3DPixels.h"

#include <VTPoints.h>

#include <cstring>
#include <new>
#include <type_traits>

namespace {

using namespace Draw3DPixels;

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

// One call of a rasterizer:
//   1. the buffer's stride in pixels;
//   2. the dots of the previous call erased;
//   3. the flag array replaced by one of the new positions' size;
//   4. the shading halved, and the half used;
//   5. to 7. every position whose dot lies inside a clipping rectangle
//      drawn as a shaded dot, its flag telling so, and the others' flags
//      cleared.
// The fast 32-bit passes (Draw3DFast32.h) take steps 2 and 5 to 7 where
// they apply, on the workers for large frames.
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
	Fast32::ForgetPictures(record);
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
