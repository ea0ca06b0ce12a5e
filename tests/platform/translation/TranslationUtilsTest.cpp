/*
 * Decodes pictures through BTranslationUtils and compares the resulting BBitmap with known pixels,
 * then takes a bitmap the other way, through BTranslatorRoster to PNG and back. The input comes
 * from Qt's image writer through Encode, from PPM data put together by hand, or from a fixed GIF.
 * FromBytes wraps such bytes in a stream and hands the decoded bitmap to the caller, with null
 * standing for a refused picture. A fixture gives each test a temporary folder, which the test of
 * decoding by file uses.
 */
#include <Bitmap.h>
#include <DataIO.h>
#include <Entry.h>
#include <BitmapStream.h>
#include <TranslationUtils.h>
#include <TranslatorRoster.h>
#include <View.h>

#include "../TestThreads.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// A 1 x 1 GIF whose only pixel is red: Qt reads GIF but cannot write it.
const unsigned char kRedGif[] = {
    'G',
    'I',
    'F',
    '8',
    '9',
    'a',
    1,
    0,
    1,
    0,
    0x80,
    0,
    0,
    0xff,
    0,
    0,
    0,
    0,
    0, // two palette entries: red, black
    0x2c,
    0,
    0,
    0,
    0,
    1,
    0,
    1,
    0,
    0, // the image, no local palette
    2,
    2,
    0x44,
    0x01,
    0, // LZW: clear, index 0, end
    0x3b,
};

// The explicit size keeps zero bytes, which encoded pictures contain and which would end a C
// string early.
std::string Bytes(const QByteArray& data)
{
	return std::string(data.constData(), size_t(data.size()));
}

// Colours as 0xRRGGBB, indexed by row and then column. TestImage paints from this table and
// ExpectTestImage checks against it.
const uint32 kTestColors[2][3]
    = {{0xff0000, 0x00ff00, 0x0000ff}, {0xffffff, 0x000000, 0x808080}};

// The 3 x 2 test picture: red, green, blue over white, black, grey, each
// pixel made a square of `scale` pixels. JPEG needs large squares, as it
// blurs colour over blocks of 16 pixels.
QImage TestImage(int scale = 1, QImage::Format format = QImage::Format_RGB32)
{
	QImage image(3 * scale, 2 * scale, format);
	for (int y = 0; y < image.height(); y++)
		for (int x = 0; x < image.width(); x++)
			image.setPixel(
			    x, y, 0xff000000 | kTestColors[y / scale][x / scale]);
	// Dividing by the scale picked the square for each pixel: at scale 16, x = 20 falls in column
	// 1.
	return image;
}

// The writer fills a QByteArray through an in-memory device. The format must be one that Qt can
// write; a failed write is recorded as a test failure, but the function still returns whatever
// bytes there are.
std::string Encode(const QImage& image, const char* format,
    QImageIOHandler::Transformations transformation
    = QImageIOHandler::TransformationNone)
{
	QByteArray data;
	QBuffer buffer(&data);
	buffer.open(QIODevice::WriteOnly);
	QImageWriter writer(&buffer, format);
	// Has to come before write(), which stores the transformation along with the picture.
	writer.setTransformation(transformation);
	EXPECT_TRUE(writer.write(image)) << format;
	return Bytes(data);
}

// Builds a binary PPM with three bytes per pixel. The pixel data is not checked against the width
// and height, which lets tests make pictures that are cut short or promise too much.
std::string Ppm(int width, int height, const std::string& pixels)
{
	return "P6\n" + std::to_string(width) + " " + std::to_string(height)
	       + "\n255\n" + pixels;
}

std::unique_ptr<BBitmap> FromBytes(const std::string& bytes)
{
	// The stream ends with this function, so the returned bitmap must hold its own pixels.
	BMemoryIO stream(bytes.data(), bytes.size());
	return std::unique_ptr<BBitmap>(BTranslationUtils::GetBitmap(&stream));
}

