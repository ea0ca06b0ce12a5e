#include "ResizeRule.h"

#include <View.h>

namespace BPrivate {

namespace {

// The shift of an edge whose rule is `rule` for a parent change `delta`.
float Shift(uint32 rule, uint32 farSide, float delta)
{
	if (rule == farSide)
		return delta;
	if (rule == _VIEW_CENTER_)
		return delta / 2.0f;
	return 0.0f;
}

} // namespace

BRect FollowParent(BRect frame, uint32 mode, float dx, float dy)
{
	uint32 left = (mode >> 12) & 0xf;
	uint32 top = (mode >> 8) & 0xf;
	uint32 right = (mode >> 4) & 0xf;
	uint32 bottom = mode & 0xf;
	frame.left += Shift(left, _VIEW_RIGHT_, dx);
	frame.right += Shift(right, _VIEW_RIGHT_, dx);
	frame.top += Shift(top, _VIEW_BOTTOM_, dy);
	frame.bottom += Shift(bottom, _VIEW_BOTTOM_, dy);
	return frame;
}

} // namespace BPrivate
