#include "VTImageObject.h"

#include "VTIO_ConfigView.h"

#include <Alerts.h>
#include <VTBusy.h>

#include <Bitmap.h>
#include <DataIO.h>
#include <GraphicsDefs.h>
#include <MimeType.h>
#include <Rect.h>
#include <TranslationUtils.h>
#include <VTMatrix.h>
#include <VTPoints.h>
#include <VTVector.h>
#include <View.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {

const char* const s_loaderTitle = "Vantrel image loader";
const char* const s_unableToLoad = "Unable to load image";
const char* const s_imageSupertype = "image";

// The count of the "32" choice across.
const unsigned s_defaultPoints = 32;

// The quarter turn into the XZ and YZ planes, as the single-precision
// constant the grid has always been turned by.
const float s_quarterTurn = 1.570796f;

// rand() is read for its low 15 bits, and a position is that value scaled
// from 0 ... 32767 onto 0 ... N.
const unsigned s_randomMask = 0x7fff;
const uint64 s_randomRange = 32767;
const unsigned s_swapsPerPoint = 4;

// Colours computed from numbers are opaque, as everywhere in the library.
const uint8 s_opaque = 255;

enum {
	kXThirtyTwo = 0,
	kXSameAsImage = 1,
	kXOther = 2,
};

enum {
	kYProportional = 0,
	kYSameAsX = 1,
	kYSameAsImage = 2,
	kYOther = 3,
};

enum {
	kOrderHorizontal = 0,
	kOrderVertical = 1,
	kOrderZigZag = 2,
	kOrderRandom = 3,
};

enum {
	kPlaneXY = 0,
	kPlaneXZ = 1,
	kPlaneYZ = 2,
};

void ShowLoaderAlert()
{
	ShowFailureAlert(s_loaderTitle, s_unableToLoad);
}

// A picture's width and height as counts: its bounds' right minus left and
// bottom minus top, truncated toward zero. That is one less than its size
// in pixels. A missing picture measures 0 both ways.
void MeasurePicture(const BBitmap* picture, unsigned* width, unsigned* height)
{
	*width = 0;
	*height = 0;
	if (picture == nullptr)
		return;
	const BRect bounds = picture->Bounds();
	const double w = std::trunc(double(bounds.right) - bounds.left);
	const double h = std::trunc(double(bounds.bottom) - bounds.top);
	*width = w > 0 ? unsigned(w) : 0;
	*height = h > 0 ? unsigned(h) : 0;
}

// The colour byte that the point set makes from byte / 255.0, rounded to
// single precision: times the single-precision 255, truncated toward zero,
// low 8 bits kept. It gives back the byte itself, but is computed by the
// point set's rule so that the grid's colours are those of its six-vector
// constructor by construction.
struct ColorBytes {
	uint8 byte[256];

	ColorBytes()
	{
		for (int b = 0; b < 256; b++) {
			const float value = float(b / 255.0);
			byte[b] = uint8(int64(double(value * 255.0f)));
		}
	}
};

const ColorBytes& TheColorBytes()
{
	static const ColorBytes bytes;
	return bytes;
}

// The depth of one height pixel before the amplitude: a weighted brightness
// in extended precision, from -1 for black to +1 for white, rounded once.
// The three products are tabled: each is the same extended value that the
// multiplication gives every time.
struct HeightTerms {
	long double red[256];
	long double green[256];
	long double blue[256];

	HeightTerms()
	{
		for (int b = 0; b < 256; b++) {
			red[b] = 0.2L * b;
			green[b] = 0.7L * b;
			blue[b] = 0.1L * b;
		}
	}

	float Depth(uint8 r, uint8 g, uint8 b) const
	{
		return float((red[r] + green[g] + blue[b]) / 127.5L - 1.0L);
	}
};

const HeightTerms& TheHeightTerms()
{
	static const HeightTerms terms;
	return terms;
}