// The colour of a pixel as 0xRRGGBB.
uint32 Color(const BBitmap& bitmap, int x, int y)
{
	// Rows are found by BytesPerRow, not by width, as they may be padded. Pixels are read as
	// 32-bit values and the top byte is masked off, so this fits only 32-bit bitmaps and
	// coordinates inside them.
	const uint8* row
	    = static_cast<const uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow();
	return reinterpret_cast<const uint32*>(row)[x] & 0xffffff;
}

// Compares blue, green and red one by one. As whole numbers 0x000100 and 0x0000ff differ by 1, yet
// their blue parts differ by 255, so a plain subtraction would call them close.
bool Near(uint32 a, uint32 b, int tolerance)
{
	for (int shift = 0; shift < 24; shift += 8) {
		// The parts become int before the subtraction, since unsigned values would wrap around
		// instead of going negative.
		if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff))
		    > tolerance)
			return false;
	}
	return true;
}

// Compares the centre of each square of the test picture.
void ExpectTestImage(
    const BBitmap& bitmap, int scale, int tolerance, const char* what)
{
	// A fatal check leaves only this helper, not the calling test; it keeps the pixel reads below
	// from running on a bad bitmap.
	ASSERT_TRUE(bitmap.IsValid()) << what;
	// BRect edges are inclusive, so a picture of 48 x 32 pixels at scale 16 has the bounds 0, 0,
	// 47, 31.
	ASSERT_EQ(bitmap.Bounds(), BRect(0, 0, 3 * scale - 1, 2 * scale - 1))
	    << what;
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 3; x++) {
			// Samples well away from the edges, where JPEG mixes neighbouring colours: at scale
			// 16, column 1 is read at x = 16 + 8 = 24. At scale 1 the offset is 0.
			uint32 color
			    = Color(bitmap, x * scale + scale / 2, y * scale + scale / 2);
			EXPECT_TRUE(Near(color, kTestColors[y][x], tolerance))
			    << what << " at " << x << "," << y << ": " << std::hex << color;
		}
}

class TranslationUtils : public ::testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the X's in place, so this must be a writable array, and the name is
		// copied only after the call.
		char pattern[] = "/tmp/vtl-translation-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
	}
	void TearDown() override
	{
		// With an error code, remove_all reports a problem without throwing, and a failed cleanup
		// does not fail the test.
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}
	std::string Write(const std::string& name, const std::string& bytes)
	{
		std::string path = fRoot + "/" + name;
		// The temporary stream closes at the end of this statement, so the file is complete when
		// its path is returned.
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}

	std::string fRoot;
};

TEST_F(TranslationUtils, DecodesEachFormatFromStream)
{
	// Lossless formats come back exactly; JPEG only roughly.
	struct Case {
		const char* format;
		int scale;
		// The largest difference allowed in each colour part; 0 demands an exact match.
		int tolerance;
	} cases[] = {{"png", 1, 0}, {"bmp", 1, 0}, {"ppm", 1, 0}, {"jpeg", 16, 8}};
	for (const Case& c : cases) {
		std::unique_ptr<BBitmap> bitmap
		    = FromBytes(Encode(TestImage(c.scale), c.format));
		ASSERT_NE(bitmap, nullptr) << c.format;
		EXPECT_EQ(bitmap->ColorSpace(), B_RGB32) << c.format;
		ExpectTestImage(*bitmap, c.scale, c.tolerance, c.format);
	}
	std::unique_ptr<BBitmap> gif = FromBytes(
	    std::string(reinterpret_cast<const char*>(kRedGif), sizeof(kRedGif)));
	ASSERT_NE(gif, nullptr);
	EXPECT_EQ(gif->Bounds(), BRect(0, 0, 0, 0));
	EXPECT_EQ(Color(*gif, 0, 0), 0xff0000u);
}

