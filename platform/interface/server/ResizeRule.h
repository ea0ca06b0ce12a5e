// How a view's frame follows its parent's change of size. The model and
// the display server both use it, so that they reach the same frames.
#ifndef _RESIZE_RULE_H
#define _RESIZE_RULE_H

#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

// The frame of a view with `mode` (B_FOLLOW_...) after its parent grew by
// (dx, dy): an edge that follows the parent's right (or bottom) edge moves
// by the full amount, one that follows the centre by half of it.
BRect FollowParent(BRect frame, uint32 mode, float dx, float dy);

} // namespace BPrivate

#endif
