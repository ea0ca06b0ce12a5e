/*
 * Checks bitmaps as plain memory and as holders of views. The first tests cover how bounds and
 * colour space decide the row length and the size of the zeroed buffer, and which requests fail.
 * The next ones copy bits between bitmaps and raw arrays, comparing whole buffers so that padding
 * bytes count as well. The last ones attach views to bitmaps created to accept them, following who
 * deletes each view and how locks nest.
 */
#include <Bitmap.h>
#include <View.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A row is the pixel bytes rounded up to a multiple of 4: B_RGB24 needs 10 * 3 = 30 and takes 32,
// B_CMAP8 needs 10 and takes 12, and B_GRAY1 needs 10 bits, 2 bytes, and takes 4.
TEST(Bitmap, SizesPerColourSpace)
{
	// 10 by 5 pixels; rows are padded to whole 4-byte words.
	struct Case {
		color_space space;
		int32 bytesPerRow;
	} cases[] = {
	    {B_RGB32, 40},
	    {B_RGBA32, 40},
	    {B_RGB24, 32},
	    {B_RGB16, 20},
	    {B_RGB15, 20},
	    {B_RGBA15, 20},
	    {B_CMAP8, 12},
	    {B_GRAY8, 12},
	    {B_GRAY1, 4},
	};
	for (const Case& c : cases) {
		// Bounds include their last pixel, so 0 to 9 is ten pixels wide and 0 to 4 is five high.
		BBitmap bitmap(BRect(0, 0, 9, 4), c.space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK) << c.space;
		EXPECT_TRUE(bitmap.IsValid());
		EXPECT_EQ(bitmap.ColorSpace(), c.space);
		EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 9, 4));
		EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow) << c.space;
		EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * 5) << c.space;
		ASSERT_NE(bitmap.Bits(), nullptr);
		const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
		for (int32 i = 0; i < bitmap.BitsLength(); i++)
			ASSERT_EQ(bits[i], 0) << c.space << " byte " << i;
	}
}

TEST(Bitmap, BoundsStartAtOriginAndRoundUp)
{
	// Only the size is kept: 14 - 5 = 9 and 11 - 7 = 4 become the right and bottom edges.
	BBitmap moved(BRect(5, 7, 14, 11), B_RGB32);
	EXPECT_EQ(moved.Bounds(), BRect(0, 0, 9, 4));
	// 9.5 is rounded up to 10, so no part of the requested area is lost.
	BBitmap fractional(BRect(0, 0, 9.5f, 0), B_GRAY8);
	EXPECT_EQ(fractional.Bounds(), BRect(0, 0, 10, 0));
	BBitmap single(BRect(0, 0, 0, 0), B_CMAP8);
	EXPECT_EQ(single.BytesPerRow(), 4);
	EXPECT_EQ(single.BitsLength(), 4);
}

TEST(Bitmap, BadBoundsAndSpacesFail)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// Unusable bounds or colour spaces give B_BAD_VALUE; well-formed bounds that are too large
	// give B_NO_MEMORY. The 2 GiB row is 16384 * 4 = 65536 bytes times 32768 rows, one more than
	// an int32 can hold.
	struct Case {
		BRect bounds;
		color_space space;
		status_t status;
	} cases[] = {
	    {BRect(), B_RGB32, B_BAD_VALUE},
	    {BRect(0, 0, -2, 4), B_RGB32, B_BAD_VALUE},
	    {BRect(0, 0, nan, 4), B_RGB32, B_BAD_VALUE},
	    {BRect(0, 0, 4, inf), B_RGB32, B_BAD_VALUE},
	    {BRect(0, 0, 9, 4), B_NO_COLOR_SPACE, B_BAD_VALUE},
	    {BRect(0, 0, 9, 4), color_space(0x0011), B_BAD_VALUE},
	    // Exactly 2 GiB, more, and a side too long for float coordinates.
	    {BRect(0, 0, 16383, 32767), B_RGB32, B_NO_MEMORY},
	    {BRect(0, 0, 65535, 65535), B_RGB32, B_NO_MEMORY},
	    {BRect(0, 0, 3e9f, 3e9f), B_GRAY1, B_NO_MEMORY},
	    {BRect(0, 0, 20e6f, 0), B_GRAY1, B_NO_MEMORY},
	};
	for (const Case& c : cases) {
		// Asks for a bitmap that accepts views, so the refusals below come from the failed set-up.
		BBitmap bitmap(c.bounds, c.space, true);
		EXPECT_EQ(bitmap.InitCheck(), c.status)
		    << c.bounds.right << " x " << c.bounds.bottom;
		EXPECT_FALSE(bitmap.IsValid());
		EXPECT_EQ(bitmap.Bits(), nullptr);
		EXPECT_EQ(bitmap.BitsLength(), 0);
		EXPECT_FALSE(bitmap.Lock());
		BView* view = new BView(BRect(0, 0, 1, 1), nullptr, 0, 0);
		bitmap.AddChild(view);
		EXPECT_EQ(bitmap.CountChildren(), 0);
		// A refused view still belongs to the caller.
		delete view;
	}
}

