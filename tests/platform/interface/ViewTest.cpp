#include <Bitmap.h>
#include <View.h>

#include "../TestThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

// Remembers the hooks it got.
class HookView : public BView {
public:
	HookView(BRect frame, const char* name)
	    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
	{
	}
	void AttachedToWindow() override { fLog += "+"; }
	void DetachedFromWindow() override { fLog += "-"; }

	std::string fLog;
};

TEST(View, StoresFrameNameModeAndFlags)
{
	BView view(BRect(10, 20, 109, 69), "panel", B_FOLLOW_LEFT_RIGHT,
	    B_WILL_DRAW | B_FRAME_EVENTS);
	EXPECT_EQ(view.Frame(), BRect(10, 20, 109, 69));
	EXPECT_EQ(view.Bounds(), BRect(0, 0, 99, 49));
	EXPECT_STREQ(view.Name(), "panel");
	EXPECT_EQ(view.ResizingMode(), uint32(B_FOLLOW_LEFT_RIGHT));
	EXPECT_EQ(view.Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS));
	EXPECT_EQ(view.Window(), nullptr);
	view.MoveTo(0, 5);
	view.ResizeBy(1, 1);
	EXPECT_EQ(view.Frame(), BRect(0, 5, 100, 55));

	BView unnamed(BRect(0, 0, 1, 1), nullptr, 0, 0);
	EXPECT_EQ(unnamed.Name(), nullptr);
	EXPECT_EQ(unnamed.FindView("panel"), nullptr);
}

TEST(View, ChildTree)
{
	BView root(BRect(0, 0, 99, 99), "root", 0, 0);
	BView* a = new BView(BRect(0, 0, 9, 9), "a", 0, 0);
	BView* b = new BView(BRect(0, 0, 9, 9), "b", 0, 0);
	BView* c = new BView(BRect(0, 0, 9, 9), "c", 0, 0);
	root.AddChild(a);
	root.AddChild(b);
	root.AddChild(c, b); // before b
	ASSERT_EQ(root.CountChildren(), 3);
	EXPECT_EQ(root.ChildAt(0), a);
	EXPECT_EQ(root.ChildAt(1), c);
	EXPECT_EQ(root.ChildAt(2), b);
	EXPECT_EQ(root.ChildAt(3), nullptr);
	EXPECT_EQ(b->Parent(), &root);

	// Refused: a child with a parent, the view itself, its own parent.
	BView other(BRect(0, 0, 9, 9), "other", 0, 0);
	other.AddChild(a);
	a->AddChild(a);
	a->AddChild(&root);
	EXPECT_EQ(other.CountChildren(), 0);
	EXPECT_EQ(a->CountChildren(), 0);
	EXPECT_EQ(a->Parent(), &root);

	BView* grandchild = new BView(BRect(0, 0, 1, 1), "deep", 0, 0);
	b->AddChild(grandchild);
	EXPECT_EQ(root.FindView("deep"), grandchild);
	EXPECT_EQ(root.FindView("root"), &root);

	EXPECT_TRUE(root.RemoveChild(c));
	EXPECT_FALSE(root.RemoveChild(c));
	EXPECT_EQ(c->Parent(), nullptr);
	other.AddChild(c);
	EXPECT_EQ(c->Parent(), &other);

	// A child deleted in place leaves its parent first.
	delete a;
	ASSERT_EQ(root.CountChildren(), 1);
	EXPECT_EQ(root.ChildAt(0), b);
}

TEST(View, AttachingToBitmapReachesWholeSubtree)
{
	BBitmap bitmap(BRect(0, 0, 9, 9), B_RGB32, true);
	HookView* top = new HookView(BRect(0, 0, 9, 9), "top");
	HookView* child = new HookView(BRect(0, 0, 4, 4), "child");
	top->AddChild(child);
	EXPECT_EQ(top->fLog, "");
	bitmap.AddChild(top);
	EXPECT_EQ(top->fLog, "+");
	EXPECT_EQ(child->fLog, "+");
	EXPECT_TRUE(child->LockLooper());
	EXPECT_TRUE(bitmap.IsLocked());
	child->UnlockLooper();

	HookView* late = new HookView(BRect(0, 0, 1, 1), "late");
	child->AddChild(late);
	EXPECT_EQ(late->fLog, "+");
	EXPECT_TRUE(child->RemoveChild(late));
	EXPECT_EQ(late->fLog, "+-");
	EXPECT_FALSE(late->LockLooper());
	delete late;

	EXPECT_TRUE(top->RemoveSelf());
	EXPECT_EQ(child->fLog, "+-");
	EXPECT_EQ(bitmap.CountChildren(), 0);
	delete top;
}

