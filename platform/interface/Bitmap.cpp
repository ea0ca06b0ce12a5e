/*
 * Holds a block of pixels in one of several color spaces, optionally with views attached. Every
 * constructor goes through _Init(), which checks the sizes, allocates the block and leaves either
 * a valid bitmap or one with a status and no pixels. Whatever may change the pixels calls
 * _BitsChanged(), which drops the cached conversion. Views and locking work only when the bitmap
 * was made with B_BITMAP_ACCEPTS_VIEWS, as only then is there a lock.
 */
#include <Bitmap.h>

#include <ColorMap.h>
#include <Locker.h>
#include <View.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The largest pixel block a bitmap may hold. It keeps every size an int32
// and turns absurd bounds from untrusted pictures into a status.
constexpr uint64 kMaxBitsLength = uint64(1) << 31;

// The longest side, in pixels, that float coordinates still name exactly.
constexpr int64 kMaxSide = int64(1) << 24;

// Whole pixels along one side of the bounds, 0 for a span that is not
// valid, or kMaxSide + 1 for any side that is too long. Fractions round
// up, as they do for BRect's integer sizes.
int64 PixelSpan(float low, float high)
{
	// Bounds include both edges: 0 to 9 is a span of 9 and 10 pixels, 0 to 9.5 rounds up to 11.
	// Subtracting as double keeps the difference of two large floats finite; NaN and infinite
	// edges end as 0.
	double span = std::ceil(double(high) - double(low));
	if (!std::isfinite(span) || span < 0)
		return 0;
	// Clamped before the conversion, because converting a double beyond the range of int64 is
	// undefined.
	return int64(std::min(span, double(kMaxSide))) + 1;
}

// Index 0 is the fallback for a palette without pure white.
uint8 WhiteIndex()
{
	rgb_color palette[256];
	get_default_palette(palette);
	for (int i = 0; i < 256; i++) {
		if (palette[i].red == 255 && palette[i].green == 255
		    && palette[i].blue == 255)
			return uint8(i);
	}
	return 0;
}

} // namespace

BBitmap::BBitmap(
    BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
	_Init(bounds, flags, space, bytesPerRow);
}

