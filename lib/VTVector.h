// A one-dimensional value array of 32-bit floats.
//
// A vector owns a right-sized heap array and copies deeply; an empty vector
// holds no array at all. Arithmetic works element by element and treats a
// size mismatch as "nothing to do": the binary operators return a copy of
// the left operand and the compound ones leave it alone. Generators are
// static members that return new vectors. Assignment is spelled SetTo, as
// for every value class of the library.
#ifndef _VT_VECTOR_H
#define _VT_VECTOR_H

#include <SupportDefs.h>

class _EXPORT VTVector {
public:
	VTVector();
	VTVector(unsigned int count, const float* values);
	VTVector(const VTVector& other);
	~VTVector();

	VTVector& SetTo(unsigned int count, const float* values);
	VTVector& SetTo(const VTVector& other);

	unsigned int CountValues() const { return fCount; }

	// Indexes past the end give the last element; an empty vector gives the
	// library's one scratch float, which every empty vector shares.
	float& operator[](unsigned int index) const;

	VTVector& AddValue(float value);
	VTVector& AddValues(const VTVector& other);
	void Repeat(unsigned int each, unsigned int times);

	VTVector operator&(const VTVector& other) const;
	VTVector operator&(float value) const;

	VTVector operator+(const VTVector& other) const;
	VTVector operator-(const VTVector& other) const;
	VTVector operator*(const VTVector& other) const;
	VTVector operator/(const VTVector& other) const;
	VTVector operator+(float value) const;
	VTVector operator-(float value) const;
	VTVector operator*(float value) const;
	VTVector operator/(float value) const;

	VTVector& operator+=(const VTVector& other);
	VTVector& operator-=(const VTVector& other);
	VTVector& operator*=(const VTVector& other);
	VTVector& operator/=(const VTVector& other);
	VTVector& operator+=(float value);
	VTVector& operator-=(float value);
	VTVector& operator*=(float value);
	VTVector& operator/=(float value);

	// Gather: this vector holds indexes into source, truncated toward zero
	// and wrapped modulo the source's count.
	VTVector operator^(const VTVector& source) const;

	void sin();
	void cos();
	void tan();

	static VTVector Constant(float value, unsigned int count);
	static VTVector GradientInc(float from, float to, unsigned int count);
	static VTVector GradientExc(float from, float to, unsigned int count);
	static VTVector Random(float low, float high, unsigned int count);

private:
	VTVector& operator=(const VTVector&) = delete;

	// Takes over an array of exactly count floats (null when count is 0).
	void _Adopt(unsigned int count, float* values);

	uint32 fCount;
	float* fValues;
};

_EXPORT VTVector sin(const VTVector& vector);
_EXPORT VTVector cos(const VTVector& vector);
_EXPORT VTVector tan(const VTVector& vector);

#endif