TEST(Bitmap, ExplicitBytesPerRow)
{
	// Ten pixels of 4 bytes need 40 per row. 64 is accepted and gives 64 * 5 = 320 bytes; 39 is
	// one too few.
	BBitmap wide(BRect(0, 0, 9, 4), 0, B_RGB32, 64);
	ASSERT_TRUE(wide.IsValid());
	EXPECT_EQ(wide.BytesPerRow(), 64);
	EXPECT_EQ(wide.BitsLength(), 320);
	BBitmap narrow(BRect(0, 0, 9, 4), 0, B_RGB32, 39);
	EXPECT_EQ(narrow.InitCheck(), B_BAD_VALUE);
}

TEST(Bitmap, ClearToWhite)
{
	BBitmap rgb(BRect(0, 0, 2, 1), B_BITMAP_CLEAR_TO_WHITE, B_RGB32);
	const uint32* word = static_cast<const uint32*>(rgb.Bits());
	// The mask leaves out the top byte, so this checks the colour and says nothing about alpha.
	EXPECT_EQ(word[0] & 0xffffff, 0xffffffu);
	// Index 215 is white in the default palette.
	BBitmap indexed(BRect(0, 0, 2, 1), B_BITMAP_CLEAR_TO_WHITE, B_CMAP8);
	EXPECT_EQ(static_cast<const uint8*>(indexed.Bits())[0], 215);
}

TEST(Bitmap, CopyAndImportBits)
{
	BBitmap source(BRect(0, 0, 2, 1), B_GRAY8);
	// Rows of 3 bytes each, packed, go into rows of 4.
	const uint8 packed[] = {1, 2, 3, 4, 5, 6};
	// The arguments are the data's length, its bytes per row and the offset in the target. Rows
	// are placed one by one, leaving the fourth byte of each at 0.
	ASSERT_EQ(source.ImportBits(packed, 6, 3, 0, B_GRAY8), B_OK);
	const uint8 expected[] = {1, 2, 3, 0, 4, 5, 6, 0};
	ASSERT_EQ(source.BitsLength(), 8);
	EXPECT_EQ(memcmp(source.Bits(), expected, 8), 0);

	BBitmap copy(&source);
	ASSERT_TRUE(copy.IsValid());
	EXPECT_EQ(memcmp(copy.Bits(), expected, 8), 0);

	BBitmap target(BRect(0, 0, 2, 1), B_GRAY8);
	EXPECT_EQ(target.ImportBits(&source), B_OK);
	EXPECT_EQ(memcmp(target.Bits(), expected, 8), 0);

	// Other colour spaces, sizes and bad arguments are refused untouched.
	BBitmap other(BRect(0, 0, 2, 1), B_CMAP8);
	EXPECT_EQ(other.ImportBits(&source), B_BAD_VALUE);
	EXPECT_EQ(other.ImportBits(packed, 6, 3, 0, B_GRAY8), B_BAD_VALUE);
	BBitmap bigger(BRect(0, 0, 3, 1), B_GRAY8);
	EXPECT_EQ(bigger.ImportBits(&source), B_BAD_VALUE);
	EXPECT_EQ(target.ImportBits(nullptr, 6, 3, 0, B_GRAY8), B_BAD_VALUE);
	// Offset 8 equals the buffer's length, so it is the first position outside it.
	EXPECT_EQ(target.ImportBits(packed, 6, 3, 8, B_GRAY8), B_BAD_VALUE);
	EXPECT_EQ(memcmp(target.Bits(), expected, 8), 0);

	// SetBits copies raw bytes and drops what runs past the end.
	const uint8 tail[] = {9, 9, 9, 9};
	// Four bytes at offset 6 of 8: two fit, two are dropped. The copy ignores rows, so it also
	// overwrites the padding byte at index 7.
	target.SetBits(tail, 4, 6, B_GRAY8);
	const uint8 after[] = {1, 2, 3, 0, 4, 5, 9, 9};
	EXPECT_EQ(memcmp(target.Bits(), after, 8), 0);
	// A different colour space changes nothing.
	target.SetBits(tail, 4, 0, B_RGB32);
	EXPECT_EQ(memcmp(target.Bits(), after, 8), 0);
}