// Colours of the 2 x 2 test picture, clockwise from the top left: red,
// green, white, blue.
constexpr uint32 kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                 kWhite = 0xffffffff;

std::unique_ptr<BBitmap> Picture()
{
	auto picture = std::make_unique<BBitmap>(BRect(0, 0, 1, 1), B_RGB32);
	// Written with alpha 0, as the rasterizers write their words: the
	// alpha byte of B_RGB32 means nothing.
	const uint32 pixels[] = {kRed & 0xffffff, kGreen & 0xffffff,
	    kBlue & 0xffffff, kWhite & 0xffffff};
	picture->SetBits(pixels, sizeof(pixels), 0, B_RGB32);
	return picture;
}

// A target bitmap with one view over all of it.
struct Target {
	Target(BRect bounds, color_space space)
	    : bitmap(bounds, space, true),
	      view(new BView(bitmap.Bounds(), nullptr, 0, 0))
	{
		bitmap.AddChild(view);
	}

	uint32 Word(int x, int y) const
	{
		const uint8* row = static_cast<const uint8*>(bitmap.Bits())
		                   + y * bitmap.BytesPerRow();
		return reinterpret_cast<const uint32*>(row)[x];
	}

	BBitmap bitmap;
	BView* view;
};

TEST(View, DrawBitmapScalesCornersIntoRGB32)
{
	Target target(BRect(0, 0, 3, 3), B_RGB32);
	std::unique_ptr<BBitmap> picture = Picture();
	ASSERT_TRUE(target.bitmap.Lock());
	target.view->DrawBitmap(
	    picture.get(), picture->Bounds(), BRect(0, 0, 3, 3));
	target.view->Sync();
	target.bitmap.Unlock();
	EXPECT_EQ(target.Word(0, 0) & 0xffffff, kRed & 0xffffff);
	EXPECT_EQ(target.Word(3, 0) & 0xffffff, kGreen & 0xffffff);
	EXPECT_EQ(target.Word(0, 3) & 0xffffff, kBlue & 0xffffff);
	EXPECT_EQ(target.Word(3, 3) & 0xffffff, kWhite & 0xffffff);
	// Smooth scaling blends between the corners.
	uint32 middle = target.Word(1, 0);
	EXPECT_GT((middle >> 16) & 0xff, 0u);
	EXPECT_GT((middle >> 8) & 0xff, 0u);
}

TEST(View, DrawBitmapConvertsToEachColourSpace)
{
	// The corner pixels after scaling 2 x 2 onto 4 x 4, as stored in each
	// space: red, green, blue, white.
	struct Case {
		color_space space;
		uint32 red, green, blue, white;
	} cases[] = {
	    {B_RGBA32, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff},
	    {B_RGB24, 0xff0000, 0x00ff00, 0x0000ff, 0xffffff},
	    {B_RGB16, 0xf800, 0x07e0, 0x001f, 0xffff},
	    {B_RGB15, 0x7c00, 0x03e0, 0x001f, 0x7fff},
	    {B_RGBA15, 0xfc00, 0x83e0, 0x801f, 0xffff},
	    // Luminance 0.299 R + 0.587 G + 0.114 B.
	    {B_GRAY8, 76, 150, 29, 255},
	    // The default palette's cube: index 36 r + 6 g + b.
	    {B_CMAP8, 180, 30, 5, 215},
	};
	std::unique_ptr<BBitmap> picture = Picture();
	for (const Case& c : cases) {
		Target target(BRect(0, 0, 3, 3), c.space);
		target.view->DrawBitmap(picture.get(), BRect(0, 0, 3, 3));
		int bytes = BBitmap::BitsPerPixel(c.space) / 8;
		auto pixel = [&](int x, int y) {
			const uint8* p = static_cast<const uint8*>(target.bitmap.Bits())
			                 + y * target.bitmap.BytesPerRow() + x * bytes;
			uint32 value = 0;
			memcpy(&value, p, size_t(bytes));
			return value;
		};
		EXPECT_EQ(pixel(0, 0), c.red) << c.space;
		EXPECT_EQ(pixel(3, 0), c.green) << c.space;
		EXPECT_EQ(pixel(0, 3), c.blue) << c.space;
		EXPECT_EQ(pixel(3, 3), c.white) << c.space;
	}
}

