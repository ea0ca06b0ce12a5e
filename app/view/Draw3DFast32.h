// The 32-bit rasterizer's fast passes, for the 3D window's single clipping
// rectangle (Draw3DFast32.cpp), and the same passes split over the 3D
// window's threads (Draw3DWorkers.cpp). For the rasterizer's own files.
#ifndef _DRAW3D_FAST32_H
#define _DRAW3D_FAST32_H

#include "Draw3D.h"

#include <SupportDefs.h>

#if defined(__SSE2__)

namespace Fast32 {

// Points per block: the passes go over the points a block at a time, and
// the workers split them in whole blocks.
const uint32 s_block = 256;

// One rectangle with the centre folded in: a position (X, Y) is visible when
// minX < X < maxX and minY < Y < maxY.
struct Window {
	int32 minX, maxX, minY, maxY;
	int32 stride; // pixels from one row to the next
};

// Whether the fast passes can draw the record's frame, with the rectangle
// they draw in.
bool Applies(const Draw3D& record, Window& window);
// Step 2 for the last call's points first to end - 1 (first a multiple of
// four), in `pixels`.
void ErasePrevious(const Draw3D& record, const Window& w, uint32 first,
    uint32 end, uint32* pixels);
// Steps 5 to 7 for points first to end - 1, in `pixels`, with their flags
// into `flags`.
void DrawDots(const Draw3D& record, const Window& w, uint32 first, uint32 end,
    float k, uint32* pixels, uint8* flags);

// Whether the call about to come draws on the workers.
bool OnWorkers(const Draw3D& record, const Window& w);
// Steps 2 and 5 to 7 on the workers; false, with nothing changed, when the
// parts' pictures cannot be had. `flags` is the new flag array.
bool DrawOnWorkers(
    Draw3D& record, const Window& w, uint32 count, float k, uint8* flags);
// The frame is drawn some other way: the buffer no longer holds what the
// parts' pictures combine to.
void ForgetPictures(Draw3D& record);

} // namespace Fast32

#endif

#endif
