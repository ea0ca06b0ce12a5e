// Pictures of the 3D view outside the window: a set drawn at a given view
// into a bitmap of its own, exactly as the 3D window draws it, and bitmaps
// saved as PNG files. The exported morph and "Save Picture…" use them.
#ifndef _VT_PICTURE_H
#define _VT_PICTURE_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <VTMatrix.h>

class BBitmap;
class VTPoints;

// How the 3D window looks at its set: the matrix that turns, scales and
// zooms the set's own coordinates, and the frame of the picture (inclusive,
// from 0, 0), which gives the centre the positions are drawn about.
struct ViewPicture {
	VTMatrix matrix;
	BRect frame;
};

// The eye's distance the 3D window projects with.
extern const float g_ViewEyeDistance;

// How the 3D window lays out a picture of the frame: one clipping
// rectangle over it, the centre the positions are drawn about, and the
// radius depth is counted in (0.45 x the smaller side).
struct PictureLayout {
	clipping_rect clip;
	int32 centerX;
	int32 centerY;
	int32 radius;
};
PictureLayout LayoutOf(BRect frame);

// A new B_RGB32 bitmap of the frame's size with the set drawn at the
// view, the pixels those the 3D window shows for the same set and view;
// null when there is no memory for it. The set is only read.
BBitmap* RenderViewPicture(const VTPoints& points, const ViewPicture& view);

// Writes the bitmap as a PNG file at the path, typed "image/png". A file
// that is there is replaced whole, or left as it was when writing fails.
// B_OK, B_BAD_VALUE for a null argument or an empty bitmap, or the error
// of encoding or writing.
status_t WritePNGFile(const char* path, const BBitmap* bitmap);

#endif
