/*
 * Turns bitmap pixels into QImages and drawn 32-bit pixels back into 8-bit or 15-bit rows. Of()
 * answers from the conversion stored in the bitmap, or runs Convert() and stores its result, while
 * Keep() fills the same slot directly. That slot and the change counter are read and replaced
 * under the bitmap's fConvertedLock, but the conversion itself runs outside it. Store() goes the
 * other way and shares the palette tables with Convert(), so both directions agree on the colours.
 */
#include "BitmapImage.h"

#include <Bitmap.h>
#include <ColorMap.h>

#include <QRect>
#include <QVector>

#include <memory>
#include <mutex>
#include <utility>

namespace BPrivate {

namespace {

// The default palette's colours and the map back from 15-bit colours to
// its indices, built once on first use.
struct PaletteTables {
	PaletteTables()
	{
		rgb_color palette[256];
		get_default_palette(palette);
		colors.resize(256);
		for (int i = 0; i < 256; i++)
			colors[i] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
		build_index_map(palette, indexMap);
	}

	QVector<QRgb> colors;
	// One entry for each 15-bit colour, 2^15 in all, so an rgb15 value indexes it without a range
	// check.
	uint8 indexMap[32768];
};

const PaletteTables& Palette()
{
	// A function-local static is initialised once even when several threads convert their first
	// bitmap together.
	static const PaletteTables tables;
	return tables;
}

uint8 Expand5(unsigned value)
{
	// Repeating the top three bits at the bottom spreads 0..31 over the whole of 0..255: 31 gives
	// 248 | 7 = 255 and 16 gives 128 | 4 = 132. A plain shift would leave white at 248.
	return uint8((value << 3) | (value >> 2));
}

// A copy with every alpha byte opaque, in one pass. B_RGB32 leaves its
// alpha byte undefined, and drawing copies colours as they are, so no
// alpha of the source may blend.
QImage Opaque(const uchar* bits, int width, int height, qsizetype stride)
{
	QImage result(width, height, QImage::Format_RGB32);
	if (result.isNull())
		return result;
	for (int y = 0; y < height; y++) {
		const QRgb* from = reinterpret_cast<const QRgb*>(bits + y * stride);
		QRgb* to = reinterpret_cast<QRgb*>(result.scanLine(y));
		for (int x = 0; x < width; x++)
			to[x] = from[x] | 0xff000000u;
	}
	return result;
}

QImage FromRGBA15(const BBitmap& bitmap, int width, int height)
{
	QImage image(width, height, QImage::Format_ARGB32);
	if (image.isNull())
		return image;
	const uint8* bits = ConvertedPixels::Pixels(bitmap);
	for (int y = 0; y < height; y++) {
		const uint16* from = reinterpret_cast<const uint16*>(
		    bits + size_t(y) * size_t(bitmap.BytesPerRow()));
		QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y));
		for (int x = 0; x < width; x++) {
			unsigned p = from[x];
			to[x] = qRgba(Expand5((p >> 10) & 31), Expand5((p >> 5) & 31),
			    Expand5(p & 31), (p & 0x8000) != 0 ? 255 : 0);
		}
	}
	return image;
}

// A new conversion of the bitmap's pixels; see ConvertedPixels::Of().
QImage Convert(const BBitmap& bitmap, bool keepAlpha)
{
	BRect bounds = bitmap.Bounds();
	// The bounds name the first and last pixel, so a width of 15 means 16 pixels.
	int width = bounds.IntegerWidth() + 1;
	int height = bounds.IntegerHeight() + 1;
	const uchar* bits = ConvertedPixels::Pixels(bitmap);
	qsizetype stride = bitmap.BytesPerRow();
	color_space space = bitmap.ColorSpace();

	if (space == B_RGB32 || (space == B_RGBA32 && !keepAlpha))
		return Opaque(bits, width, height, stride);
	QImage image;
	if (space == B_RGBA15) {
		image = FromRGBA15(bitmap, width, height);
		// FromRGBA15() gives pixels without the top bit an alpha of 0, so a second pass has to
		// make them opaque.
		if (!keepAlpha && !image.isNull()) {
			return Opaque(image.constBits(), width, height,
			    image.bytesPerLine());
		}
		return image;
	}
	if (space == B_GRAY8) {
		image = QImage(bits, width, height, stride, QImage::Format_Grayscale8);
	} else if (space == B_CMAP8) {
		image = QImage(bits, width, height, stride, QImage::Format_Indexed8);
		image.setColorTable(Palette().colors);
	} else if (SameLayout(space) != QImage::Format_Invalid) {
		image = QImage(bits, width, height, stride, SameLayout(space));
	} else {
		return QImage();
	}
	// A copy of the bits, which the image above only points at.
	return image.copy();
}

} // namespace

