// Reading B_RGB32 bitmaps in the tests of pictures: how many pixels are
// lit, and whether two bitmaps hold the same colours (alpha aside).
#ifndef _PIXEL_COMPARE_H
#define _PIXEL_COMPARE_H

#include <Bitmap.h>

#include <gtest/gtest.h>

// A row of the bitmap's pixels; reading them changes nothing.
inline const uint32* PixelRow(const BBitmap& bitmap, int32 y)
{
	return reinterpret_cast<const uint32*>(
	    static_cast<const uint8*>(const_cast<BBitmap&>(bitmap).Bits())
	    + y * bitmap.BytesPerRow());
}

inline int64 LitPixels(const BBitmap& bitmap)
{
	int64 lit = 0;
	for (int32 y = 0; y <= bitmap.Bounds().IntegerHeight(); y++) {
		const uint32* row = PixelRow(bitmap, y);
		for (int32 x = 0; x <= bitmap.Bounds().IntegerWidth(); x++)
			lit += (row[x] & 0xFFFFFF) != 0;
	}
	return lit;
}

inline ::testing::AssertionResult SamePixels(const BBitmap& a, const BBitmap& b)
{
	if (a.Bounds() != b.Bounds())
		return ::testing::AssertionFailure() << "sizes differ";
	for (int32 y = 0; y <= a.Bounds().IntegerHeight(); y++) {
		const uint32* rowA = PixelRow(a, y);
		const uint32* rowB = PixelRow(b, y);
		for (int32 x = 0; x <= a.Bounds().IntegerWidth(); x++) {
			if ((rowA[x] & 0xFFFFFF) != (rowB[x] & 0xFFFFFF))
				return ::testing::AssertionFailure()
				       << "pixel " << x << ", " << y << " differs";
		}
	}
	return ::testing::AssertionSuccess();
}

#endif