TEST(View, DrawBitmapReadsEachColourSpace)
{
	// One pixel of each source space, drawn unscaled into B_RGB32.
	struct Case {
		color_space space;
		uint32 stored;
		uint32 shown;
	} cases[] = {
	    {B_RGBA32, 0x80102030, 0x102030},
	    {B_RGB24, 0x102030, 0x102030},
	    {B_RGB16, 0xf800, 0xff0000},
	    {B_RGB15, 0x03e0, 0x00ff00},
	    {B_RGBA15, 0x001f, 0x0000ff},
	    {B_GRAY8, 0x80, 0x808080},
	    {B_CMAP8, 215, 0xffffff},
	};
	for (const Case& c : cases) {
		BBitmap source(BRect(0, 0, 0, 0), c.space);
		source.SetBits(
		    &c.stored, BBitmap::BitsPerPixel(c.space) / 8, 0, c.space);
		Target target(BRect(0, 0, 1, 0), B_RGB32);
		target.view->DrawBitmap(&source, BPoint(1, 0));
		EXPECT_EQ(target.Word(0, 0), 0u) << c.space;
		EXPECT_EQ(target.Word(1, 0) & 0xffffff, c.shown) << c.space;
	}
}

TEST(View, DrawBitmapCopiesAlphaWhereTargetHasIt)
{
	// A transparent pixel keeps its colour in a target without alpha, and
	// its alpha in one with alpha.
	BBitmap source(BRect(0, 0, 0, 0), B_RGBA32);
	const uint32 clear = 0x00102030;
	source.SetBits(&clear, 4, 0, B_RGBA32);
	Target opaque(BRect(0, 0, 0, 0), B_RGB32);
	opaque.view->DrawBitmap(&source, BPoint(0, 0));
	EXPECT_EQ(opaque.Word(0, 0) & 0xffffff, 0x102030u);
	Target alpha(BRect(0, 0, 0, 0), B_RGBA32);
	const uint32 full = 0xffffffff;
	alpha.bitmap.SetBits(&full, 4, 0, B_RGBA32);
	alpha.view->DrawBitmap(&source, BPoint(0, 0));
	EXPECT_EQ(alpha.Word(0, 0) >> 24, 0u);
}

TEST(View, DrawBitmapStaysInsideDestinationAndView)
{
	std::unique_ptr<BBitmap> picture = Picture();
	const uint32 mark = 0x123456;
	auto marked = [&](Target& target) {
		for (int y = 0; y < 4; y++)
			for (int x = 0; x < 4; x++)
				target.bitmap.SetBits(
				    &mark, 4, y * target.bitmap.BytesPerRow() + x * 4, B_RGB32);
	};
	auto changed = [](const Target& target) {
		std::string map;
		for (int y = 0; y < 4; y++)
			for (int x = 0; x < 4; x++)
				map += (target.Word(x, y) & 0xffffff) == 0x123456 ? '.' : '#';
		return map;
	};

	// The destination alone: an unscaled copy at (1, 1).
	Target plain(BRect(0, 0, 3, 3), B_RGB32);
	marked(plain);
	plain.view->DrawBitmap(picture.get(), BPoint(1, 1));
	EXPECT_EQ(changed(plain), "...."
	                          ".##."
	                          ".##."
	                          "....");
	EXPECT_EQ(plain.Word(1, 1) & 0xffffff, kRed & 0xffffff);
	EXPECT_EQ(plain.Word(2, 2) & 0xffffff, kWhite & 0xffffff);

	// A child view at (2, 1) draws in its own coordinates and only on
	// itself, however large the destination.
	Target nested(BRect(0, 0, 3, 3), B_RGB32);
	marked(nested);
	BView* child = new BView(BRect(2, 1, 3, 2), nullptr, 0, 0);
	nested.view->AddChild(child);
	child->DrawBitmap(picture.get(), BRect(-2, -1, 97, 98));
	EXPECT_EQ(changed(nested), "...."
	                           "..##"
	                           "..##"
	                           "....");

	// The same through the 32-bit detour that 8-bit targets take: only the
	// child's four pixels turn grey.
	Target gray(BRect(0, 0, 3, 3), B_GRAY8);
	BView* grayChild = new BView(BRect(2, 1, 3, 2), nullptr, 0, 0);
	gray.view->AddChild(grayChild);
	grayChild->DrawBitmap(picture.get(), BRect(-2, -1, 97, 98));
	const uint8* grayBits = static_cast<const uint8*>(gray.bitmap.Bits());
	std::string grayMap;
	for (int y = 0; y < 4; y++)
		for (int x = 0; x < 4; x++)
			grayMap
			    += grayBits[y * gray.bitmap.BytesPerRow() + x] != 0 ? '#' : '.';
	EXPECT_EQ(grayMap, "...."
	                   "..##"
	                   "..##"
	                   "....");

	// A source part outside the picture draws nothing there: the right
	// column of the picture, asked twice as wide, fills the left half.
	Target half(BRect(0, 0, 3, 3), B_RGB32);
	marked(half);
	half.view->DrawBitmap(picture.get(), BRect(1, 0, 2, 1), BRect(0, 0, 3, 3));
	EXPECT_EQ(changed(half), "##.."
	                         "##.."
	                         "##.."
	                         "##..");
	EXPECT_EQ(half.Word(0, 0) & 0xffffff, kGreen & 0xffffff);
	EXPECT_EQ(half.Word(1, 3) & 0xffffff, kWhite & 0xffffff);
}

