// The rules that turn numbers into colour bytes, for the library and the
// toolkit alike. There are three on purpose, each kept byte for byte by
// what reads or wrote colours so: the point set and the morph wrap the
// single-precision product (add-ons and stored morphs rely on it), the
// text point file wraps the exact product (as its first reader did, in
// extended precision), and the files of other tools are rounded and
// clamped, as those tools write and read them. Not installed for add-ons.
#ifndef _VT_COLOR_CONVERSION_H
#define _VT_COLOR_CONVERSION_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <cmath>

namespace VTPrivate {

// Colours computed from numbers get an opaque alpha: nothing in the system
// reads it, and opaque is what any reader of a plain colour would expect.
const uint8 s_computedAlpha = 255;

// The low 8 bits of v truncated toward zero to a 64-bit integer. Values of
// magnitude 2^63 or more are whole multiples of 256, so their low bits are
// 0; a value that is not a number has no integer part and gives 0 as well.
inline uint8 LowByteOf(double v)
{
	if (!(std::fabs(v) < 9223372036854775808.0))
		return 0;
	return static_cast<uint8>(static_cast<uint64>(static_cast<int64>(v)));
}

// A colour component in 0 ... 1 to its byte: times the single-precision
// 255, truncated, low 8 bits. Nothing is clamped: 1.5 gives 126.
inline uint8 WrappedUnitByte(float value)
{
	return LowByteOf(static_cast<double>(value * 255.0f));
}

// The same with the product taken exactly: a float times 255 has at most
// 32 significant bits, which a double holds. The two agree in 0 ... 1;
// above it they part: 1.00784314f gives 0 here, 1 above.
inline uint8 WrappedUnitByteExact(float value)
{
	return LowByteOf(static_cast<double>(value) * 255.0);
}

// A colour component to its byte, rounded to nearest and clamped to
// 0 ... 255; `unit` when it counts in 0 ... 1, not in 0 ... 255. What is
// not a number gives 0.
inline uint8 ClampedByte(double value, bool unit)
{
	if (unit)
		value *= 255.0;
	if (!(value > 0))
		return 0;
	return value >= 255 ? 255 : static_cast<uint8>(value + 0.5);
}

} // namespace VTPrivate

#endif
