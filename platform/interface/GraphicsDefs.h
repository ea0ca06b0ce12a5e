// Colours and pixel formats.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

// Four bytes in this order; the alpha byte travels along but nothing here
// reads it unless a colour space says so.
typedef struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const { return !(*this == other); }
} rgb_color;

static_assert(sizeof(rgb_color) == 4, "rgb_color is four bytes");

inline rgb_color make_color(uint8 red, uint8 green, uint8 blue,
	uint8 alpha = 255)
{
	return rgb_color{red, green, blue, alpha};
}

// The 8-bit screens' colour map: index_map turns a 15-bit RGB value
// (5 bits each, red highest) into the nearest palette index.
typedef struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
} color_map;

typedef enum {
	B_NO_COLOR_SPACE = 0x0000,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,
	B_RGB32_BIG = 0x1008,
	B_RGBA32_BIG = 0x3008,
	B_RGB24_BIG = 0x1003,
	B_RGB16_BIG = 0x1005,
	B_RGB15_BIG = 0x1010,
	B_RGBA15_BIG = 0x3010,
} color_space;

extern const rgb_color B_TRANSPARENT_COLOR;
extern const uint8 B_TRANSPARENT_MAGIC_CMAP8;
extern const uint16 B_TRANSPARENT_MAGIC_RGBA15;
extern const uint32 B_TRANSPARENT_MAGIC_RGBA32;

#define B_TRANSPARENT_32_BIT B_TRANSPARENT_COLOR
#define B_TRANSPARENT_8_BIT B_TRANSPARENT_MAGIC_CMAP8

#endif
