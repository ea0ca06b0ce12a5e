// Shared constants of the interface kit: system colours, mouse buttons,
// modifier keys, key codes and the messages that carry user input.
#ifndef _INTERFACE_DEFS_H
#define _INTERFACE_DEFS_H

#include <AppDefs.h>
#include <GraphicsDefs.h>
#include <SupportDefs.h>

// User input and window changes arrive at a window as messages (codes in
// AppDefs.h); the window hands them to the view (or handles them itself)
// on its thread:
//   B_MOUSE_DOWN    "when" int64, "where" BPoint (view coordinates),
//                   "buttons" int32, "modifiers" int32, "clicks" int32
//   B_MOUSE_UP      "when", "where", "buttons" (those still held), "modifiers"
//   B_MOUSE_MOVED   "when", "where", "buttons", "modifiers", "be:transit"
//   B_MOUSE_WHEEL_CHANGED "when", "where", "be:wheel_delta_x" and
//                   "be:wheel_delta_y" float (notches; negative: up or
//                   left), or, for a touchpad's pinch, "be:pinch" float
//                   (the relative change of the spread, positive apart)
//   B_KEY_DOWN/UP   "when", "modifiers", "key" int32 (key code),
//                   "raw_char" int32, "bytes" string (UTF-8)
//   B_SIMPLE_DATA   files dropped on the window: "when", "_drop_point_"
//                   BPoint (window coordinates), "refs" entry_ref, one
//                   per local file, in the order they were dragged
//   B_WINDOW_MOVED  "when", "where" BPoint (the frame's new top-left)
//   B_WINDOW_RESIZED "when", "width" float, "height" float (the frame's
//                   Width() and Height())
//   B_WINDOW_ACTIVATED "when", "active" bool

// Mouse buttons.
enum {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// Where the pointer is, for B_MOUSE_MOVED's "be:transit".
enum {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW,
	B_EXITED_VIEW,
	B_OUTSIDE_VIEW,
};

// SetMouseEventMask: B_POINTER_EVENTS keeps every mouse event coming to the
// view while a button is held, wherever the pointer goes.
enum {
	B_POINTER_EVENTS = 0x00000001,
	B_KEYBOARD_EVENTS = 0x00000002,
};

enum {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004,
};

// Modifier keys. The command key is Ctrl on this platform: menu shortcuts
// are typed with Ctrl, and B_COMMAND_KEY is set whenever Ctrl is held.
enum {
	B_SHIFT_KEY = 0x00000001,
	B_COMMAND_KEY = 0x00000002,
	B_CONTROL_KEY = 0x00000004,
	B_CAPS_LOCK = 0x00000008,
	B_SCROLL_LOCK = 0x00000010,
	B_NUM_LOCK = 0x00000020,
	B_OPTION_KEY = 0x00000040,
	B_MENU_KEY = 0x00000080,
};

// Characters of special keys, as they appear in "raw_char" and "bytes".
enum {
	B_BACKSPACE = 0x08,
	B_RETURN = 0x0a,
	B_ENTER = 0x0a,
	B_SPACE = 0x20,
	B_TAB = 0x09,
	B_ESCAPE = 0x1b,
	B_LEFT_ARROW = 0x1c,
	B_RIGHT_ARROW = 0x1d,
	B_UP_ARROW = 0x1e,
	B_DOWN_ARROW = 0x1f,
	B_INSERT = 0x05,
	B_DELETE = 0x7f,
	B_HOME = 0x01,
	B_END = 0x04,
	B_PAGE_UP = 0x0b,
	B_PAGE_DOWN = 0x0c,
	B_FUNCTION_KEY = 0x10,
};

// Named colours of the user interface.
enum color_which {
	B_PANEL_BACKGROUND_COLOR = 1,
	B_MENU_BACKGROUND_COLOR = 2,
	B_WINDOW_TAB_COLOR = 3,
	B_KEYBOARD_NAVIGATION_COLOR = 4,
	B_DESKTOP_COLOR = 5,
	B_MENU_SELECTION_BACKGROUND_COLOR = 6,
	B_MENU_ITEM_TEXT_COLOR = 7,
	B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
	B_PANEL_TEXT_COLOR = 10,
	B_DOCUMENT_BACKGROUND_COLOR = 11,
	B_DOCUMENT_TEXT_COLOR = 12,
	B_CONTROL_BACKGROUND_COLOR = 13,
	B_CONTROL_TEXT_COLOR = 14,
	B_CONTROL_BORDER_COLOR = 15,
	B_CONTROL_HIGHLIGHT_COLOR = 16,
	B_NAVIGATION_BASE_COLOR = 4,
	B_SHINE_COLOR = 18,
	B_SHADOW_COLOR = 19,
	B_SUCCESS_COLOR = 100,
	B_FAILURE_COLOR = 101,
};

// The colour the system uses for `which`: the classic grey panels, black
// text, white documents. Unknown names give black.
rgb_color ui_color(color_which which);

// Tints, for shades of a system colour.
#define B_LIGHTEN_MAX_TINT 0.0f
#define B_LIGHTEN_2_TINT 0.385f
#define B_LIGHTEN_1_TINT 0.590f
#define B_NO_TINT 1.0f
#define B_DARKEN_1_TINT 1.147f
#define B_DARKEN_2_TINT 1.295f
#define B_DARKEN_3_TINT 1.407f
#define B_DARKEN_4_TINT 1.555f
#define B_DARKEN_MAX_TINT 2.0f
rgb_color tint_color(rgb_color color, float tint);

// How a view, a string or a label lines up.
enum alignment {
	B_ALIGN_LEFT,
	B_ALIGN_RIGHT,
	B_ALIGN_CENTER,
};

enum orientation {
	B_HORIZONTAL,
	B_VERTICAL,
};

enum border_style {
	B_PLAIN_BORDER,
	B_FANCY_BORDER,
	B_NO_BORDER,
};

// Returns the modifier keys held now (B_SHIFT_KEY and so on).
uint32 modifiers();

#endif
