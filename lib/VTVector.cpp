#include "VTVector.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// What operator[] hands out for an empty vector. It is shared by every
// vector of the process, so a caller that writes through it changes what
// all empty vectors read.
float sScratch = 0.0f;

// rand() gives 0 ... 2^31 - 1; this single-precision factor turns it into a
// fraction of one.
const float s_randomScale = 1.0f / 2147483648.0f;

float* CopyOf(unsigned int count, const float* values)
{
	if (count == 0)
		return nullptr;
	float* copy = new float[count];
	std::memcpy(copy, values, count * sizeof(float));
	return copy;
}

template <typename Operation>
VTVector Combine(
    const VTVector& left, const VTVector& right, Operation operation)
{
	VTVector result(left);
	if (left.CountValues() != right.CountValues())
		return result;
	for (unsigned int i = 0; i < left.CountValues(); i++)
		result[i] = operation(left[i], right[i]);
	return result;
}

template <typename Operation>
void CombineInPlace(VTVector& left, const VTVector& right, Operation operation)
{
	if (left.CountValues() != right.CountValues())
		return;
	for (unsigned int i = 0; i < left.CountValues(); i++)
		left[i] = operation(left[i], right[i]);
}

template <typename Operation>
void ApplyInPlace(VTVector& vector, Operation operation)
{
	for (unsigned int i = 0; i < vector.CountValues(); i++)
		vector[i] = operation(vector[i]);
}

// The index that a gathered value selects in a source of `count` elements:
// truncated toward zero, then wrapped so that negative values count from
// the end. fmod is exact for whole numbers, so values far outside the
// integer range still wrap correctly; a value that is not a number, or an
// infinity, has no position and selects the first element.
unsigned int WrappedIndex(float value, unsigned int count)
{
	double whole = std::trunc(static_cast<double>(value));
	if (!std::isfinite(whole))
		return 0;
	double wrapped = std::fmod(whole, static_cast<double>(count));
	if (wrapped < 0)
		wrapped += count;
	return static_cast<unsigned int>(wrapped);
}

// Element i of a gradient of n elements whose weights are i / denominator.
// Each element is computed from its own index in double precision and
// rounded once.
VTVector Gradient(
    float from, float to, unsigned int count, unsigned int denominator)
{
	VTVector result = VTVector::Constant(from, count);
	// With one element GradientInc would compute 0 / 0; that element is
	// taken as `from`, the start of the gradient, which Constant has stored.
	if (denominator == 0)
		return result;
	for (unsigned int i = 0; i < count; i++) {
		double weight = static_cast<double>(i) / denominator;
		result[i]
		    = static_cast<float>(static_cast<double>(from) * (1.0 - weight)
		                         + static_cast<double>(to) * weight);
	}
	return result;
}

} // namespace

VTVector::VTVector() : fCount(0), fValues(nullptr) {}

VTVector::VTVector(unsigned int count, const float* values)
    : fCount(0), fValues(nullptr)
{
	SetTo(count, values);
}

VTVector::VTVector(const VTVector& other) : fCount(0), fValues(nullptr)
{
	SetTo(other);
}

VTVector::~VTVector()
{
	delete[] fValues;
}

VTVector& VTVector::SetTo(unsigned int count, const float* values)
{
	// The copy is made before the old array goes, so that a source inside
	// this vector (SetTo(*this), or a pointer into the own array) is still
	// readable while it is copied.
	float* copy
	    = (count == 0 || values == nullptr) ? nullptr : CopyOf(count, values);
	_Adopt(copy == nullptr ? 0 : count, copy);
	return *this;
}

VTVector& VTVector::SetTo(const VTVector& other)
{
	return SetTo(other.fCount, other.fValues);
}

float& VTVector::operator[](unsigned int index) const
{
	if (fCount == 0)
		return sScratch;
	if (index >= fCount)
		index = fCount - 1;
	return fValues[index];
}

VTVector& VTVector::AddValue(float value)
{
	return AddValues(VTVector(1, &value));
}

VTVector& VTVector::AddValues(const VTVector& other)
{
	if (other.fCount == 0)
		return *this;
	// Both parts are copied into the new array before the old one is freed,
	// which lets a vector append itself.
	uint32 count = fCount + other.fCount;
	float* values = new float[count];
	if (fCount > 0)
		std::memcpy(values, fValues, fCount * sizeof(float));
	std::memcpy(values + fCount, other.fValues, other.fCount * sizeof(float));
	_Adopt(count, values);
	return *this;
}

void VTVector::Repeat(unsigned int each, unsigned int times)
{
	uint64 count = static_cast<uint64>(each) * fCount * times;
	// A count that does not fit the vector's 32-bit count cannot be stored;
	// such a request leaves the vector as it was.
	if (count > UINT32_MAX)
		return;
	if (count == 0) {
		_Adopt(0, nullptr);
		return;
	}

	float* values = new float[count];
	float* next = values;
	for (unsigned int pass = 0; pass < times; pass++) {
		for (uint32 i = 0; i < fCount; i++) {
			for (unsigned int copy = 0; copy < each; copy++)
				*next++ = fValues[i];
		}
	}
	_Adopt(static_cast<uint32>(count), values);
}

