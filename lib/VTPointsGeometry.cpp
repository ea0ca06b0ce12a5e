// Transforming and projecting point sets. The drawing thread runs both over
// the whole shown set once per frame, so they are tight loops over the flat
// coordinate array, compiled twice (plain x86-64 and AVX2) and chosen at
// load time. Both clones compute with the same separately rounded
// operations in the same order, so they give identical results.
#include "VTPoints.h"

#include "VTDispatch.h"
#include "VTMatrix.h"

namespace {

// Each coordinate starts from the translation and adds the products of the
// old x, y and z in that order.
// `to` may be `from`: each point is read whole before it is written.
VT_CLONES void TransformCoords(
    const float* from, float* to, size_t count, const float* m)
{
	const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4];
	const float m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8], m9 = m[9];
	const float m10 = m[10], m11 = m[11];
	for (size_t i = 0; i < count; i++) {
		const float* p = from + 3 * i;
		const float x = p[0], y = p[1], z = p[2];
		float* q = to + 3 * i;
		q[0] = m9 + x * m0 + y * m3 + z * m6;
		q[1] = m10 + x * m1 + y * m4 + z * m7;
		q[2] = m11 + x * m2 + y * m5 + z * m8;
	}
}

VT_CLONES void ProjectCoords(
    const float* coords, size_t count, float distance, BPoint* positions)
{
	for (size_t i = 0; i < count; i++) {
		const float* p = coords + 3 * i;
		const float f = distance / (distance + p[2]);
		positions[i].x = p[0] * f;
		positions[i].y = p[1] * f;
	}
}

} // namespace

VTPoints VTPoints::operator*(const VTMatrix& matrix) const
{
	VTPoints result(*this);
	result.Transform(matrix);
	return result;
}

VTPoints& VTPoints::Transform(const VTMatrix& matrix)
{
	TransformCoords(fCoords, fCoords, fCount, matrix.Elements());
	return *this;
}

bool VTPoints::TransformPart(const VTPoints& source, const VTMatrix& matrix,
    unsigned int first, unsigned int count)
{
	if (source.fCount != fCount || first > fCount || count > fCount - first)
		return false;
	if (count > 0) {
		TransformCoords(source.fCoords + 3 * size_t(first),
		    fCoords + 3 * size_t(first), count, matrix.Elements());
	}
	return true;
}

BPoint* VTPoints::Project(float distance, BPoint* positions) const
{
	if (fCount == 0 || positions == nullptr)
		return nullptr;
	ProjectCoords(fCoords, fCount, distance, positions);
	return positions;
}

BPoint* VTPoints::ProjectPart(float distance, BPoint* positions,
    unsigned int first, unsigned int count) const
{
	if (positions == nullptr || first > fCount || count > fCount - first)
		return nullptr;
	ProjectCoords(
	    fCoords + 3 * size_t(first), count, distance, positions + first);
	return positions;
}