// The picture scaled by the platform onto a new X x Y B_RGB32 bitmap, or
// null when that bitmap cannot be made. The view that draws lives only
// while the bitmap's lock is held.
std::unique_ptr<BBitmap> Sample(const BBitmap* picture, unsigned x, unsigned y)
{
	const BRect frame(0, 0, float(x - 1), float(y - 1));
	std::unique_ptr<BBitmap> grid(
	    new (std::nothrow) BBitmap(frame, B_RGB32, true));
	if (grid == nullptr || grid->InitCheck() != B_OK)
		return nullptr;
	std::unique_ptr<BView> view(new (std::nothrow) BView(frame, nullptr, 0, 0));
	if (view == nullptr)
		return nullptr;
	grid->AddChild(view.get());
	if (!view->LockLooper()) {
		grid->RemoveChild(view.get());
		return nullptr;
	}
	view->DrawBitmap(picture, frame);
	grid->RemoveChild(view.get());
	grid->Unlock();
	return grid;
}

// The blue, green, red and alpha bytes of grid pixel k = r x X + c.
inline const uint8* PixelAt(const BBitmap& grid, unsigned r, unsigned c)
{
	return static_cast<const uint8*>(grid.Bits())
	       + size_t(r) * size_t(grid.BytesPerRow()) + 4 * size_t(c);
}

// The grid's points in memory order (row by row from the top, each row from
// the left), before ordering and thinning: three coordinates and a colour
// each.
struct GridPoints {
	uint32 count = 0;
	std::unique_ptr<float[]> coords;
	std::unique_ptr<rgb_color[]> colors;

	bool Allocate(uint32 n)
	{
		count = n;
		coords.reset(new (std::nothrow) float[3 * size_t(n)]);
		colors.reset(new (std::nothrow) rgb_color[n]);
		return coords != nullptr && colors != nullptr;
	}

	bool IsBlack(uint32 k) const
	{
		return colors[k].red == 0 && colors[k].green == 0
		       && colors[k].blue == 0;
	}
};

// Fills the grid in one pass. Point r x X + c gets x = xs[c], y = ys[r],
// the depth of its height pixel times the amplitude (or 0), and its
// sampled colour: exactly the elements that Repeat(1, Y) of xs,
// Repeat(X, 1) of ys, the height formula and the colour vectors give it.
void FillGrid(const BBitmap& colorGrid, const BBitmap* heightGrid,
    float amplitude, const VTVector& xs, const VTVector& ys, unsigned x,
    unsigned y, GridPoints* points)
{
	const ColorBytes& bytes = TheColorBytes();
	const HeightTerms& terms = TheHeightTerms();
	// Neither vector is empty, so their elements lie at these addresses.
	const float* across = &xs[0];
	const float* down = &ys[0];
	float* xyz = points->coords.get();
	rgb_color* color = points->colors.get();
	for (unsigned r = 0; r < y; r++) {
		if ((r & 63) == 63)
			ReportProgress(float(r) / float(y));
		const float rowY = down[r];
		const uint8* pixel = PixelAt(colorGrid, r, 0);
		const uint8* height
		    = heightGrid != nullptr ? PixelAt(*heightGrid, r, 0) : nullptr;
		for (unsigned c = 0; c < x; c++, pixel += 4, xyz += 3, color++) {
			xyz[0] = across[c];
			xyz[1] = rowY;
			xyz[2] = 0.0f;
			if (height != nullptr) {
				xyz[2]
				    = terms.Depth(height[2], height[1], height[0]) * amplitude;
				height += 4;
			}
			*color = rgb_color{bytes.byte[pixel[2]], bytes.byte[pixel[1]],
			    bytes.byte[pixel[0]], s_opaque};
		}
	}
}

// The positions of the grid in the chosen order, built from the vector
// generators exactly as the orders are defined.
VTVector OrderIndex(int32 order, unsigned x, unsigned y)
{
	const uint32 n = x * y;
	switch (order) {
	case kOrderVertical: {
		// Column by column: entry c x Y + r is r x X + c.
		VTVector rows = VTVector::GradientExc(0, float(y), y) * float(x);
		rows.Repeat(1, x);
		VTVector columns = VTVector::GradientExc(0, float(x), x);
		columns.Repeat(y, 1);
		return rows + columns;
	}
	case kOrderZigZag: {
		// Rows from the top, every second one right to left.
		VTVector run = VTVector::GradientExc(0, float(x), x)
		               & VTVector::GradientInc(float(x - 1), 0, x);
		run.Repeat(1, y / 2);
		if (y % 2 != 0)
			run.AddValues(VTVector::GradientExc(0, float(x), x));
		VTVector offsets = VTVector::GradientExc(0, float(y), y) * float(x);
		offsets.Repeat(x, 1);
		return run + offsets;
	}
	case kOrderRandom: {
		// 4 N swaps of two positions drawn from rand(); a draw of 32767
		// gives N, which the vector's clamped access turns into the last.
		VTVector index = VTVector::GradientExc(0, float(n), n);
		const uint64 swaps = uint64(s_swapsPerPoint) * n;
		for (uint64 s = 0; s < swaps; s++) {
			const uint64 r1 = unsigned(std::rand()) & s_randomMask;
			const uint64 r2 = unsigned(std::rand()) & s_randomMask;
			float& a = index[unsigned(r1 * n / s_randomRange)];
			float& b = index[unsigned(r2 * n / s_randomRange)];
			const float kept = a;
			a = b;
			b = kept;
		}
		return index;
	}
	default:
		// "Horizontal", and any order the panel does not offer: the grid's
		// own order.
		return VTVector::GradientExc(0, float(n), n);
	}
}