TEST_F(TranslationUtils, DecodedPicturesDrawAsTheirPixels)
{
	// An opaque picture comes decoded together with what drawing reads
	// from it; that must hold the picture's own pixels.
	for (const char* format : {"png", "jpeg", "ppm"}) {
		SCOPED_TRACE(format);
		std::unique_ptr<BBitmap> bitmap
		    = FromBytes(Encode(TestImage(16), format));
		ASSERT_NE(bitmap, nullptr);
		// The last argument lets the bitmap take child views, which is what makes drawing into it
		// possible. The attached view then belongs to the bitmap and is not deleted here.
		BBitmap target(bitmap->Bounds(), B_RGB32, true);
		BView* view = new BView(target.Bounds(), nullptr, 0, 0);
		target.AddChild(view);
		view->DrawBitmap(bitmap.get(), BPoint(0, 0));
		const BRect bounds = bitmap->Bounds();
		// Mismatches are counted and checked once, so a wrong picture gives one failure and not up
		// to 48 x 32 = 1536 of them.
		int wrong = 0;
		for (int y = 0; y <= bounds.IntegerHeight(); y++) {
			for (int x = 0; x <= bounds.IntegerWidth(); x++)
				wrong += Color(target, x, y) != Color(*bitmap, x, y);
		}
		EXPECT_EQ(wrong, 0);
	}
}

TEST_F(TranslationUtils, HandWrittenPpm)
{
	// The length of 12, four pixels of three bytes, must be given because the data contains zero
	// bytes.
	std::unique_ptr<BBitmap> bitmap = FromBytes(Ppm(2, 2,
	    std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x10\x20\x30", 12)));
	ASSERT_NE(bitmap, nullptr);
	ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 1, 1));
	EXPECT_EQ(Color(*bitmap, 0, 0), 0xff0000u);
	EXPECT_EQ(Color(*bitmap, 1, 0), 0x00ff00u);
	EXPECT_EQ(Color(*bitmap, 0, 1), 0x0000ffu);
	EXPECT_EQ(Color(*bitmap, 1, 1), 0x102030u);

	std::unique_ptr<BBitmap> single = FromBytes(Ppm(1, 1, "\x40\x50\x60"));
	ASSERT_NE(single, nullptr);
	EXPECT_EQ(single->Bounds(), BRect(0, 0, 0, 0));
	EXPECT_EQ(Color(*single, 0, 0), 0x405060u);
}

TEST_F(TranslationUtils, AlphaGivesRGBA32)
{
	QImage image = TestImage(1, QImage::Format_ARGB32);
	image.setPixel(2, 1, qRgba(10, 20, 30, 0x40));
	std::unique_ptr<BBitmap> bitmap = FromBytes(Encode(image, "png"));
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
	const uint32* row = reinterpret_cast<const uint32*>(
	    static_cast<const uint8*>(bitmap->Bits()) + bitmap->BytesPerRow());
	// The value reads alpha 0x40, then 10, 20 and 30 as 0x0a, 0x14 and 0x1e: the colours come back
	// as they were set, not multiplied by the alpha. The untouched white pixel has full alpha.
	EXPECT_EQ(row[2], 0x400a141eu);
	EXPECT_EQ(row[0], 0xffffffffu);
}

TEST_F(TranslationUtils, HonoursOrientation)
{
	// Turned a quarter clockwise: the 3 x 2 picture stands 2 x 3, its
	// bottom-left pixel (white) at the top left.
	std::unique_ptr<BBitmap> bitmap = FromBytes(
	    Encode(TestImage(16), "jpeg", QImageIOHandler::TransformationRotate90));
	ASSERT_NE(bitmap, nullptr);
	// The 48 x 32 picture is now 32 wide and 48 high. The samples lie at the centres of 16-pixel
	// squares: red moves from top left to top right, and blue from top right to bottom right.
	ASSERT_EQ(bitmap->Bounds(), BRect(0, 0, 31, 47));
	EXPECT_TRUE(Near(Color(*bitmap, 8, 8), 0xffffff, 8));
	EXPECT_TRUE(Near(Color(*bitmap, 24, 8), 0xff0000, 8));
	EXPECT_TRUE(Near(Color(*bitmap, 24, 40), 0x0000ff, 8));
}

