// The state record of the 3D window's picture, and the four rasterizers
// that draw one frame of it into a pixel buffer.
//
// The drawing thread fills the record each frame: the projected positions
// to draw (relative to the picture's centre, y upwards), the transformed set
// they came from (for each point's depth and colour), the buffer, its
// clipping rectangles and the shading strength. One call of the rasterizer
// for the buffer's pixel format then
//   1. erases the 3x3 dots that the previous call drew,
//   2. draws every position whose whole dot lies strictly inside a clipping
//      rectangle as a shaded 3x3 dot, brighter the nearer the point, and
//   3. leaves in drawnFlags one entry per position: 1 if its dot was drawn.
// The holder then retires nextPositions into drawnPositions, so the next
// call erases exactly the dots drawn now.
//
// The three RGB rasterizers combine a dot with the pixels already there by
// taking the larger value of each channel; the 8-bit one overwrites with a
// palette index and draws the centres of all dots after all the halos, so
// that every centre shows.
//
// The rasterizers know nothing of windows: they touch only this record and
// the buffer, and the caller holds whatever locks guard both.
#ifndef _DRAW_3D_H
#define _DRAW_3D_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <cstddef>
#include <functional>
#include <memory>

class VTPoints;

// Threads that a holder lends the B_RGB32 rasterizers for large frames.
// The picture is the one a single thread draws: every part draws the dots
// of a range of points into a picture of its own, and the pictures are then
// combined into the buffer by bands of rows. The combination of a channel
// is its largest value, so the order in which dots meet does not matter.
class Draw3DWorkers {
public:
	Draw3DWorkers();
	virtual ~Draw3DWorkers();

	// How many parts Run() runs at once, the calling thread's included.
	virtual size_t Count() const = 0;
	// Runs work(part) for every part in [0, Count()) at once, and returns
	// when all are done.
	virtual void Run(const std::function<void(size_t part)>& work) = 0;

	// The parts' pictures, kept from frame to frame so that each part
	// erases only its own last dots; the rasterizer's alone.
	struct Pictures;
	std::unique_ptr<Pictures> pictures;
};

class Draw3D {
public:
	// Every count, pointer and coordinate starts at zero.
	Draw3D();
	// The record frees nothing: the position arrays, the clip list, the
	// transformed set and the last flag array belong to the holder, which
	// frees them (the flags with delete[]). The buffer belongs to the
	// holder's bitmap.
	~Draw3D() = default;

	// Two records would share and free the same flag array.
	Draw3D(const Draw3D&) = delete;
	Draw3D& operator=(const Draw3D&) = delete;

	// The rasterizers for B_CMAP8 and B_GRAY8 (through indexMap), B_RGB15
	// and B_RGBA15, B_RGB16, and B_RGB32 and B_RGBA32.
	void DoDrawVantrel089();
	void DoDrawVantrel159();
	void DoDrawVantrel169();
	void DoDrawVantrel329();

	// 0.45 x the smaller side of the picture; depth is counted in radii.
	int32 radius;
	BPoint* drawnPositions; // the positions the previous call drew
	BPoint* nextPositions;  // the positions to draw now
	uint32 drawnCount;
	uint32 nextCount;
	// Rectangles that may be drawn into, inclusive, in buffer pixels. They
	// must lie inside the buffer.
	clipping_rect* clipList;
	int32 clipCount;
	void* bits; // the first byte of the buffer
	int32 bytesPerRow;
	color_space pixelFormat;
	// One entry per drawn position: 1 when its dot was drawn. Replaced by
	// every call; null means that the last call drew nothing.
	uint8* drawnFlags;
	int32 centerX;
	int32 centerY;
	// Depth-shading strength; each call halves it and shades with the half.
	float shading;
	// The set nextPositions was projected from: depth (z) and colour of
	// each point. Positions beyond its count are not drawn.
	VTPoints* transformed;
	// 8-bit formats: 15-bit RGB (red in bits 14 to 10) to palette index,
	// 32,768 entries.
	const uint8* indexMap;
	// Threads to draw large B_RGB32 frames with, or null for the calling
	// thread alone; the holder's. Frames on the workers write every pixel
	// of the clipping rectangle's rows, so the holder then need not clear
	// the buffer itself (see DrawsOnWorkers()).
	Draw3DWorkers* workers;

	// Whether the next B_RGB32 call draws on the workers.
	bool DrawsOnWorkers() const;
};

#endif
