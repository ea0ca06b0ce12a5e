/*
 * Draws a point set off screen into a bitmap of its own, and saves bitmaps as PNG files. For a
 * picture, a copy of the set is turned and projected, then handed to the window's rasterizer in a
 * record set up for one frame. Saving encodes into memory first and only then replaces the file.
 */
#include "VTPicture.h"

#include "Draw3D.h"

#include <Bitmap.h>
#include <BitmapStream.h>
#include <DataIO.h>
#include <Node.h>
#include <NodeInfo.h>
#include <ReplaceFile.h>
#include <TranslatorRoster.h>
#include <VTPoints.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

const float g_ViewEyeDistance = -1000.0f;

// A frame from 0 to 399 has width 399, so clip.right is 398, centerX 199 and a square's radius
// 179.
PictureLayout LayoutOf(BRect frame)
{
	const float width = frame.right - frame.left;
	const float height = frame.bottom - frame.top;
	PictureLayout layout;
	layout.clip.left = 0;
	layout.clip.top = 0;
	layout.clip.right = int32(width) - 1;
	layout.clip.bottom = int32(height) - 1;
	layout.centerX = int32(width * 0.5f);
	layout.centerY = int32(height * 0.5f);
	layout.radius = int32(0.45f * std::min(width, height));
	return layout;
}

BBitmap* RenderViewPicture(const VTPoints& points, const ViewPicture& view)
{
	std::unique_ptr<BBitmap> bitmap(
	    new (std::nothrow) BBitmap(view.frame, B_RGB32));
	if (bitmap == nullptr || !bitmap->IsValid())
		return nullptr;
	// Dots combine with what is already there by a per-channel maximum, so leftover bits would
	// show through.
	std::memset(bitmap->Bits(), 0, size_t(bitmap->BitsLength()));

	VTPoints transformed(points);
	const uint32 count = transformed.CountPoints();
	// An empty set gives a black picture, not null.
	if (count == 0)
		return bitmap.release();
	std::unique_ptr<BPoint[]> positions(new (std::nothrow) BPoint[count]);
	if (positions == nullptr)
		return nullptr;
	// Shading reads depth from the transformed points by the same index as the positions, so both
	// must outlive the draw.
	transformed.Transform(view.matrix);
	transformed.Project(g_ViewEyeDistance, positions.get());

	// The record as the 3D window fills it for a fresh bitmap: nothing to
	// erase, one clipping rectangle over the whole picture.
	PictureLayout layout = LayoutOf(view.frame);
	Draw3D record;
	record.radius = layout.radius;
	record.nextPositions = positions.get();
	record.nextCount = count;
	record.clipList = &layout.clip;
	record.clipCount = 1;
	record.bits = bitmap->Bits();
	record.bytesPerRow = bitmap->BytesPerRow();
	record.pixelFormat = B_RGB32;
	record.centerX = layout.centerX;
	record.centerY = layout.centerY;
	record.shading = 0.75f;
	record.transformed = &transformed;
	record.DoDrawVantrel329();
	// The flag array left in the record is released here; the positions free themselves.
	delete[] record.drawnFlags;
	return bitmap.release();
}

status_t WritePNGFile(const char* path, const BBitmap* bitmap)
{
	if (path == nullptr || *path == '\0' || bitmap == nullptr
	    || !bitmap->IsValid())
		return B_BAD_VALUE;
	// The stream lends the bitmap and hands it back: it is the caller's.
	BBitmapStream stream(const_cast<BBitmap*>(bitmap));
	BMallocIO encoded;
	status_t status = BTranslatorRoster::Default()->Translate(
	    &stream, nullptr, nullptr, &encoded, B_PNG_FORMAT);
	BBitmap* lent = nullptr;
	// Detached before the status check, since the stream would otherwise delete the caller's
	// bitmap on either return.
	stream.DetachBitmap(&lent);
	if (status != B_OK)
		return status;
	status = BPrivate::ReplaceFile(path, [&encoded](int fd) {
		return BPrivate::WriteFully(
		    fd, encoded.Buffer(), encoded.BufferLength());
	});
	if (status != B_OK)
		return status;
	// The picture is already in place, so the outcome of setting its type does not change the
	// result.
	BNode node(path);
	BNodeInfo info(&node);
	info.SetType("image/png");
	return B_OK;
}