// The position that a gathered index value selects among n points, by the
// gather's rule: truncated toward zero, wrapped modulo n, negative values
// from the end; a value that is not finite selects the first.
uint32 GatherPosition(float value, uint32 n)
{
	const double whole = std::trunc(double(value));
	if (!std::isfinite(whole))
		return 0;
	double wrapped = std::fmod(whole, double(n));
	if (wrapped < 0)
		wrapped += n;
	return uint32(wrapped);
}

// The points that the index lists, in its order, with the black ones left
// out when asked: index ^ v for each of the six vectors, after thinning.
bool Gather(const GridPoints& grid, const VTVector& index, bool ignoreBlack,
    GridPoints* result)
{
	const uint32 listed = index.CountValues();
	std::unique_ptr<uint32[]> positions(new (std::nothrow) uint32[listed]);
	if (positions == nullptr)
		return false;
	uint32 kept = 0;
	for (uint32 i = 0; i < listed; i++) {
		const uint32 k = GatherPosition(index[i], grid.count);
		if (ignoreBlack && grid.IsBlack(k))
			continue;
		positions[kept++] = k;
	}
	if (!result->Allocate(kept))
		return false;
	for (uint32 i = 0; i < kept; i++) {
		const uint32 k = positions[i];
		for (int axis = 0; axis < 3; axis++)
			result->coords[3 * size_t(i) + axis]
			    = grid.coords[3 * size_t(k) + axis];
		result->colors[i] = grid.colors[k];
	}
	return true;
}

void TurnIntoPlane(VTPoints* points, int32 plane)
{
	switch (plane) {
	case kPlaneXY:
		break;
	case kPlaneXZ:
		points->Transform(VTMatrix::RotateX(s_quarterTurn));
		break;
	case kPlaneYZ:
		points->Transform(VTMatrix::RotateY(s_quarterTurn));
		break;
	default:
		points->Transform(VTMatrix());
		break;
	}
}

} // namespace

uint32 ReadPointCount(const char* text)
{
	if (text == nullptr)
		return 1;
	char* end = nullptr;
	const long value = std::strtol(text, &end, 10);
	if (end == text || value < 1)
		return 1;
	if (static_cast<unsigned long>(value) > UINT32_MAX)
		return UINT32_MAX;
	return uint32(value);
}

VTImageObject::VTImageObject()
    : image(nullptr), heightImage(nullptr), xPointsMode(kXThirtyTwo),
      yPointsMode(kYProportional), heightAmplitude(1.0f), proportional(true),
      ignoreBlack(false), order(kOrderHorizontal), plane(kPlaneXY),
      configView(nullptr)
{
}

VTImageObject::~VTImageObject()
{
	delete image;
	delete heightImage;
}

BView* VTImageObject::CreateView()
{
	configView = new VTIO_ConfigView(this);
	return configView;
}

bool VTImageObject::CanHandleType(const char* type)
{
	BMimeType mimeType(type);
	BMimeType supertype;
	return mimeType.GetSupertype(&supertype) == B_OK
	       && supertype == s_imageSupertype;
}

void VTImageObject::Load(const char*, const void* data, unsigned long length)
{
	BBitmap* picture = nullptr;
	if (data != nullptr && length > 0) {
		BMemoryIO stream(data, length);
		picture = BTranslationUtils::GetBitmap(&stream);
	}
	if (picture == nullptr) {
		ShowLoaderAlert();
		return;
	}
	delete image;
	image = picture;
	if (configView != nullptr) {
		configView->UpdateImageViews();
		configView->UpdateXYBoxes();
	}
}