TEST_F(TranslationUtils, RefusesWhatIsNotAWholePicture)
{
	// Cut to half and to its first 33 bytes below. Every row must give null, not a partly filled
	// bitmap: the short PPM, for one, announces 2 x 2 pixels and so needs 12 bytes, but has 3.
	std::string png = Encode(TestImage(), "png");
	struct Case {
		const char* name;
		std::string bytes;
	} cases[] = {
	    {"empty", ""},
	    {"garbage", "this is not a picture, only some words\n"},
	    {"text points", "VTL points\n#N 1\n#P 0 0 0 1 1 1\n"},
	    {"half png", png.substr(0, png.size() / 2)},
	    {"png header only", png.substr(0, 33)},
	    {"half jpeg", Encode(TestImage(), "jpeg").substr(0, 300)},
	    {"short ppm", Ppm(2, 2, "\xff\x00\x00")},
	    {"half gif", std::string(reinterpret_cast<const char*>(kRedGif), 20)},
	    // Headers that promise pictures far beyond the decoding limit.
	    {"ppm bomb", Ppm(60000, 60000, "\x01\x02\x03")},
	    {"zero-sized ppm", Ppm(0, 0, "")},
	};
	for (const Case& c : cases)
		EXPECT_EQ(FromBytes(c.bytes), nullptr) << c.name;
}

TEST_F(TranslationUtils, DecodesFilesByContent)
{
	// The name does not matter; the bytes do.
	std::string path = Write("picture.txt", Encode(TestImage(), "png"));
	// The caller owns the bitmap that GetBitmap returns, hence the unique_ptr around each
	// successful call.
	std::unique_ptr<BBitmap> byPath(BTranslationUtils::GetBitmap(path.c_str()));
	ASSERT_NE(byPath, nullptr);
	ExpectTestImage(*byPath, 1, 0, "GetBitmap(path)");
	std::unique_ptr<BBitmap> byFile(
	    BTranslationUtils::GetBitmapFile(path.c_str()));
	ASSERT_NE(byFile, nullptr);
	ExpectTestImage(*byFile, 1, 0, "GetBitmapFile");
	entry_ref ref(fRoot.c_str(), "picture.txt");
	std::unique_ptr<BBitmap> byRef(BTranslationUtils::GetBitmap(&ref));
	ASSERT_NE(byRef, nullptr);
	ExpectTestImage(*byRef, 1, 0, "GetBitmap(ref)");

	// The reverse of the first file: a picture's name around plain text must not be enough.
	std::string notPicture = Write("notes.png", "plain words\n");
	EXPECT_EQ(BTranslationUtils::GetBitmap(notPicture.c_str()), nullptr);
	EXPECT_EQ(
	    BTranslationUtils::GetBitmap((fRoot + "/missing").c_str()), nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(fRoot.c_str()), nullptr);
	// The casts are needed to choose an overload, since a bare nullptr would fit several pointer
	// types.
	EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<const char*>(nullptr)),
	    nullptr);
	EXPECT_EQ(BTranslationUtils::GetBitmap(static_cast<BPositionIO*>(nullptr)),
	    nullptr);
	entry_ref unset;
	EXPECT_EQ(BTranslationUtils::GetBitmap(&unset), nullptr);
}

TEST_F(TranslationUtils, StreamIsReadFromItsPosition)
{
	// Four bytes that belong to no picture come first, so decoding works only if it starts at the
	// stream's position, 4, and not at 0.
	std::string bytes = "junk" + Ppm(1, 1, "\x40\x50\x60");
	BMemoryIO stream(bytes.data(), bytes.size());
	ASSERT_EQ(stream.Seek(4, SEEK_SET), 4);
	std::unique_ptr<BBitmap> bitmap(BTranslationUtils::GetBitmap(&stream));
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(Color(*bitmap, 0, 0), 0x405060u);
	// Decoding must leave the stream just after the picture, which here is the end of the data.
	EXPECT_EQ(stream.Position(), off_t(bytes.size()));
}

