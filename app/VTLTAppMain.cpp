// The toolkit's entry point: one application object, run until it quits.
#include "VTLTApp.h"

#include <AppDefs.h>
#include <Messenger.h>
#include <server/DisplayServer.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// The signals that end a program from outside: the terminal's Ctrl+C, a
// hang-up, and the polite kill. They are blocked in every thread and taken
// by one thread of their own, which asks the application to quit like any
// other quit request, so the windows store their settings and the file is
// written once. A second one ends the program at once.
sigset_t QuitSignals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGHUP);
	return signals;
}

void TakeQuitSignals(const BMessenger& application)
{
	std::thread([application] {
		const sigset_t signals = QuitSignals();
		int signal = 0;
		if (sigwait(&signals, &signal) != 0)
			return;
		application.SendMessage(B_QUIT_REQUESTED);
		if (sigwait(&signals, &signal) == 0)
			_exit(128 + signal);
	}).detach();
}

} // namespace

int main()
{
	// Before any thread starts, so that every thread inherits the mask.
	const sigset_t signals = QuitSignals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);

	// Without a display the windows would run unseen.
	if (!BPrivate::DisplayServer::Available()) {
		std::fprintf(stderr,
		    "vtltoolkit: no display to show the windows on (DISPLAY, "
		    "WAYLAND_DISPLAY and QT_QPA_PLATFORM are all unset or unusable)\n");
		return 1;
	}
	VTLTApp application;
	if (application.InitCheck() == B_OK) {
		TakeQuitSignals(BMessenger(&application));
		application.Run();
	}
	return 0;
}