void VTImageObject::CalcSize(unsigned* x, unsigned* y)
{
	unsigned width;
	unsigned height;
	MeasurePicture(image, &width, &height);

	unsigned across;
	switch (xPointsMode) {
	case kXSameAsImage:
		across = width;
		break;
	case kXOther:
		across = ReadPointCount(_FieldText(true));
		break;
	default:
		// "32", and any mode the panel does not offer.
		across = s_defaultPoints;
		break;
	}

	unsigned down;
	switch (yPointsMode) {
	case kYSameAsX:
		down = across;
		break;
	case kYSameAsImage:
		down = height;
		break;
	case kYOther:
		down = ReadPointCount(_FieldText(false));
		break;
	default: {
		// "proportionnal", and any mode the panel does not offer. A count
		// beyond 32 bits (a tall picture and a large typed X) is held at
		// the largest, which no grid reaches anyway.
		const long double scaled
		    = width == 0 ? 0.0L
		                 : std::trunc(
		                     static_cast<long double>(across) * height / width);
		if (scaled < 1.0L)
			down = 1;
		else if (scaled >= 4294967295.0L)
			down = UINT32_MAX;
		else
			down = unsigned(scaled);
		break;
	}
	}

	if (x != nullptr)
		*x = across;
	if (y != nullptr)
		*y = down;
}

const char* VTImageObject::_FieldText(bool across) const
{
	if (configView == nullptr)
		return nullptr;
	return across ? configView->XPointsText() : configView->YPointsText();
}

// The set of the picture's grid:
//   1. both pictures sampled onto the grid;
//   2. the aspect factors and the coordinates of a row and a column;
//   3. the points in the chosen order, thinned;
//   4. the set, turned into the chosen plane.
VTPoints* VTImageObject::Update(float)
{
	if (image == nullptr)
		return new VTPoints();

	// Memory for the grid is asked for without exceptions where this code
	// allocates; the point set's own copies may still throw, and nothing
	// leaves the object but a set.
	try {
		unsigned x;
		unsigned y;
		CalcSize(&x, &y);
		const uint64 n = uint64(x) * y;
		// A picture one pixel wide or tall at "same as image" has no grid.
		if (n == 0)
			return new VTPoints();
		if (n > s_maxImagePoints) {
			ShowLoaderAlert();
			return new VTPoints();
		}

		// 1. Sample both pictures onto the grid.
		std::unique_ptr<BBitmap> colorGrid = Sample(image, x, y);
		std::unique_ptr<BBitmap> heightGrid;
		if (heightImage != nullptr)
			heightGrid = Sample(heightImage, x, y);
		GridPoints grid;
		if (colorGrid == nullptr
		    || (heightImage != nullptr && heightGrid == nullptr)
		    || !grid.Allocate(uint32(n))) {
			ShowLoaderAlert();
			return new VTPoints();
		}

		// 2. Aspect factors and the coordinates of one row and one column.
		//    A picture of one pixel measures 0 by 0, and its 0 / 0 would
		//    put every point at not-a-number; it keeps b = 1 instead.
		float a = 1.0f;
		float b = 1.0f;
		if (proportional) {
			unsigned width;
			unsigned height;
			MeasurePicture(image, &width, &height);
			if (height < width)
				a = float(height) / float(width);
			else if (height > 0)
				b = float(width) / float(height);
		}
		const VTVector xs = VTVector::GradientInc(-b, b, x);
		const VTVector ys = VTVector::GradientInc(a, -a, y);
		FillGrid(
		    *colorGrid, heightGrid.get(), heightAmplitude, xs, ys, x, y, &grid);
		colorGrid.reset();
		heightGrid.reset();

		// 3. Order and thin.
		const GridPoints* chosen = &grid;
		GridPoints ordered;
		if (order != kOrderHorizontal || ignoreBlack) {
			if (!Gather(grid, OrderIndex(order, x, y), ignoreBlack, &ordered)) {
				ShowLoaderAlert();
				return new VTPoints();
			}
			chosen = &ordered;
		}

		// 4. The set, in its plane.
		VTPoints* points = new VTPoints(
		    chosen->count, chosen->coords.get(), chosen->colors.get());
		TurnIntoPlane(points, plane);
		return points;
	} catch (const std::bad_alloc&) {
		ShowLoaderAlert();
		return new VTPoints();
	}
}
