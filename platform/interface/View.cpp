#include <View.h>

#include <Bitmap.h>
#include <ColorMap.h>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pixel edges further out than this are clamped before they become
// integers; no bitmap comes near them.
constexpr double kFarEdge = double(1 << 30);

// The default palette's colours and the map back from 15-bit colours to
// its indices, built once on first use.
struct PaletteTables {
	PaletteTables()
	{
		rgb_color palette[256];
		get_default_palette(palette);
		colors.resize(256);
		for (int i = 0; i < 256; i++)
			colors[i] = qRgb(palette[i].red, palette[i].green, palette[i].blue);
		build_index_map(palette, indexMap);
	}

	QVector<QRgb> colors;
	uint8 indexMap[32768];
};

const PaletteTables& Palette()
{
	static const PaletteTables tables;
	return tables;
}

uint8 Expand5(unsigned value)
{
	return uint8((value << 3) | (value >> 2));
}

// Qt formats whose memory layout equals the colour space's on this
// machine, so the bitmap's bits can be used in place.
QImage::Format SameLayout(color_space space)
{
	switch (space) {
	case B_RGB32:
		return QImage::Format_RGB32;
	case B_RGBA32:
		return QImage::Format_ARGB32;
	case B_RGB24:
		return QImage::Format_BGR888;
	case B_RGB16:
		return QImage::Format_RGB16;
	case B_RGB15:
		return QImage::Format_RGB555;
	default:
		return QImage::Format_Invalid;
	}
}

bool HasAlpha(color_space space)
{
	return space == B_RGBA32 || space == B_RGBA15;
}

// Sets every alpha byte to opaque. B_RGB32 leaves its alpha byte
// undefined, and drawing copies colours as they are, so no alpha of the
// source may blend.
QImage Opaque(const QImage& image)
{
	QImage result = image.convertToFormat(QImage::Format_ARGB32);
	for (int y = 0; y < result.height(); y++) {
		QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
		for (int x = 0; x < result.width(); x++)
			line[x] |= 0xff000000u;
	}
	result.reinterpretAsFormat(QImage::Format_RGB32);
	return result;
}

QImage FromRGBA15(const BBitmap& bitmap, int width, int height)
{
	QImage image(width, height, QImage::Format_ARGB32);
	if (image.isNull())
		return image;
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	for (int y = 0; y < height; y++) {
		const uint16* from = reinterpret_cast<const uint16*>(
		    bits + size_t(y) * size_t(bitmap.BytesPerRow()));
		QRgb* to = reinterpret_cast<QRgb*>(image.scanLine(y));
		for (int x = 0; x < width; x++) {
			unsigned p = from[x];
			to[x] = qRgba(Expand5((p >> 10) & 31), Expand5((p >> 5) & 31),
			    Expand5(p & 31), (p & 0x8000) != 0 ? 255 : 0);
		}
	}
	return image;
}

// The bitmap as a picture to draw from, or a null image for a colour
// space that cannot be read. Alpha is kept only when `keepAlpha` is set.
QImage SourceImage(const BBitmap& bitmap, bool keepAlpha)
{
	BRect bounds = bitmap.Bounds();
	int width = bounds.IntegerWidth() + 1;
	int height = bounds.IntegerHeight() + 1;
	const uchar* bits = static_cast<const uchar*>(bitmap.Bits());
	qsizetype stride = bitmap.BytesPerRow();
	color_space space = bitmap.ColorSpace();

	QImage image;
	if (space == B_RGBA15) {
		image = FromRGBA15(bitmap, width, height);
	} else if (space == B_GRAY8) {
		image = QImage(bits, width, height, stride, QImage::Format_Grayscale8);
	} else if (space == B_CMAP8) {
		image = QImage(bits, width, height, stride, QImage::Format_Indexed8);
		image.setColorTable(Palette().colors);
	} else if (SameLayout(space) != QImage::Format_Invalid) {
		image = QImage(bits, width, height, stride, SameLayout(space));
	} else {
		return QImage();
	}
	if (space == B_RGB32 || (space == B_RGBA32 && !keepAlpha)
	    || (space == B_RGBA15 && !keepAlpha))
		return Opaque(image);
	// A copy, so that drawing a bitmap onto itself reads what was there.
	return image.copy();
}

