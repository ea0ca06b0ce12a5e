// The display server: one thread that owns the toolkit's connection to the
// screen (a Qt application) and runs its event loop.
//
// Models (windows, views, controls) never touch a widget themselves: they
// post tasks that the server runs, one at a time and in the order they were
// posted, on its own thread. The server in turn never takes a looper's
// lock and never waits for a looper: what the user does reaches a window
// as messages posted to the window's queue. So a window may wait for the
// server (Call), and the server never waits for a window, which rules out
// dead-locks between the two by construction.
//
// The server starts on first use. It exists only where there is a display
// to talk to: QT_QPA_PLATFORM names one (tests use "offscreen"), or DISPLAY
// or WAYLAND_DISPLAY is set. Without one, Get() returns null and every
// model works on its own, as windows do in programs without a screen.
#ifndef _DISPLAY_SERVER_H
#define _DISPLAY_SERVER_H

#include <SupportDefs.h>

#include <functional>

namespace BPrivate {

class DisplayServer {
public:
	// The running server, started on the first call; null without a display.
	static DisplayServer* Get();
	static bool Available();

	// Runs what was posted, stops the event loop and waits for the server
	// thread to end; afterwards nothing is posted any more. Programs call it
	// (through BApplication, or a test program's main) before they return
	// from main: static objects of Qt go at exit, and the server must not be
	// painting then. Also run at exit as a last resort. Harmless when the
	// server never started, and when called twice.
	static void Shutdown();
	// Makes Shutdown() the first thing done at exit, ahead of the static
	// objects made so far: for a program whose application object has gone.
	static void ShutdownFirstAtExit();

	// Queues a task to run on the server thread. Tasks run in the order of
	// posting, the same order for every posting thread. Posting from the
	// server thread queues too (the task runs after the current one).
	void Post(std::function<void()> task);

	// Runs the task on the server thread and waits for it to end; on the
	// server thread itself it runs at once. Every task posted before by the
	// calling thread has run when the task starts.
	void Call(const std::function<void()>& task);

	// Waits until every task posted so far has run.
	void Sync() { Call([] {}); }

	bool IsServerThread() const;

	// Counts the messages the server has posted to loopers (user input,
	// window changes). The test driver compares two readings to see whether
	// the server and the windows have become idle.
	uint64 Activity() const;
	void NoteMessagePosted();

private:
	DisplayServer();
	~DisplayServer();
	DisplayServer(const DisplayServer&) = delete;
	DisplayServer& operator=(const DisplayServer&) = delete;

	// Stops the loop; `tearDown` also deletes the windows and the
	// application on the server thread, which is safe only before exit.
	static void _Stop(bool tearDown);

	struct Impl;
	Impl* fImpl;

	friend struct Impl;
};

} // namespace BPrivate

#endif
