// A picture the size of a typical camera photograph, 4000 x 3000, for the
// benchmarks of the image object and its panel.
#ifndef _PHOTOGRAPH_H
#define _PHOTOGRAPH_H

#include <Bitmap.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <cstdint>
#include <random>

inline const int s_width = 4000;
inline const int s_height = 3000;

// A picture of smooth colour ramps with noise, so that neither the scaler
// nor the colour conversion sees a uniform field.
inline BBitmap* Photograph(unsigned seed)
{
	BBitmap* picture
	    = new BBitmap(BRect(0, 0, s_width - 1, s_height - 1), B_RGB32);
	std::mt19937 random(seed);
	uint8* bits = static_cast<uint8*>(picture->Bits());
	for (int r = 0; r < s_height; r++) {
		uint8* pixel = bits + size_t(r) * size_t(picture->BytesPerRow());
		for (int c = 0; c < s_width; c++, pixel += 4) {
			const uint32_t noise = random();
			pixel[0] = uint8(c * 255 / s_width + (noise & 15));
			pixel[1] = uint8(r * 255 / s_height + ((noise >> 4) & 15));
			pixel[2] = uint8((c + r) / 28 + ((noise >> 8) & 15));
			pixel[3] = 255;
		}
	}
	return picture;
}

#endif
