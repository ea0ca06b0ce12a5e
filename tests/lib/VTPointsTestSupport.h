// Small helpers shared by the point set tests: building a set from a list
// of points and reading a set back as one.
#ifndef _VT_POINTS_TEST_SUPPORT_H
#define _VT_POINTS_TEST_SUPPORT_H

#include <VTPoints.h>
#include <VTVector.h>

#include <initializer_list>
#include <ostream>
#include <vector>

// One point with its colour as a plain value, so that expected sets can be written as brace lists
// and compared as vectors.
struct TestPoint {
	float x, y, z;
	rgb_color color;

	// Coordinates are compared exactly, without a tolerance, and alpha takes part in the colour
	// comparison.
	bool operator==(const TestPoint& other) const
	{
		return x == other.x && y == other.y && z == other.z
		       && color == other.color;
	}
};

// GoogleTest uses this to print points when a comparison fails. The casts matter because a uint8
// would be streamed as a character.
inline std::ostream& operator<<(std::ostream& stream, const TestPoint& p)
{
	return stream << "(" << p.x << ", " << p.y << ", " << p.z << " | "
	              << int(p.color.red) << ", " << int(p.color.green) << ", "
	              << int(p.color.blue) << ", " << int(p.color.alpha) << ")";
}

inline VTPoints MakePoints(std::initializer_list<TestPoint> points)
{
	std::vector<float> coords;
	std::vector<rgb_color> colors;
	for (const TestPoint& p : points) {
		coords.insert(coords.end(), {p.x, p.y, p.z});
		colors.push_back(p.color);
	}
	return VTPoints(
	    static_cast<unsigned int>(colors.size()), coords.data(), colors.data());
}

inline std::vector<TestPoint> PointsOf(const VTPoints& set)
{
	std::vector<TestPoint> points;
	// Coordinates lie three to a point, so point i starts at 3 * i. An empty set skips the loop,
	// and its null arrays are not read.
	for (unsigned int i = 0; i < set.CountPoints(); i++) {
		const float* p = set.Coords() + 3 * i;
		points.push_back({p[0], p[1], p[2], set.Colors()[i]});
	}
	return points;
}

inline VTVector MakeVector(std::initializer_list<float> values)
{
	std::vector<float> list(values);
	return VTVector(static_cast<unsigned int>(list.size()), list.data());
}

#endif
