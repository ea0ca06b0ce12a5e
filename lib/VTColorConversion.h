// The library's one rule for turning numbers into colour bytes, shared by
// the point set and the morph. Internal to the library.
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
inline uint8 ColorByte(float value)
{
	return LowByteOf(static_cast<double>(value * 255.0f));
}

} // namespace VTPrivate

#endif