// Counts its own destruction, to see who deletes the views.
class CountedView : public BView {
public:
	CountedView(int* deleted)
	    : BView(BRect(0, 0, 3, 3), "counted", B_FOLLOW_NONE, 0),
	      fDeleted(deleted)
	{
	}
	~CountedView() override { ++*fDeleted; }

private:
	int* fDeleted;
};

TEST(Bitmap, ViewsOnlyWhereAccepted)
{
	// Declared outside both blocks, so it outlives the views that count into it.
	int deleted = 0;
	{
		// Without the third argument a bitmap takes no views and cannot be locked.
		BBitmap plain(BRect(0, 0, 3, 3), B_RGB32);
		CountedView* view = new CountedView(&deleted);
		plain.AddChild(view);
		EXPECT_EQ(plain.CountChildren(), 0);
		EXPECT_FALSE(plain.Lock());
		delete view;
	}
	EXPECT_EQ(deleted, 1);

	{
		BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, true);
		CountedView* first = new CountedView(&deleted);
		CountedView* second = new CountedView(&deleted);
		bitmap.AddChild(first);
		bitmap.AddChild(second);
		bitmap.AddChild(first); // already there
		ASSERT_EQ(bitmap.CountChildren(), 2);
		EXPECT_EQ(bitmap.ChildAt(0), first);
		EXPECT_EQ(bitmap.ChildAt(1), second);
		EXPECT_EQ(bitmap.ChildAt(2), nullptr);
		EXPECT_EQ(bitmap.ChildAt(-1), nullptr);
		// Both views share this name; the one added first is found.
		EXPECT_EQ(bitmap.FindView("counted"), first);
		EXPECT_EQ(first->Parent(), nullptr);

		// Removing a view hands it back to the caller, who must delete it; a second removal finds
		// nothing and returns false.
		EXPECT_TRUE(bitmap.RemoveChild(first));
		EXPECT_FALSE(bitmap.RemoveChild(first));
		EXPECT_EQ(bitmap.CountChildren(), 1);
		delete first;
		EXPECT_EQ(deleted, 2);
	}
	// The bitmap deleted the view it still held.
	EXPECT_EQ(deleted, 3);
}

TEST(Bitmap, LockIsRecursive)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, true);
	EXPECT_FALSE(bitmap.IsLocked());
	ASSERT_TRUE(bitmap.Lock());
	ASSERT_TRUE(bitmap.Lock());
	// Two locks need two unlocks, so the bitmap is still locked after the first.
	bitmap.Unlock();
	EXPECT_TRUE(bitmap.IsLocked());
	bitmap.Unlock();
	EXPECT_FALSE(bitmap.IsLocked());
}

} // namespace
