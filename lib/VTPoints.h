// A set of coloured points in 3D space.
//
// A set holds a count, one flat array of 3 x count floats (x, y, z of each
// point in turn) and one array of count colours. Both arrays are owned and
// copied deeply; an empty set holds neither. Operations that build from
// vectors or replace part of a set treat mismatched counts as "nothing to
// do". Colours computed from numbers are made by the colour conversion:
// the value times 255, truncated toward zero, low 8 bits kept.
//
// The set archives itself into a message with the fields named by
// mn_npoints, mn_coords and mn_colors (and "class"), and is rebuilt from
// one by VTPoints(BMessage*) or Instantiate().
//
// Transform and Project are called once per drawn frame on the whole set
// (or on its parts at once): they work in place or into the caller's array
// and allocate nothing.
#ifndef _VT_POINTS_H
#define _VT_POINTS_H

#include <Archivable.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <SupportDefs.h>

class BMessage;
class VTMatrix;
class VTVector;

// The names of the archive's data fields, shared by writer and reader.
extern _EXPORT const char* const mn_npoints;
extern _EXPORT const char* const mn_coords;
extern _EXPORT const char* const mn_colors;

class _EXPORT VTPoints : public BArchivable {
public:
	VTPoints();
	VTPoints(unsigned int count, const float* coords, const rgb_color* colors);
	VTPoints(const VTVector& x, const VTVector& y, const VTVector& z,
	    const VTVector& red, const VTVector& green, const VTVector& blue);
	VTPoints(const VTPoints& other);
	// Takes the other set's points; the other set is left empty.
	VTPoints(VTPoints&& other) noexcept;
	VTPoints(BMessage* archive);
	virtual ~VTPoints();

	unsigned int CountPoints() const { return fCount; }
	const float* Coords() const { return fCoords; }
	const rgb_color* Colors() const { return fColors; }

	VTPoints& SetTo(
	    unsigned int count, const float* coords, const rgb_color* colors);
	VTPoints& SetTo(const VTPoints& other);
	VTPoints& SetTo(const VTVector& x, const VTVector& y, const VTVector& z,
	    const VTVector& red, const VTVector& green, const VTVector& blue);

	VTPoints& Add(const VTVector& x, const VTVector& y, const VTVector& z,
	    const VTVector& red, const VTVector& green, const VTVector& blue);
	VTPoints& Add(const VTPoints& other);
	VTPoints operator&(const VTPoints& other) const;

	VTPoints operator*(const VTMatrix& matrix) const;
	VTPoints& Transform(const VTMatrix& matrix);
	// Perspective from an eye at z = -distance onto the plane z = 0. The
	// array needs room for CountPoints() points; an empty set writes nothing
	// and returns null.
	BPoint* Project(float distance, BPoint* positions) const;
	// Parts of the two above, for a frame split over several threads:
	// points first .. first + count - 1 of `source`, which holds as many
	// points as this set, turned into the same points of this set; and
	// the same points projected into the same entries of `positions`. The
	// bits are those of copying the set and calling Transform() and
	// Project() on the whole. A part beyond the end, or sets of different
	// sizes, change nothing (false, null).
	bool TransformPart(const VTPoints& source, const VTMatrix& matrix,
	    unsigned int first, unsigned int count);
	BPoint* ProjectPart(float distance, BPoint* positions, unsigned int first,
	    unsigned int count) const;

	bool SetCoordinates(
	    const VTVector& x, const VTVector& y, const VTVector& z);
	bool SetCoordinates(const VTPoints& other);

	bool SetColor(const rgb_color& color);
	bool SetColor(float red, float green, float blue);
	bool SetColor(
	    const VTVector& red, const VTVector& green, const VTVector& blue);
	bool SetColor(const VTPoints& other);
	bool SetColor(const rgb_color& first, const rgb_color& last);
	bool SetColor(float firstRed, float firstGreen, float firstBlue,
	    float lastRed, float lastGreen, float lastBlue);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* archive);

	// Blends a (t = 0) into b (t = 1); sets of different sizes are paired by
	// walking the smaller one back and forth along the larger one.
	static VTPoints Morphing(VTPoints& a, VTPoints& b, float t);
	// Makes this set what Morphing(a, b, t) returns, blended into its own
	// arrays when it already holds as many points as the morph: a morph
	// built again and again needs no fresh memory.
	VTPoints& SetToMorph(const VTPoints& a, const VTPoints& b, float t);
	static VTPoints Segment(float x1, float y1, float z1, float x2, float y2,
	    float z2, unsigned int count);
	static VTPoints Circle(unsigned int count);

private:
	VTPoints& operator=(const VTPoints&) = delete;

	// Takes over two arrays of exactly count points (null when count is 0)
	// and frees the old ones.
	void _Adopt(uint32 count, float* coords, rgb_color* colors);
	// Replaces the contents with the blend of two non-empty sets, neither
	// of them this one, in the set's own arrays when they have the size.
	void _Blend(const VTPoints& a, const VTPoints& b, float t);

	uint32 fCount;
	float* fCoords;
	rgb_color* fColors;
};

#endif
