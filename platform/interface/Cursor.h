// A mouse cursor of the system's own set, as the application shows it
// over all of its windows.
#ifndef _CURSOR_H
#define _CURSOR_H

#include <SupportDefs.h>

enum BCursorID {
	B_CURSOR_ID_SYSTEM_DEFAULT = 1,
	B_CURSOR_ID_PROGRESS,    // working, but the program still answers
	B_CURSOR_ID_NOT_ALLOWED,
	B_CURSOR_ID_CROSS_HAIR,
	B_CURSOR_ID_GRAB,
	B_CURSOR_ID_GRABBING,
};

class BCursor {
public:
	BCursor(BCursorID id);
	BCursor(const BCursor& other) = default;
	BCursor& operator=(const BCursor& other) = default;

	BCursorID ID() const { return fID; }

private:
	BCursorID fID;
};

// The cursor of the system's default shape.
extern const BCursor* B_CURSOR_SYSTEM_DEFAULT;

#endif
