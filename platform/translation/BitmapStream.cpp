/*
 * Presents a bitmap as a seekable byte stream: a big-endian header, then the pixel bytes. The
 * constructor fills the header once, and ReadAt() joins it with the bitmap's pixels on demand, so
 * the stream keeps no copy of them itself. Without a bitmap the size is zero, so an empty or
 * detached stream reads as ended.
 */
#include <BitmapStream.h>

#include "../interface/server/BitmapImage.h"

#include <Bitmap.h>

#include <algorithm>
#include <cstring>

namespace {

void PutBig32(unsigned char* to, uint32 value)
{
	to[0] = uint8(value >> 24);
	to[1] = uint8(value >> 16);
	to[2] = uint8(value >> 8);
	to[3] = uint8(value);
}

void PutBigFloat(unsigned char* to, float value)
{
	uint32 bits;
	// Copies the bits, since reading a float through a uint32 pointer would break the aliasing
	// rules.
	std::memcpy(&bits, &value, sizeof(bits));
	PutBig32(to, bits);
}

} // namespace

BBitmapStream::BBitmapStream(BBitmap* bitmap)
    : fBitmap(bitmap), fHeader(), fPosition(0)
{
	if (fBitmap == nullptr)
		return;
	const BRect bounds = fBitmap->Bounds();
	unsigned char* at = fHeader;
	PutBig32(at, B_TRANSLATOR_BITMAP);
	PutBigFloat(at + 4, bounds.left);
	PutBigFloat(at + 8, bounds.top);
	PutBigFloat(at + 12, bounds.right);
	PutBigFloat(at + 16, bounds.bottom);
	PutBig32(at + 20, uint32(fBitmap->BytesPerRow()));
	PutBig32(at + 24, uint32(fBitmap->ColorSpace()));
	PutBig32(at + 28, uint32(fBitmap->BitsLength()));
}

BBitmapStream::~BBitmapStream()
{
	delete fBitmap;
}

off_t BBitmapStream::Size() const
{
	return fBitmap != nullptr
	    ? off_t(sizeof(fHeader)) + off_t(fBitmap->BitsLength())
	    : 0;
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	const off_t end = Size();
	if (position >= end || size == 0)
		return 0;
	// Cut to what is left, so neither copy below runs past its source.
	size = size_t(std::min<off_t>(off_t(size), end - position));
	unsigned char* to = static_cast<unsigned char*>(buffer);
	size_t done = 0;
	const off_t headerSize = off_t(sizeof(fHeader));
	if (position < headerSize) {
		const size_t part
		    = size_t(std::min<off_t>(off_t(size), headerSize - position));
		std::memcpy(to, fHeader + position, part);
		done = part;
	}
	if (done < size) {
		// Reading leaves the bits as they are: no change is counted.
		const uint8* bits = BPrivate::ConvertedPixels::Pixels(*fBitmap);
		// With a 32-byte header, reading 10 bytes at 30 takes 2 from the header, then 8 from pixel
		// offset 30 + 2 - 32 = 0.
		const off_t from = position + off_t(done) - headerSize;
		std::memcpy(to + done, bits + from, size - done);
	}
	return ssize_t(size);
}

ssize_t BBitmapStream::WriteAt(off_t, const void*, size_t)
{
	return B_NOT_ALLOWED;
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode)
{
	off_t base = 0;
	if (seekMode == SEEK_CUR)
		base = fPosition;
	else if (seekMode == SEEK_END)
		base = Size();
	else if (seekMode != SEEK_SET)
		return B_BAD_VALUE;
	// Only positions before the start are refused; one past the end is kept, and ReadAt() there
	// gives 0.
	if (base + position < 0)
		return B_BAD_VALUE;
	fPosition = base + position;
	return fPosition;
}

off_t BBitmapStream::Position() const
{
	return fPosition;
}

status_t BBitmapStream::SetSize(off_t)
{
	return B_NOT_ALLOWED;
}

status_t BBitmapStream::DetachBitmap(BBitmap** outBitmap)
{
	if (outBitmap == nullptr)
		return B_BAD_VALUE;
	if (fBitmap == nullptr)
		return B_ERROR;
	*outBitmap = fBitmap;
	// Without this the destructor would delete a bitmap the caller now owns.
	fBitmap = nullptr;
	fPosition = 0;
	return B_OK;
}
