// Drives windows the way a user would, for tests.
//
// Every action goes through the display server, as real input does: the
// driver makes the peer widgets receive Qt events, and the models learn of
// them through their window's queue. Call the functions from a test's own
// thread, never from a window's thread or with a window locked, and wait
// with WaitIdle() before reading the models.
#ifndef _TEST_DRIVER_H
#define _TEST_DRIVER_H

#include <Cursor.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class BView;
class BWindow;

namespace BPrivate {
namespace TestDriver {

// Waits until the display server has nothing left to do and the window
// has handled every message that reached it, including those that its
// own handling caused. False when that does not happen within `timeout`
// (microseconds) or there is no display.
bool WaitIdle(BWindow* window, bigtime_t timeout = 5000000);
// The same for the display server alone, and every window that is shown.
bool WaitIdle(bigtime_t timeout = 5000000);

// Mouse input at a point in the view's coordinates: press, release, or
// both. `buttons` are B_PRIMARY_MOUSE_BUTTON and so on.
status_t MouseDown(BView* view, BPoint where,
    uint32 buttons = B_PRIMARY_MOUSE_BUTTON, uint32 modifiers = 0);
status_t MouseMove(BView* view, BPoint where,
    uint32 buttons = B_PRIMARY_MOUSE_BUTTON);
status_t MouseUp(BView* view, BPoint where, uint32 modifiers = 0);
status_t Click(BView* view, BPoint where, uint32 modifiers = 0);
// Clicks the middle of the view.
status_t Click(BView* view);
// A double click at the point: press, release, and the second press and
// release that the display reports as a double click.
status_t DoubleClick(BView* view, BPoint where);
// Turns the mouse wheel over the point by whole or part notches; positive
// notches turn it away from the user (up).
status_t Wheel(BView* view, BPoint where, float notches);

// Types text into the view that has the keyboard focus in the window, and
// presses a key with modifiers (B_COMMAND_KEY is Ctrl): `key` is a
// character such as 'L' or one of B_RETURN, B_ESCAPE, B_TAB.
status_t TypeText(BWindow* window, const char* text);
status_t PressKey(BWindow* window, uint32 key, uint32 modifiers = 0);

// The user resizes or moves the window on screen (the window manager's
// part): the window learns of it by message, as from a real user.
status_t UserResize(BWindow* window, float width, float height);
status_t UserMove(BWindow* window, BPoint where);
// The user drops files (absolute paths) on the window, at a point of its
// content.
status_t DropFiles(
    BWindow* window, BPoint where, const std::vector<std::string>& paths);
// The user presses the window's close button.
status_t UserClose(BWindow* window);

// The windows of this program that the display shows, oldest first, for
// a test that did not make them itself. A window may quit right after.
std::vector<BWindow*> ShownWindows();

// What the display shows: whether the peer widget is visible, its
// geometry in screen or parent coordinates (inclusive edges), and the
// window's picture as a PNG file.
bool PeerVisible(BView* view);
bool PeerVisible(BWindow* window);
BRect PeerFrame(BView* view);
BRect PeerFrame(BWindow* window);
status_t GrabWindow(BWindow* window, const char* pngPath);
// The colour of one pixel of the window's picture, in window coordinates.
status_t PixelAt(BWindow* window, BPoint where, rgb_color* color);
// The cursor the program shows over its windows: B_CURSOR_ID_SYSTEM_DEFAULT
// while it shows none of its own (or there is no display).
BCursorID ShownCursor();

} // namespace TestDriver
} // namespace BPrivate

#endif
