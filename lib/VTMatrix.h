// An affine transform of 3D space: a 3 x 3 linear part L and a
// translation t, twelve floats in all.
//
// Points are row vectors, so a point p maps to p x L + t, and the product
// A x B applies A first and B second. Elements m0 ... m8 are the rows of L
// (the images of the x, y and z axes) and m9 ... m11 the translation.
#ifndef _VT_MATRIX_H
#define _VT_MATRIX_H

#include <SupportDefs.h>

class _EXPORT VTMatrix {
public:
	VTMatrix();
	VTMatrix(float m0, float m1, float m2, float m3, float m4, float m5,
	    float m6, float m7, float m8, float m9, float m10, float m11);
	VTMatrix(const VTMatrix& other) = default;

	VTMatrix& operator=(const VTMatrix& other);

	// The twelve elements m0 ... m11, row by row, translation last.
	const float* Elements() const { return fElements; }

	static VTMatrix RotateX(float angle);
	static VTMatrix RotateY(float angle);
	static VTMatrix RotateZ(float angle);
	static VTMatrix Translate(float x, float y, float z);
	static VTMatrix Scale(float x, float y, float z);
	static VTMatrix Scale(float factor);

	VTMatrix& operator*=(const VTMatrix& other);
	VTMatrix operator*(const VTMatrix& other) const;

private:
	float fElements[12];
};

#endif