// Turns pixels drawn in 32 bits into the bytes of an 8-bit or B_RGBA15
// bitmap, at `area`'s place.
void Store(const QImage& drawn, const QRect& area, BBitmap* target)
{
	uint8* bits = static_cast<uint8*>(target->Bits());
	color_space space = target->ColorSpace();
	const uint8* indexMap = Palette().indexMap;
	for (int y = 0; y < area.height(); y++) {
		const QRgb* from
		    = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
		uint8* row
		    = bits + size_t(area.top() + y) * size_t(target->BytesPerRow());
		for (int x = 0; x < area.width(); x++) {
			unsigned r = qRed(from[x]), g = qGreen(from[x]), b = qBlue(from[x]);
			int column = area.left() + x;
			unsigned rgb15 = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
			if (space == B_GRAY8) {
				// Luminance with the weights of television (ITU-R BT.601).
				row[column] = uint8((299 * r + 587 * g + 114 * b + 500) / 1000);
			} else if (space == B_CMAP8) {
				row[column] = indexMap[rgb15];
			} else {
				uint16 alpha = qAlpha(from[x]) >= 128 ? 0x8000 : 0;
				reinterpret_cast<uint16*>(row)[column] = uint16(alpha | rgb15);
			}
		}
	}
}

bool CanStore(color_space space)
{
	return SameLayout(space) != QImage::Format_Invalid || space == B_GRAY8
	       || space == B_CMAP8 || space == B_RGBA15;
}

// Pixel edges, right and bottom exclusive, of one drawing.
struct Edges {
	double left, top, right, bottom;

	bool IsEmpty() const { return !(left < right && top < bottom); }
};

// Cuts the source edges down to the bitmap and the destination with them,
// in proportion.
void ClipSource(Edges* source, Edges* destination, double width, double height)
{
	double scaleX = (destination->right - destination->left)
	                / (source->right - source->left);
	double scaleY = (destination->bottom - destination->top)
	                / (source->bottom - source->top);
	if (source->left < 0) {
		destination->left -= source->left * scaleX;
		source->left = 0;
	}
	if (source->top < 0) {
		destination->top -= source->top * scaleY;
		source->top = 0;
	}
	if (source->right > width) {
		destination->right -= (source->right - width) * scaleX;
		source->right = width;
	}
	if (source->bottom > height) {
		destination->bottom -= (source->bottom - height) * scaleY;
		source->bottom = height;
	}
}

int WholeEdge(double edge)
{
	return int(std::lround(std::clamp(edge, -kFarEdge, kFarEdge)));
}

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : fName(name != nullptr ? name : ""), fHasName(name != nullptr),
      fFrame(frame), fResizingMode(resizingMode), fFlags(flags),
      fParent(nullptr), fBitmap(nullptr)
{
}

BView::~BView()
{
	// A view deleted while still in a tree leaves it first, so that no
	// parent keeps a dangling child.
	RemoveSelf();
	std::vector<BView*> children;
	children.swap(fChildren);
	for (BView* child : children) {
		child->fParent = nullptr;
		child->_SetBitmap(nullptr);
		delete child;
	}
}

void BView::AttachedToWindow() {}

void BView::DetachedFromWindow() {}

void BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child->fParent != nullptr
	    || child->fBitmap != nullptr || child->_IsAncestorOf(this))
		return;
	auto at = std::find(fChildren.begin(), fChildren.end(), before);
	if (before == nullptr)
		at = fChildren.end();
	fChildren.insert(at, child);
	child->fParent = this;
	if (fBitmap != nullptr)
		child->_SetBitmap(fBitmap);
}

bool BView::RemoveChild(BView* child)
{
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || found == fChildren.end())
		return false;
	fChildren.erase(found);
	child->fParent = nullptr;
	child->_SetBitmap(nullptr);
	return true;
}

bool BView::RemoveSelf()
{
	if (fParent != nullptr)
		return fParent->RemoveChild(this);
	if (fBitmap != nullptr)
		return fBitmap->RemoveChild(this);
	return false;
}

