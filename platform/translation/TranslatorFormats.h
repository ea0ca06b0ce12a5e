// The type codes of the formats that translations read and write.
#ifndef _TRANSLATOR_FORMATS_H
#define _TRANSLATOR_FORMATS_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

enum {
	// A bitmap as a BBitmapStream holds it: the header below, then the
	// rows of pixels.
	B_TRANSLATOR_BITMAP = 'bits',
	B_PNG_FORMAT = 'PNG ',
	B_JPEG_FORMAT = 'JPEG',
};

// The header of a B_TRANSLATOR_BITMAP stream, every field big-endian
// (floats as their IEEE bits).
struct TranslatorBitmap {
	uint32 magic; // B_TRANSLATOR_BITMAP
	BRect bounds;
	uint32 rowBytes;
	color_space colors;
	uint32 dataSize;
};

#endif