VTVector VTVector::operator&(const VTVector& other) const
{
	VTVector result(*this);
	result.AddValues(other);
	return result;
}

VTVector VTVector::operator&(float value) const
{
	VTVector result(*this);
	result.AddValue(value);
	return result;
}

VTVector VTVector::operator+(const VTVector& other) const
{
	return Combine(*this, other, [](float a, float b) { return a + b; });
}

VTVector VTVector::operator-(const VTVector& other) const
{
	return Combine(*this, other, [](float a, float b) { return a - b; });
}

VTVector VTVector::operator*(const VTVector& other) const
{
	return Combine(*this, other, [](float a, float b) { return a * b; });
}

VTVector VTVector::operator/(const VTVector& other) const
{
	return Combine(*this, other, [](float a, float b) { return a / b; });
}

VTVector VTVector::operator+(float value) const
{
	VTVector result(*this);
	result += value;
	return result;
}

VTVector VTVector::operator-(float value) const
{
	VTVector result(*this);
	result -= value;
	return result;
}

VTVector VTVector::operator*(float value) const
{
	VTVector result(*this);
	result *= value;
	return result;
}

VTVector VTVector::operator/(float value) const
{
	VTVector result(*this);
	result /= value;
	return result;
}

VTVector& VTVector::operator+=(const VTVector& other)
{
	CombineInPlace(*this, other, [](float a, float b) { return a + b; });
	return *this;
}

VTVector& VTVector::operator-=(const VTVector& other)
{
	CombineInPlace(*this, other, [](float a, float b) { return a - b; });
	return *this;
}

VTVector& VTVector::operator*=(const VTVector& other)
{
	CombineInPlace(*this, other, [](float a, float b) { return a * b; });
	return *this;
}

VTVector& VTVector::operator/=(const VTVector& other)
{
	CombineInPlace(*this, other, [](float a, float b) { return a / b; });
	return *this;
}

VTVector& VTVector::operator+=(float value)
{
	ApplyInPlace(*this, [value](float a) { return a + value; });
	return *this;
}

VTVector& VTVector::operator-=(float value)
{
	ApplyInPlace(*this, [value](float a) { return a - value; });
	return *this;
}

VTVector& VTVector::operator*=(float value)
{
	ApplyInPlace(*this, [value](float a) { return a * value; });
	return *this;
}

VTVector& VTVector::operator/=(float value)
{
	ApplyInPlace(*this, [value](float a) { return a / value; });
	return *this;
}

VTVector VTVector::operator^(const VTVector& source) const
{
	// An empty source has nothing to select from. The result still has one
	// element per index, and each is 0 rather than the shared scratch value,
	// so that the outcome never depends on what other code wrote there.
	VTVector result = Constant(0.0f, fCount);
	if (source.fCount == 0)
		return result;
	for (uint32 i = 0; i < fCount; i++)
		result.fValues[i]
		    = source.fValues[WrappedIndex(fValues[i], source.fCount)];
	return result;
}

void VTVector::sin()
{
	ApplyInPlace(*this, [](float a) { return sinf(a); });
}

void VTVector::cos()
{
	ApplyInPlace(*this, [](float a) { return cosf(a); });
}

void VTVector::tan()
{
	ApplyInPlace(*this, [](float a) { return tanf(a); });
}

VTVector VTVector::Constant(float value, unsigned int count)
{
	VTVector result;
	if (count == 0)
		return result;
	float* values = new float[count];
	for (unsigned int i = 0; i < count; i++)
		values[i] = value;
	result._Adopt(count, values);
	return result;
}

VTVector VTVector::GradientInc(float from, float to, unsigned int count)
{
	return Gradient(from, to, count, count == 0 ? 0 : count - 1);
}

VTVector VTVector::GradientExc(float from, float to, unsigned int count)
{
	return Gradient(from, to, count, count);
}

VTVector VTVector::Random(float low, float high, unsigned int count)
{
	VTVector result = Constant(low, count);
	for (unsigned int i = 0; i < count; i++) {
		float fraction = static_cast<float>(rand()) * s_randomScale;
		result.fValues[i] = low + (high - low) * fraction;
	}
	return result;
}

void VTVector::_Adopt(unsigned int count, float* values)
{
	delete[] fValues;
	fCount = count;
	fValues = values;
}

VTVector sin(const VTVector& vector)
{
	VTVector result(vector);
	result.sin();
	return result;
}

VTVector cos(const VTVector& vector)
{
	VTVector result(vector);
	result.cos();
	return result;
}

VTVector tan(const VTVector& vector)
{
	VTVector result(vector);
	result.tan();
	return result;
}