QImage ConvertedPixels::Of(const BBitmap& bitmap, bool keepAlpha)
{
	// Spaces without alpha count as not keeping it, so that both kinds of request find the same
	// stored image.
	keepAlpha = keepAlpha && HasAlpha(bitmap.ColorSpace());
	uint64 changes;
	{
		std::lock_guard<std::mutex> guard(bitmap.fConvertedLock);
		// There is one slot, so a request with the other alpha setting converts again and replaces
		// what was stored.
		if (bitmap.fConverted != nullptr
		    && bitmap.fConverted->keepsAlpha == keepAlpha)
			return bitmap.fConverted->image;
		changes = bitmap.fChanges;
	}
	// Converted without the lock: other threads may draw from the bitmap
	// meanwhile. The result is kept only if the bits did not change while
	// it was made.
	QImage image = Convert(bitmap, keepAlpha);
	// A failed conversion is not stored, and the next call tries again.
	if (image.isNull())
		return image;
	auto kept = std::make_shared<const ConvertedPixels>(
	    ConvertedPixels{image, keepAlpha});
	// Declared outside the locked block so that the old image, if this was its last owner, is
	// freed after the lock is released.
	std::shared_ptr<const ConvertedPixels> replaced;
	{
		std::lock_guard<std::mutex> guard(bitmap.fConvertedLock);
		if (bitmap.fChanges == changes) {
			replaced = std::move(bitmap.fConverted);
			bitmap.fConverted = std::move(kept);
		}
	}
	return image;
}

void ConvertedPixels::Keep(const BBitmap& bitmap, const QImage& image)
{
	// A picture of another format or size is ignored, and the first Of() then converts as usual.
	if (bitmap.ColorSpace() != B_RGB32 || image.format() != QImage::Format_RGB32
	    || image.width() != bitmap.Bounds().IntegerWidth() + 1
	    || image.height() != bitmap.Bounds().IntegerHeight() + 1)
		return;
	auto kept = std::make_shared<const ConvertedPixels>(
	    ConvertedPixels{image, false});
	// Declared before the guard, so it is destroyed after it and the old pixels are freed without
	// the lock.
	std::shared_ptr<const ConvertedPixels> replaced;
	std::lock_guard<std::mutex> guard(bitmap.fConvertedLock);
	replaced = std::move(bitmap.fConverted);
	bitmap.fConverted = std::move(kept);
}

const uint8* ConvertedPixels::Pixels(const BBitmap& bitmap)
{
	return bitmap.fBits;
}

QImage::Format SameLayout(color_space space)
{
	switch (space) {
	case B_RGB32:
		return QImage::Format_RGB32;
	case B_RGBA32:
		return QImage::Format_ARGB32;
	// B_RGB24 stores blue in the lowest byte, which Qt calls BGR.
	case B_RGB24:
		return QImage::Format_BGR888;
	case B_RGB16:
		return QImage::Format_RGB16;
	case B_RGB15:
		return QImage::Format_RGB555;
	default:
		return QImage::Format_Invalid;
	}
}

bool HasAlpha(color_space space)
{
	return space == B_RGBA32 || space == B_RGBA15;
}

void Store(const QImage& drawn, const QRect& area, BBitmap* target)
{
	uint8* bits = static_cast<uint8*>(target->Bits());
	color_space space = target->ColorSpace();
	const uint8* indexMap = Palette().indexMap;
	for (int y = 0; y < area.height(); y++) {
		// Row and column 0 of `drawn` land at the area's top left corner. Nothing is clipped here:
		// the area must lie inside the target, and `drawn` must be at least as large as the area.
		const QRgb* from
		    = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
		uint8* row
		    = bits + size_t(area.top() + y) * size_t(target->BytesPerRow());
		for (int x = 0; x < area.width(); x++) {
			unsigned r = qRed(from[x]), g = qGreen(from[x]), b = qBlue(from[x]);
			int column = area.left() + x;
			// Keeps the top five bits of each channel: 255, 128, 0 becomes 31 << 10 | 16 << 5 | 0
			// = 32256.
			unsigned rgb15 = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
			// The weights add up to 1000, so white stays 255, and the 500 rounds to the nearest
			// level.
			if (space == B_GRAY8) {
				// Luminance with the weights of television (ITU-R BT.601).
				row[column] = uint8((299 * r + 587 * g + 114 * b + 500) / 1000);
			} else if (space == B_CMAP8) {
				row[column] = indexMap[rgb15];
			} else {
				// One bit of alpha is left, so 127 becomes clear and 128 opaque.
				uint16 alpha = qAlpha(from[x]) >= 128 ? 0x8000 : 0;
				reinterpret_cast<uint16*>(row)[column] = uint16(alpha | rgb15);
			}
		}
	}
}

bool CanStore(color_space space)
{
	return SameLayout(space) != QImage::Format_Invalid || space == B_GRAY8
	       || space == B_CMAP8 || space == B_RGBA15;
}


} // namespace BPrivate
