#include <TranslationUtils.h>

#include "../interface/server/BitmapImage.h"

#include <Bitmap.h>
#include <DataIO.h>
#include <Entry.h>
#include <Path.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <cstring>
#include <new>

namespace {

// Decoded pictures larger than this are refused: a few bytes of a
// compressed file can claim a picture of many gigabytes.
constexpr int kDecodedLimitMiB = 256;
constexpr qint64 kDecodedLimit = qint64(kDecodedLimitMiB) << 20;
// Streams are read whole before decoding; no picture file is this large.
constexpr qint64 kStreamLimit = qint64(256) << 20;

BBitmap* ToBitmap(const QImage& decoded)
{
	bool alpha = decoded.hasAlphaChannel();
	QImage image = decoded.convertToFormat(
	    alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
	if (image.isNull())
		return nullptr;
	BBitmap* bitmap = new (std::nothrow) BBitmap(
	    BRect(0, 0, float(image.width() - 1), float(image.height() - 1)),
	    alpha ? B_RGBA32 : B_RGB32);
	if (bitmap == nullptr)
		return nullptr;
	if (!bitmap->IsValid()) {
		delete bitmap;
		return nullptr;
	}
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	size_t rowBytes = size_t(image.width()) * 4;
	for (int y = 0; y < image.height(); y++) {
		memcpy(bits + size_t(y) * size_t(bitmap->BytesPerRow()),
		    image.constScanLine(y), rowBytes);
	}
	// The decoded image is already what drawing reads from an opaque
	// picture, so the first drawing need not convert the pixels again.
	if (!alpha)
		BPrivate::ConvertedPixels::Keep(*bitmap, image);
	return bitmap;
}

BBitmap* Decode(QIODevice* device)
{
	QImageReader reader(device);
	// The bytes say what the picture is, whatever its file is called.
	reader.setDecideFormatFromContent(true);
	reader.setAutoTransform(true);
	reader.setAllocationLimit(kDecodedLimitMiB);
	if (!reader.canRead())
		return nullptr;
	QSize size = reader.size();
	if (size.isValid()
	    && qint64(size.width()) * size.height() * 4 > kDecodedLimit)
		return nullptr;
	QImage image;
	if (!reader.read(&image) || image.isNull())
		return nullptr;
	return ToBitmap(image);
}

BBitmap* DecodeFile(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	QFile file(QString::fromLocal8Bit(path));
	if (!file.open(QIODevice::ReadOnly))
		return nullptr;
	return Decode(&file);
}

} // namespace

BBitmap* BTranslationUtils::GetBitmap(const char* path, BTranslatorRoster*)
{
	return GetBitmapFile(path);
}

BBitmap* BTranslationUtils::GetBitmap(const entry_ref* ref, BTranslatorRoster*)
{
	if (ref == nullptr)
		return nullptr;
	BPath path;
	if (path.SetTo(ref) != B_OK)
		return nullptr;
	return GetBitmapFile(path.Path());
}

BBitmap* BTranslationUtils::GetBitmap(BPositionIO* stream, BTranslatorRoster*)
{
	if (stream == nullptr)
		return nullptr;
	try {
		QByteArray data;
		char chunk[65536];
		for (;;) {
			ssize_t read = stream->Read(chunk, sizeof(chunk));
			if (read < 0)
				return nullptr;
			if (read == 0)
				break;
			if (data.size() + read > kStreamLimit)
				return nullptr;
			data.append(chunk, qsizetype(read));
		}
		QBuffer buffer(&data);
		if (!buffer.open(QIODevice::ReadOnly))
			return nullptr;
		return Decode(&buffer);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}

BBitmap* BTranslationUtils::GetBitmapFile(const char* path, BTranslatorRoster*)
{
	try {
		return DecodeFile(path);
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
}
