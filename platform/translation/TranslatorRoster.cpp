/*
 * Encodes the bitmap held by a BBitmapStream as PNG or JPEG and writes the result to the
 * destination. The source is never read as a stream, so its position neither matters nor moves.
 */
#include <TranslatorRoster.h>

#include "../interface/server/BitmapImage.h"

#include <Bitmap.h>
#include <BitmapStream.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <cstring>

BTranslatorRoster* BTranslatorRoster::Default()
{
	static BTranslatorRoster roster;
	return &roster;
}

status_t BTranslatorRoster::Translate(BPositionIO* source,
    const translator_info*, BMessage*, BPositionIO* destination,
    uint32 wantOutType, uint32, const char*)
{
	if (source == nullptr || destination == nullptr)
		return B_BAD_VALUE;
	const char* format = nullptr;
	if (wantOutType == B_PNG_FORMAT)
		format = "PNG";
	else if (wantOutType == B_JPEG_FORMAT)
		format = "JPEG";
	else
		return B_NO_TRANSLATOR;
	// Only bitmap streams are read: the pixels come straight from their
	// bitmap.
	auto* stream = dynamic_cast<BBitmapStream*>(source);
	if (stream == nullptr || stream->Bitmap() == nullptr)
		return B_NO_TRANSLATOR;
	const BBitmap& bitmap = *stream->Bitmap();
	QImage image = BPrivate::ConvertedPixels::Of(bitmap, true);
	if (image.isNull())
		return B_BAD_VALUE;

	// Encoding into memory first means that a failed encoding leaves the destination untouched.
	QByteArray bytes;
	QBuffer buffer(&bytes);
	buffer.open(QIODevice::WriteOnly);
	QImageWriter writer(&buffer, format);
	if (wantOutType == B_JPEG_FORMAT)
		writer.setQuality(90);
	if (!writer.write(image))
		return B_IO_ERROR;
	const char* at = bytes.constData();
	qsizetype left = bytes.size();
	// Write() may take only part of the data, so the rest is offered again; a result of 0 counts
	// as an error, since retrying it could loop forever.
	while (left > 0) {
		const ssize_t written = destination->Write(at, size_t(left));
		if (written <= 0)
			return written < 0 ? status_t(written) : B_IO_ERROR;
		at += written;
		left -= written;
	}
	return B_OK;
}