BBitmap::BBitmap(
    BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
{
	uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0)
	               | (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	_Init(bounds, flags, space, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
	uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0)
	               | (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	if (source == nullptr || !source->IsValid()) {
		_Init(BRect(), flags, B_NO_COLOR_SPACE, B_ANY_BYTES_PER_ROW);
		return;
	}
	// Taking over the source's row length makes both blocks the same size, so one memcpy() will
	// do. Children are not copied.
	_Init(source->Bounds(), flags, source->fSpace, source->fBytesPerRow);
	if (IsValid())
		memcpy(fBits, source->fBits, size_t(fBitsLength));
}

BBitmap::~BBitmap()
{
	// The views go with the bitmap that holds them, children first taken
	// out so that none of them reaches back into a bitmap being destroyed.
	std::vector<BView*> children;
	children.swap(fChildren);
	for (BView* child : children) {
		child->_SetBitmap(nullptr);
		delete child;
	}
	free(fBits);
}

// Meant for a bitmap under construction: it overwrites fBits without freeing it. The fields are
// cleared first so that every early return leaves a consistent, empty bitmap.
void BBitmap::_Init(
    BRect bounds, uint32 flags, color_space space, int32 bytesPerRow)
{
	fStatus = B_NO_INIT;
	fFlags = flags;
	fSpace = space;
	fWidth = 0;
	fHeight = 0;
	fBytesPerRow = 0;
	fBitsLength = 0;
	fBits = nullptr;

	int32 bits = BitsPerPixel(space);
	int64 width = PixelSpan(bounds.left, bounds.right);
	int64 height = PixelSpan(bounds.top, bounds.bottom);
	if (bits == 0 || width == 0 || height == 0) {
		fStatus = B_BAD_VALUE;
		return;
	}
	if (width > kMaxSide || height > kMaxSide) {
		fStatus = B_NO_MEMORY;
		return;
	}
	// Rows are padded to whole 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 is 8,
	// and 8 * 4 gives 32 bytes.
	uint64 rowBytes = (uint64(width) * uint64(bits) + 31) / 32 * 4;
	if (bytesPerRow != B_ANY_BYTES_PER_ROW) {
		// A caller's row length need not be a multiple of 4 but must hold the pixels, here at
		// least 30 bytes for 10 pixels of 24 bits. The sign is tested before the cast, which would
		// turn a negative length into a huge one.
		if (bytesPerRow < 0
		    || uint64(bytesPerRow) < (uint64(width) * uint64(bits) + 7) / 8) {
			fStatus = B_BAD_VALUE;
			return;
		}
		rowBytes = uint64(bytesPerRow);
	}
	uint64 length = rowBytes * uint64(height);
	// The product cannot overflow 64 bits, as rows stay below 2^31 bytes and sides at or below
	// 2^24. The largest length let through is 2^31 - 1, which still fits fBitsLength.
	if (length > kMaxBitsLength - 1) {
		fStatus = B_NO_MEMORY;
		return;
	}
	fBits = static_cast<uint8*>(calloc(size_t(length), 1));
	if (fBits == nullptr) {
		fStatus = B_NO_MEMORY;
		return;
	}
	if ((flags & B_BITMAP_ACCEPTS_VIEWS) != 0) {
		fLock.reset(new (std::nothrow) BLocker("bitmap lock", true));
		if (fLock == nullptr || fLock->InitCheck() != B_OK) {
			fLock.reset();
			free(fBits);
			fBits = nullptr;
			fStatus = B_NO_MEMORY;
			return;
		}
	}
	fWidth = int32(width);
	fHeight = int32(height);
	fBytesPerRow = int32(rowBytes);
	fBitsLength = int32(length);
	fStatus = B_OK;
	// Runs last because it fills fBitsLength bytes, row padding included.
	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		_ClearToWhite();
}

void BBitmap::_ClearToWhite()
{
	// Every other space has white as all bits set, the alpha of the spaces
	// that have one included.
	int value = fSpace == B_CMAP8 ? WhiteIndex() : 0xff;
	memset(fBits, value, size_t(fBitsLength));
}

// The caller may write through the pointer, so handing it out already counts as a change. Writes
// made later through a kept pointer are not noticed.
void* BBitmap::Bits() const
{
	_BitsChanged();
	return fBits;
}

void BBitmap::_BitsChanged() const
{
	// Declared before the guard and so destroyed after it: the old conversion is released once the
	// mutex is free again.
	std::shared_ptr<const BPrivate::ConvertedPixels> gone;
	std::lock_guard<std::mutex> guard(fConvertedLock);
	fChanges++;
	gone.swap(fConverted);
}

BRect BBitmap::Bounds() const
{
	if (!IsValid())
		return BRect();
	return BRect(0, 0, float(fWidth - 1), float(fHeight - 1));
}

// The 15-bit spaces take 16 bits in memory. 0 marks a space that bitmaps do not support, which
// _Init() answers with B_BAD_VALUE.
int32 BBitmap::BitsPerPixel(color_space space)
{
	switch (space) {
	case B_RGB32:
	case B_RGBA32:
	case B_RGB32_BIG:
	case B_RGBA32_BIG:
		return 32;
	case B_RGB24:
	case B_RGB24_BIG:
		return 24;
	case B_RGB16:
	case B_RGB15:
	case B_RGBA15:
	case B_RGB16_BIG:
	case B_RGB15_BIG:
	case B_RGBA15_BIG:
		return 16;
	case B_CMAP8:
	case B_GRAY8:
		return 8;
	case B_GRAY1:
		return 1;
	default:
		return 0;
	}
}

void BBitmap::SetBits(
    const void* data, int32 length, int32 offset, color_space space)
{
	if (!IsValid() || data == nullptr || length <= 0 || offset < 0
	    || offset >= fBitsLength || space != fSpace)
		return;
	// `offset` counts bytes, and what would run past the end is cut: with 400 bytes and an offset
	// of 390, a length of 20 copies 10. The data must already have this bitmap's row length.
	int32 count = std::min(length, fBitsLength - offset);
	_BitsChanged();
	memcpy(fBits + offset, data, size_t(count));
}

status_t BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow,
    int32 offset, color_space space)
{
	if (!IsValid())
		return B_NO_INIT;
	int32 rowBytes = int32((int64(fWidth) * BitsPerPixel(fSpace) + 7) / 8);
	if (bytesPerRow == B_ANY_BYTES_PER_ROW)
		bytesPerRow = rowBytes;
	// A row length of 0 or less is refused, as the loop below would otherwise not advance.
	if (data == nullptr || length < 0 || bytesPerRow <= 0 || offset < 0
	    || offset >= fBitsLength || space != fSpace)
		return B_BAD_VALUE;

	_BitsChanged();
	const uint8* from = static_cast<const uint8*>(data);
	int64 to = offset;
	int32 copy = std::min(bytesPerRow, rowBytes);
	// Each side steps by its own row length. Packed rows of 30 bytes are read at 0 and 30 and
	// written at 0 and 32 when rows here take 32. Positions are 64-bit because a last step may
	// pass the int32 range.
	for (int64 read = 0; read < length && to < fBitsLength;
	     read += bytesPerRow, to += fBytesPerRow) {
		int64 count = std::min<int64>({copy, length - read, fBitsLength - to});
		memcpy(fBits + to, from + read, size_t(count));
	}
	return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* bitmap)
{
	if (!IsValid())
		return B_NO_INIT;
	if (bitmap == nullptr || !bitmap->IsValid() || bitmap->fSpace != fSpace
	    || bitmap->fWidth != fWidth || bitmap->fHeight != fHeight)
		return B_BAD_VALUE;
	// Copying onto itself would give memcpy() overlapping blocks, which is undefined.
	if (bitmap == this)
		return B_OK;
	return ImportBits(
	    bitmap->fBits, bitmap->fBitsLength, bitmap->fBytesPerRow, 0, fSpace);
}

// Takes over the view, which the destructor deletes unless RemoveChild() gives it back. A refused
// view stays the caller's, and nothing reports the refusal, so check CountChildren() or the view
// when it matters.
void BBitmap::AddChild(BView* view)
{
	if (!IsValid() || fLock == nullptr || view == nullptr
	    || view->Parent() != nullptr || view->fBitmap != nullptr)
		return;
	fChildren.push_back(view);
	view->_SetBitmap(this);
}

bool BBitmap::RemoveChild(BView* view)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), view);
	if (view == nullptr || found == fChildren.end())
		return false;
	fChildren.erase(found);
	view->_SetBitmap(nullptr);
	return true;
}

int32 BBitmap::CountChildren() const
{
	return int32(fChildren.size());
}

BView* BBitmap::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[size_t(index)];
}

// Searches child by child in the order they were added, and the first match wins.
BView* BBitmap::FindView(const char* name) const
{
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

// False for a bitmap that does not accept views; Unlock() then does nothing.
bool BBitmap::Lock()
{
	return fLock != nullptr && fLock->Lock();
}

void BBitmap::Unlock()
{
	if (fLock != nullptr)
		fLock->Unlock();
}

bool BBitmap::IsLocked() const
{
	return fLock != nullptr && fLock->IsLocked();
}
