// A bitmap as a stream of the B_TRANSLATOR_BITMAP format, for handing it
// to a translation: the header (TranslatorBitmap), then the bitmap's rows.
//
// The stream is read-only here: it serves a bitmap to be written out in
// another format, and refuses writes with B_NOT_ALLOWED. It owns the
// bitmap until DetachBitmap() hands it back.
#ifndef _BITMAP_STREAM_H
#define _BITMAP_STREAM_H

#include <DataIO.h>
#include <TranslatorFormats.h>

class BBitmap;

class BBitmapStream : public BPositionIO {
public:
	BBitmapStream(BBitmap* bitmap = nullptr);
	virtual ~BBitmapStream();

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	virtual ssize_t WriteAt(off_t position, const void* buffer,
	    size_t size) override;
	virtual off_t Seek(off_t position, uint32 seekMode) override;
	virtual off_t Position() const override;
	virtual status_t SetSize(off_t size) override;
	off_t Size() const;

	// Hands the bitmap back to the caller, who owns it from then on; the
	// stream is empty afterwards. B_BAD_VALUE for a null argument, B_ERROR
	// when the stream holds none.
	status_t DetachBitmap(BBitmap** outBitmap);
	// The bitmap held, still the stream's.
	const BBitmap* Bitmap() const { return fBitmap; }

private:
	BBitmapStream(const BBitmapStream&) = delete;
	BBitmapStream& operator=(const BBitmapStream&) = delete;

	BBitmap* fBitmap;
	unsigned char fHeader[sizeof(TranslatorBitmap)];
	off_t fPosition;
};

#endif
