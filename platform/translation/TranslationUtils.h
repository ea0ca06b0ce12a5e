// Turning pictures into bitmaps.
//
// Every picture format that the installed image decoders read is accepted
// (PNG, JPEG, GIF, BMP and the PPM family at least). A picture is turned
// upright as its orientation tag asks, and comes back as a new B_RGB32
// bitmap, or B_RGBA32 when it has an alpha channel, which the caller owns.
// Anything that is not a picture, a picture cut short before its pixels,
// or one that would take more than 256 MiB decoded, gives null. A JPEG or
// BMP cut short inside its pixels comes back whole, the missing part filled
// in by the decoder. Decoding needs no application object and runs on the
// calling thread.
#ifndef _TRANSLATION_UTILS_H
#define _TRANSLATION_UTILS_H

#include <SupportDefs.h>

class BBitmap;
class BPositionIO;
class BTranslatorRoster; // a set of decoders; only the default one exists
struct entry_ref;

class BTranslationUtils {
public:
	// Decodes the file at `path`. Pictures are not looked up among
	// resources, as no program carries any.
	static BBitmap* GetBitmap(
	    const char* path, BTranslatorRoster* roster = nullptr);
	static BBitmap* GetBitmap(
	    const entry_ref* ref, BTranslatorRoster* roster = nullptr);
	// Decodes the bytes from the stream's position to its end; the
	// position is left after what was read.
	static BBitmap* GetBitmap(
	    BPositionIO* stream, BTranslatorRoster* roster = nullptr);
	static BBitmap* GetBitmapFile(
	    const char* path, BTranslatorRoster* roster = nullptr);

private:
	BTranslationUtils() = delete;
};

#endif
