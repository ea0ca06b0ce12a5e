// The object built from a picture: a regular grid of coloured points.
//
// The main picture is scaled by the platform onto a grid of X by Y pixels,
// one point per grid cell, each coloured like its cell. The grid spans
// x = -1 ... 1 from left to right and y = 1 ... -1 from top to bottom, or
// the shorter of the two sides less when the picture's aspect ratio is
// kept. An optional height picture, scaled onto the same grid, pushes every
// point forward or back in depth by its brightness times the amplitude.
// The points may then be reordered, pure black ones dropped, and the grid
// turned into the XZ or YZ plane.
//
// The setting fields are written directly by the object's settings panel
// and are read again by the next Update(). The counts of the "other:"
// choices live only in the panel's number fields; an object without a
// panel counts 1 for them.
//
// The panel shows the counts even before there is a picture (after a
// failed first load): a missing picture measures 0 by 0, so "32" and
// "proportionnal" show 32 by 1 and "same as image" 0. Update() builds no
// points without a picture, whatever the counts say.
//
// Grids of more than s_maxImagePoints points are refused: Update() shows
// the loader's alert and gives an empty set, as it does when the memory
// for a smaller grid cannot be had. A picture one pixel wide or tall
// measures 0 in that direction, so "same as image" gives no points.
#ifndef _VT_IMAGE_OBJECT_H
#define _VT_IMAGE_OBJECT_H

#include "VTObjectTrans.h"

#include <SupportDefs.h>

class BBitmap;
// The object's settings panel, which writes the setting fields.
class VTIO_ConfigView;

// The largest grid that Update() builds, 2^26 points. Every picture that
// the platform decodes fits below it at "same as image"; only typed counts
// reach it, and a grid this large already takes about 2 GiB while built.
const uint64 s_maxImagePoints = uint64(1) << 26;

class VTImageObject : public VTObjectTranslator {
public:
	VTImageObject();
	// Deletes both pictures; the panel belongs to its window.
	~VTImageObject() override;

	// A new set of the grid's points, or an empty set without a main
	// picture. The argument is not used.
	VTPoints* Update(float value) override;
	// A new settings panel for the object, which the caller's window owns;
	// the object remembers it in configView until it goes.
	BView* CreateView() override;
	// True for every type whose supertype is "image", such as image/png;
	// the bare supertype and other types are refused.
	bool CanHandleType(const char* type) override;
	// Decodes the bytes, in any format the platform reads, into the new
	// main picture, and shows it in the panel's thumbnail and counts. On
	// failure it says so in an alert and keeps the old picture. The type
	// is not used; the bytes stay the caller's.
	void Load(
	    const char* type, const void* data, unsigned long length) override;

	// The number of points across and down. Without a main picture the
	// picture's measures count as 0.
	void CalcSize(unsigned* x, unsigned* y);

	BBitmap* image;
	BBitmap* heightImage;
	int32 xPointsMode;
	int32 yPointsMode;
	float heightAmplitude;
	bool proportional;
	bool ignoreBlack;
	int32 order;
	int32 plane;
	VTIO_ConfigView* configView;

private:
	// The text of the panel's X or Y number field, or null without a panel.
	const char* _FieldText(bool across) const;
};

// A count as the panel's number fields give it: the text read by strtol in
// base 10 (leading blanks and a sign allowed, digits up to the first other
// character). No number, or one below 1, gives 1; one beyond the range of
// an unsigned 32-bit count gives its largest value. Null gives 1.
uint32 ReadPointCount(const char* text);

#endif