TEST_F(TranslationUtils, DecodesOnManyThreads)
{
	// Decoders are loaded on first use, by whichever thread comes first.
	std::string jpeg = Encode(TestImage(), "jpeg");
	std::string png = Encode(TestImage(), "png");
	// Atomic, as several workers may add to it at the same time.
	std::atomic<int> decoded{0};
	vttest::ThreadGroup threads;
	for (int i = 0; i < 4; i++) {
		// The index is captured by value because the loop goes on changing it; the rest is
		// captured by reference and has to outlive the workers. Even numbers decode the JPEG and
		// odd ones the PNG.
		threads.Run([&, i] {
			std::unique_ptr<BBitmap> bitmap
			    = FromBytes(i % 2 == 0 ? jpeg : png);
			if (bitmap != nullptr && bitmap->Bounds() == BRect(0, 0, 2, 1))
				decoded++;
		});
	}
	// The counter is final only once all workers have ended, so this must come before the check
	// below.
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_EQ(decoded.load(), 4);
}

} // namespace

TEST_F(TranslationUtils, BitmapsAreWrittenAsPicturesThatReadBackTheSame)
{
	// Seven pixels by three, as the edges are inclusive. The fill pattern repeats only after 256
	// bytes, since 37 is odd, so shifted rows or swapped colours show up.
	BBitmap* bitmap = new BBitmap(BRect(0, 0, 6, 2), B_RGB32);
	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 i = 0; i < bitmap->BitsLength(); i++)
		bits[i] = uint8(i * 37);
	BBitmapStream stream(bitmap);
	// The stream: the big-endian header, then the rows as they are.
	unsigned char header[32];
	ASSERT_EQ(stream.ReadAt(0, header, sizeof(header)), 32);
	EXPECT_EQ(std::string(reinterpret_cast<char*>(header), 4), "bits");
	// The row length is stored in four bytes with the highest first, so its lowest byte is the
	// last one, at 23. Seven pixels of 4 bytes make 28, which fits in that byte.
	EXPECT_EQ(header[23], uint8(bitmap->BytesPerRow()));
	EXPECT_EQ(stream.Size(), 32 + bitmap->BitsLength());
	uint8 first[4];
	ASSERT_EQ(stream.ReadAt(32, first, 4), 4);
	EXPECT_EQ(first[1], 37);
	// The stream refuses writes while it serves the bitmap's data.
	EXPECT_EQ(stream.WriteAt(0, first, 1), B_NOT_ALLOWED);

	BMallocIO png;
	ASSERT_EQ(BTranslatorRoster::Default()->Translate(
	              &stream, nullptr, nullptr, &png, B_PNG_FORMAT),
	    B_OK);
	// Translate leaves the output positioned after what it wrote, and GetBitmap reads from the
	// current position, so without this it would find no picture.
	png.Seek(0, SEEK_SET);
	std::unique_ptr<BBitmap> back(BTranslationUtils::GetBitmap(&png));
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->Bounds(), bitmap->Bounds());
	for (int32 y = 0; y < 3; y++)
		for (int32 x = 0; x < 7; x++)
			EXPECT_EQ(Color(*back, x, y), Color(*bitmap, x, y)) << x << "," << y;

	BMallocIO other;
	// The same stream that has just been turned into PNG is refused for an output type no
	// translator offers.
	EXPECT_EQ(BTranslatorRoster::Default()->Translate(
	              &stream, nullptr, nullptr, &other, 'GIF '),
	    B_NO_TRANSLATOR);
	EXPECT_EQ(BTranslatorRoster::Default()->Translate(
	              &png, nullptr, nullptr, &other, B_PNG_FORMAT),
	    B_NO_TRANSLATOR);
	BBitmap* detached = nullptr;
	// Detaching hands the bitmap back to the caller, which must then delete it. A second attempt
	// finds nothing left to hand over.
	ASSERT_EQ(stream.DetachBitmap(&detached), B_OK);
	EXPECT_EQ(detached, bitmap);
	EXPECT_EQ(stream.DetachBitmap(&detached), B_ERROR);
	delete detached;
}