TEST(View, DrawBitmapIgnoresWhatItCannotDraw)
{
	std::unique_ptr<BBitmap> picture = Picture();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	Target target(BRect(0, 0, 3, 3), B_RGB32);
	BBitmap invalid(BRect(), B_RGB32);
	BBitmap unreadable(BRect(0, 0, 1, 1), B_GRAY1);
	target.view->DrawBitmap(nullptr, BRect(0, 0, 3, 3));
	target.view->DrawBitmap(&invalid, BRect(0, 0, 3, 3));
	target.view->DrawBitmap(&unreadable, BRect(0, 0, 3, 3));
	target.view->DrawBitmap(picture.get(), BRect(3, 3, 0, 0));
	target.view->DrawBitmap(picture.get(), BRect(0, 0, nan, 3));
	target.view->DrawBitmap(
	    picture.get(), BRect(5, 5, 1, 1), BRect(0, 0, 3, 3));
	target.view->DrawBitmap(picture.get(), BRect(40, 40, 90, 90));
	const uint8* bits = static_cast<const uint8*>(target.bitmap.Bits());
	for (int32 i = 0; i < target.bitmap.BitsLength(); i++)
		ASSERT_EQ(bits[i], 0) << i;

	// Views attached to nothing, or to a target it cannot write, draw
	// nothing.
	BView loose(BRect(0, 0, 3, 3), nullptr, 0, 0);
	loose.DrawBitmap(picture.get(), BRect(0, 0, 3, 3));
	loose.Flush();
	Target gray1(BRect(0, 0, 7, 0), B_GRAY1);
	gray1.view->DrawBitmap(picture.get(), BRect(0, 0, 7, 0));
	EXPECT_EQ(static_cast<const uint8*>(gray1.bitmap.Bits())[0], 0);
}

TEST(View, DrawBitmapSeesEveryChangeOfItsSource)
{
	// Drawing keeps what it read from a source between drawings; every way
	// of changing the source's pixels shows in the next drawing.
	const uint32 blue = kBlue;
	struct Case {
		const char* name;
		std::function<void(BBitmap*)> change;
	} cases[] = {
	    {"written through Bits()",
	        [](BBitmap* source) { static_cast<uint32*>(source->Bits())[0] = kBlue; }},
	    {"SetBits", [&](BBitmap* source) { source->SetBits(&blue, 4, 0, B_RGB32); }},
	    {"ImportBits",
	        [&](BBitmap* source) {
		        source->ImportBits(&blue, 4, B_ANY_BYTES_PER_ROW, 0, B_RGB32);
	        }},
	    {"drawn into",
	        [](BBitmap* source) {
		        BView* view = new BView(source->Bounds(), nullptr, 0, 0);
		        source->AddChild(view);
		        BBitmap dot(BRect(0, 0, 0, 0), B_RGB32);
		        dot.SetBits(&kBlue, 4, 0, B_RGB32);
		        view->DrawBitmap(&dot, BPoint(0, 0));
		        source->RemoveChild(view);
		        delete view;
	        }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BBitmap source(BRect(0, 0, 1, 1), B_RGB32, true);
		const uint32 red[] = {kRed, kRed, kRed, kRed};
		source.SetBits(red, sizeof(red), 0, B_RGB32);
		Target target(BRect(0, 0, 3, 3), B_RGB32);
		target.view->DrawBitmap(&source, BRect(0, 0, 3, 3));
		EXPECT_EQ(target.Word(0, 0), kRed);
		c.change(&source);
		target.view->DrawBitmap(&source, BRect(0, 0, 3, 3));
		EXPECT_EQ(target.Word(0, 0), kBlue);
		EXPECT_EQ(target.Word(3, 3), kRed);
	}
}

TEST(View, DrawBitmapOnManyThreads)
{
	// Each thread draws into a bitmap of its own; the shared palette
	// tables are built once by whichever comes first.
	std::unique_ptr<BBitmap> picture = Picture();
	std::atomic<int> right{0};
	vttest::ThreadGroup threads;
	for (int i = 0; i < 4; i++) {
		threads.Run([&] {
			Target target(BRect(0, 0, 7, 7), B_CMAP8);
			target.view->DrawBitmap(picture.get(), BRect(0, 0, 7, 7));
			const uint8* bits = static_cast<const uint8*>(target.bitmap.Bits());
			if (bits[0] == 180 && bits[7] == 30)
				right++;
		});
	}
	ASSERT_TRUE(threads.JoinAll());
	EXPECT_EQ(right.load(), 4);
}

} // namespace
