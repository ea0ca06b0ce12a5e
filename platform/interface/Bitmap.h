// An off-screen picture: a block of pixels in one colour space.
//
// The pixels lie row after row from the top, each row from the left, and
// every row starts on a 4-byte boundary, so BytesPerRow() may exceed the
// width times the pixel size. The sizes per pixel are 4 bytes for B_RGB32
// and B_RGBA32 (blue, green, red, alpha in memory, which is the word
// 0xAARRGGBB on a little-endian machine), 3 for B_RGB24, 2 for B_RGB16,
// B_RGB15 and B_RGBA15, 1 for B_CMAP8 and B_GRAY8, and 1 bit for B_GRAY1.
// A new bitmap is all zero bytes unless it is asked to start white.
//
// The bounds name whole pixels with inclusive right and bottom edges:
// (0, 0, 9, 4) makes 10 by 5 pixels. A bitmap's own coordinates start at
// the top-left pixel, so Bounds() is always (0, 0, width - 1, height - 1)
// whatever the rectangle it was made from. Bounds that are not valid or
// not finite give InitCheck() B_BAD_VALUE, and a bitmap that would need
// 2 GiB or more, or a side of more than 2^24 pixels (beyond what float
// coordinates name exactly), or whose memory cannot be had, gives
// B_NO_MEMORY; such a bitmap has no bits and takes no views.
//
// A bitmap that accepts views takes BView children and draws what they
// draw into its own pixels. It then has a recursive lock of its own, which
// stands for the looper that owns its views on other systems: hold it
// while drawing. The bitmap deletes the views it still holds when it goes.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <vector>

class BLocker;
class BView;

namespace BPrivate {
// The pixels converted for drawing, which the bitmap keeps.
struct ConvertedPixels;
} // namespace BPrivate

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
};

#define B_ANY_BYTES_PER_ROW (-1)

class BBitmap {
public:
	// `bytesPerRow` is B_ANY_BYTES_PER_ROW or at least the row's own size;
	// a smaller one gives B_BAD_VALUE. The memory flags are accepted and
	// change nothing, since the memory is always one contiguous block.
	BBitmap(BRect bounds, uint32 flags, color_space space,
	    int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
	BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
	    bool needsContiguous = false);
	// A copy of the source's pixels; an invalid source gives an invalid
	// copy.
	BBitmap(const BBitmap* source, bool acceptsViews = false,
	    bool needsContiguous = false);
	virtual ~BBitmap();

	status_t InitCheck() const { return fStatus; }
	bool IsValid() const { return fStatus == B_OK; }

	uint32 Flags() const { return fFlags; }
	BRect Bounds() const;
	color_space ColorSpace() const { return fSpace; }
	// Null, and 0 bytes, for a bitmap that is not valid. The pixels may be
	// written through the pointer (see above).
	void* Bits() const;
	int32 BytesPerRow() const { return fBytesPerRow; }
	int32 BitsLength() const { return fBitsLength; }

	// Copies raw bytes in this bitmap's colour space, starting `offset`
	// bytes into the bits; what would run past the end is dropped. Data in
	// another colour space is refused.
	void SetBits(
	    const void* data, int32 length, int32 offset, color_space space);
	// Copies rows of `bytesPerRow` bytes (B_ANY_BYTES_PER_ROW for rows
	// without padding) into consecutive rows of this bitmap, the first at
	// byte `offset`. B_BAD_VALUE for bad arguments or another colour space.
	status_t ImportBits(const void* data, int32 length, int32 bytesPerRow,
	    int32 offset, color_space space);
	// Copies another bitmap of the same size and colour space.
	status_t ImportBits(const BBitmap* bitmap);

	// Views: only a valid bitmap that accepts views takes them. A view
	// that already has a parent or a bitmap is refused.
	void AddChild(BView* view);
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;

	// False for a bitmap that accepts no views.
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// Bits per pixel of a colour space this class can hold, or 0.
	static int32 BitsPerPixel(color_space space);

private:
	friend struct BPrivate::ConvertedPixels;

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	void _Init(
	    BRect bounds, uint32 flags, color_space space, int32 bytesPerRow);
	void _ClearToWhite();
	// The bits may change: the kept conversion goes.
	void _BitsChanged() const;

	status_t fStatus;
	uint32 fFlags;
	color_space fSpace;
	int32 fWidth;
	int32 fHeight;
	int32 fBytesPerRow;
	int32 fBitsLength;
	uint8* fBits;
	std::unique_ptr<BLocker> fLock;
	std::vector<BView*> fChildren;
	mutable std::mutex fConvertedLock;
	mutable std::shared_ptr<const BPrivate::ConvertedPixels> fConverted;
	// Counts the changes, so that a conversion made while the bits changed
	// is not kept.
	mutable uint64 fChanges = 0;
};

#endif
