// What the sanitizers are told in every test program.

// Fontconfig keeps a small cache for the life of the process by design, and
// so does the D-Bus library that Qt's accessibility bridge uses on an X
// display. The leak checker stays strict about everything else.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
	       "leak:libdbus-1.so\n";
}

// Qt and the X libraries (on an X display) are not built for the thread
// checker: their mutexes are futexes the checker cannot see, so the calls
// they make under them (an event posted between two of Qt's threads, the
// file dialog's reader thread, the accessibility bridge's D-Bus thread,
// GLib's wake-ups, the X connection's reader thread) look like races. Those calls are
// left out; the code and the locks of this system stay checked. Closing
// the X connection destroys Xlib's own display lock while Xlib holds it,
// by Xlib's design.
extern "C" const char* __tsan_default_suppressions()
{
	return "called_from_lib:libQt6Core.so.6\n"
	       "called_from_lib:libQt6Gui.so.6\n"
	       "called_from_lib:libQt6Widgets.so.6\n"
	       "called_from_lib:libQt6DBus.so.6\n"
	       "called_from_lib:libQt6XcbQpa.so.6\n"
	       "called_from_lib:libxcb.so.1\n"
	       "called_from_lib:libglib-2.0.so.0\n"
	       "mutex:libX11.so.6\n";
}
