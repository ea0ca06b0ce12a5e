// The translations a program can ask for. Only the default roster exists,
// and it writes bitmaps (B_TRANSLATOR_BITMAP streams) as PNG or JPEG
// pictures; reading pictures is BTranslationUtils::GetBitmap's part.
#ifndef _TRANSLATOR_ROSTER_H
#define _TRANSLATOR_ROSTER_H

#include <SupportDefs.h>

class BMessage;
class BPositionIO;
struct translator_info;

class BTranslatorRoster {
public:
	static BTranslatorRoster* Default();

	// Writes what `source` holds, from its start, to `destination` at its
	// position, in the format `wantOutType`. B_OK once every byte is
	// written; B_NO_TRANSLATOR for a source that is no bitmap stream or an
	// output format not offered, B_BAD_VALUE for a null stream or a bitmap
	// in a colour space that cannot be read, B_IO_ERROR when writing
	// fails. `info`, `ioExtension`, `hintType` and `hintMIME` are
	// accepted for the sake of callers: the source's type is known.
	status_t Translate(BPositionIO* source, const translator_info* info,
	    BMessage* ioExtension, BPositionIO* destination, uint32 wantOutType,
	    uint32 hintType = 0, const char* hintMIME = nullptr);

private:
	BTranslatorRoster() = default;
};

#endif
