// Shows windows with and without a close box on an X display, and checks
// what their Motif hints tell the window manager: a window that cannot be
// closed must name its functions, without the close function and without
// "all"; one that can be closed must allow closing. For
// scripts/on-virtual-display; exit 0 when every window is right.
#include <TestDriver.h>
#include <Window.h>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Creates the windows through the kit, then opens a second, separate X connection and reads them
// back as another client would: title to window, window to raw property, property to hint fields.
// The title is the only link between a window and its expected result, so each title must be
// unique on the display. A wrong window is counted and the loop goes on, so one run reports them
// all.
const uint32_t kHasFunctions = 1u << 0;
// Tested in the second hint field, unlike the flag above, which belongs to the first; that is why
// both can be bit 0.
const uint32_t kFunctionAll = 1u << 0;
const uint32_t kFunctionClose = 1u << 5;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
	// The zero "only if exists" argument makes the server create an unknown name, so a hint nobody
	// has set shows up later as an empty property, not here.
	xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection,
	    xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name),
	    nullptr);
	xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
	std::free(reply);
	return atom;
}

std::string Property(
    xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom)
{
	// The length counts 32-bit units, so at most 256 bytes come back, and a longer title would
	// never match. A failed request gives an empty string. xcb leaves the reply for the caller to
	// free.
	xcb_get_property_reply_t* reply = xcb_get_property_reply(connection,
	    xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY,
	        0, 64),
	    nullptr);
	std::string value;
	if (reply != nullptr) {
		value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
		    size_t(xcb_get_property_value_length(reply)));
		std::free(reply);
	}
	return value;
}

// The top-level X window titled `title`, or 0.
xcb_window_t FindWindow(xcb_connection_t* connection, const char* title)
{
	xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
	xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
	    connection, xcb_query_tree(connection, root), nullptr);
	if (tree == nullptr)
		return 0;
	xcb_window_t found = 0;
	xcb_window_t* children = xcb_query_tree_children(tree);
	// Looks only at direct children of the root, so a window that a window manager has put inside
	// a frame is not found. With equal titles the last one wins.
	for (int i = 0; i < xcb_query_tree_children_length(tree); i++) {
		if (Property(connection, children[i], XCB_ATOM_WM_NAME) == title)
			found = children[i];
	}
	std::free(tree);
	return found;
}

struct Case {
	const char* title;
	window_type type;
	uint32 flags;
	bool closable;
};

} // namespace

int main()
{
	const Case cases[] = {
	    {"document, no close box", B_DOCUMENT_WINDOW, B_NOT_CLOSABLE, false},
	    {"nothing but a title", B_TITLED_WINDOW,
	        B_NOT_CLOSABLE | B_NOT_MINIMIZABLE | B_NOT_ZOOMABLE
	            | B_NOT_RESIZABLE,
	        false},
	    {"closable", B_TITLED_WINDOW, 0, true},
	};
	// The size and the loop bound must follow the number of rows in cases.
	BWindow* windows[3];
	for (int i = 0; i < 3; i++) {
		windows[i] = new BWindow(BRect(50 + 60 * i, 50, 249 + 60 * i, 199),
		    cases[i].title, cases[i].type, cases[i].flags);
		windows[i]->Show();
		BPrivate::TestDriver::WaitIdle(windows[i]);
	}

	xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
	if (xcb_connection_has_error(connection)) {
		std::fprintf(stderr, "CloseHintCheck: no X display\n");
		return 1;
	}
	const xcb_atom_t motif = Atom(connection, "_MOTIF_WM_HINTS");
	int failures = 0;
	for (const Case& c : cases) {
		xcb_window_t window = FindWindow(connection, c.title);
		std::string hints = Property(connection, window, motif);
		uint32_t fields[5] = {};
		// The five fields take 20 bytes; a shorter property must not reach the memcpy below.
		if (window == 0 || hints.size() < sizeof(fields)) {
			std::fprintf(stderr, "%s: no window or no Motif hints\n", c.title);
			failures++;
			continue;
		}
		std::memcpy(fields, hints.data(), sizeof(fields));
		// The function bits restrict the window only when the flag is set and "all" is clear.
		// Flags 1 with functions 0x4 forbid closing; functions 0x24 allow it, and so do functions
		// 0x1 or flags 0.
		const bool listed = (fields[0] & kHasFunctions) != 0
		                    && (fields[1] & kFunctionAll) == 0;
		const bool closes = !listed || (fields[1] & kFunctionClose) != 0;
		std::printf("%s: flags 0x%x functions 0x%x\n", c.title, fields[0],
		    fields[1]);
		if (closes != c.closable) {
			std::fprintf(stderr, "%s: the window manager is told it %s\n",
			    c.title, closes ? "may be closed" : "may not be closed");
			failures++;
		}
	}
	xcb_disconnect(connection);
	for (BWindow* window : windows) {
		// Quit() needs the window locked and destroys it, so the pointer is dead afterwards.
		window->Lock();
		window->Quit();
	}
	return failures == 0 ? 0 : 1;
}