int32 BView::CountChildren() const
{
	return int32(fChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[size_t(index)];
}

BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (fHasName && fName == name)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BWindow* BView::Window() const
{
	return nullptr;
}

const char* BView::Name() const
{
	return fHasName ? fName.c_str() : nullptr;
}

void BView::SetName(const char* name)
{
	fHasName = name != nullptr;
	fName = name != nullptr ? name : "";
}

BRect BView::Bounds() const
{
	return fFrame.OffsetToCopy(0, 0);
}

void BView::MoveTo(BPoint where)
{
	fFrame.OffsetTo(where);
}

void BView::MoveBy(float dx, float dy)
{
	fFrame.OffsetBy(dx, dy);
}

void BView::ResizeTo(float width, float height)
{
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
}

void BView::ResizeBy(float dx, float dy)
{
	fFrame.right += dx;
	fFrame.bottom += dy;
}

bool BView::LockLooper()
{
	return fBitmap != nullptr && fBitmap->Lock();
}

void BView::UnlockLooper()
{
	if (fBitmap != nullptr)
		fBitmap->Unlock();
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	BRect visible;
	BPoint origin;
	if (bitmap == nullptr || !bitmap->IsValid()
	    || !_TargetArea(&visible, &origin) || !CanStore(fBitmap->ColorSpace()))
		return;

	// 1. Pixel edges of both rectangles, the destination in the target's
	//    pixels, with the part of the source outside the bitmap cut away.
	Edges from{
	    source.left, source.top, source.right + 1.0, source.bottom + 1.0};
	Edges to{destination.left + origin.x, destination.top + origin.y,
	    destination.right + 1.0 + origin.x,
	    destination.bottom + 1.0 + origin.y};
	if (from.IsEmpty() || to.IsEmpty())
		return;
	BRect sourceBounds = bitmap->Bounds();
	ClipSource(&from, &to, sourceBounds.right + 1.0, sourceBounds.bottom + 1.0);
	if (from.IsEmpty() || to.IsEmpty())
		return;

	// 2. Whole target pixels, and the part of them that shows.
	QRect target(QPoint(WholeEdge(to.left), WholeEdge(to.top)),
	    QPoint(WholeEdge(to.right) - 1, WholeEdge(to.bottom) - 1));
	QRect shown
	    = target.intersected(QRect(QPoint(int(visible.left), int(visible.top)),
	        QPoint(int(visible.right), int(visible.bottom))));
	if (target.isEmpty() || shown.isEmpty())
		return;

	color_space space = fBitmap->ColorSpace();
	QImage picture = SourceImage(*bitmap, HasAlpha(space));
	if (picture.isNull())
		return;
	QRectF part(
	    from.left, from.top, from.right - from.left, from.bottom - from.top);

	// 3. Draw where the target's layout allows it, otherwise in 32 bits
	//    first and convert the pixels that showed.
	QImage canvas;
	QPoint canvasOrigin(0, 0);
	QImage::Format format = SameLayout(space);
	if (format != QImage::Format_Invalid) {
		BRect bounds = fBitmap->Bounds();
		canvas = QImage(static_cast<uchar*>(fBitmap->Bits()),
		    bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1,
		    fBitmap->BytesPerRow(), format);
	} else {
		canvas = QImage(shown.size(),
		    HasAlpha(space) ? QImage::Format_ARGB32 : QImage::Format_RGB32);
		canvasOrigin = shown.topLeft();
	}
	if (canvas.isNull())
		return;
	{
		QPainter painter(&canvas);
		painter.setCompositionMode(QPainter::CompositionMode_Source);
		painter.setRenderHint(QPainter::SmoothPixmapTransform);
		painter.translate(-canvasOrigin);
		painter.setClipRect(shown);
		painter.drawImage(QRectF(target), picture, part);
	}
	if (format == QImage::Format_Invalid)
		Store(canvas, shown, fBitmap);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destination)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), destination);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(),
		    bitmap->Bounds().OffsetToCopy(where.x, where.y));
}

void BView::Sync() const {}

void BView::Flush() const {}

bool BView::_IsAncestorOf(const BView* view) const
{
	for (const BView* v = view; v != nullptr; v = v->fParent) {
		if (v == this)
			return true;
	}
	return false;
}

void BView::_SetBitmap(BBitmap* bitmap)
{
	if (bitmap == fBitmap)
		return;
	if (fBitmap != nullptr)
		DetachedFromWindow();
	fBitmap = bitmap;
	for (BView* child : fChildren)
		child->_SetBitmap(bitmap);
	if (fBitmap != nullptr)
		AttachedToWindow();
}

bool BView::_TargetArea(BRect* visible, BPoint* origin) const
{
	if (fBitmap == nullptr || !fBitmap->IsValid())
		return false;
	// Walk up to the top, cutting the view's bounds down to each parent on
	// the way, in ever outer coordinates.
	BRect area = Bounds();
	BPoint offset(0, 0);
	for (const BView* v = this; v != nullptr; v = v->fParent) {
		offset.x += v->fFrame.left;
		offset.y += v->fFrame.top;
		area.OffsetBy(v->fFrame.left, v->fFrame.top);
		BRect outer
		    = v->fParent != nullptr ? v->fParent->Bounds() : fBitmap->Bounds();
		area = area & outer;
		if (!area.IsValid())
			return false;
	}
	// Whole pixels that the area covers.
	visible->Set(std::ceil(area.left), std::ceil(area.top),
	    std::floor(area.right), std::floor(area.bottom));
	*origin = offset;
	return visible->IsValid();
}
