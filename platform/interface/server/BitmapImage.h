// Bitmaps as Qt images, both ways.
//
// Drawing reads a bitmap through a QImage of its pixels: B_RGB32 with its
// alpha bytes made opaque (Qt would take them for coverage), alpha kept
// only where the target has some, palettes and 15-bit colours expanded.
// That conversion touches every pixel, which costs far more than scaling a
// large picture onto a small target, so a bitmap keeps its latest
// conversion until its bits may change (BBitmap::Bits() says when). The
// kept image never shares the bitmap's memory, so whoever holds a copy of
// it may keep it after the bits change or the bitmap goes.
//
// Pixels drawn for a target that Qt cannot draw into (8-bit spaces and
// B_RGBA15) are turned back into that target's bytes here as well.
#ifndef _BITMAP_IMAGE_H
#define _BITMAP_IMAGE_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <QImage>

class BBitmap;
class QRect;

namespace BPrivate {

// A bitmap's latest conversion, which the bitmap keeps.
struct ConvertedPixels {
	QImage image;
	bool keepsAlpha;

	// The picture to draw the bitmap from, or a null image for a colour
	// space that cannot be read. Alpha is kept only when asked and the
	// space has it. Converted at the first call; later calls share that
	// image until the bits change.
	static QImage Of(const BBitmap& bitmap, bool keepAlpha);
	// Hands the bitmap its conversion ahead of time: for a decoder that
	// has just filled an opaque B_RGB32 bitmap from `image`, which must
	// hold the same pixels in Format_RGB32.
	static void Keep(const BBitmap& bitmap, const QImage& image);
	// The bits, to read without counting a change.
	static const uint8* Pixels(const BBitmap& bitmap);
};

// The Qt format whose memory layout equals the colour space's on this
// machine, or Format_Invalid.
QImage::Format SameLayout(color_space space);
bool HasAlpha(color_space space);
// Whether pixels drawn in 32 bits can be turned into the space's bytes.
bool CanStore(color_space space);
// Turns pixels drawn in 32 bits into the bytes of an 8-bit or B_RGBA15
// bitmap, at `area`'s place.
void Store(const QImage& drawn, const QRect& area, BBitmap* target);

} // namespace BPrivate

#endif
