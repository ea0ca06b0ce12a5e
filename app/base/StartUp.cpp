/*
 * Routes quit signals to one waiting thread and checks for a display. Blocking has to come first,
 * because sigwait() needs the signals blocked in every thread.
 */
#include "StartUp.h"

#include <AppDefs.h>
#include <Messenger.h>
#include <server/DisplayServer.h>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

sigset_t QuitSignals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGHUP);
	return signals;
}

} // namespace

void BlockQuitSignals()
{
	const sigset_t signals = QuitSignals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void TakeQuitSignals(const BMessenger& application)
{
	// The messenger is captured by value because the detached thread outlives this call.
	std::thread([application] {
		const sigset_t signals = QuitSignals();
		int signal = 0;
		if (sigwait(&signals, &signal) != 0)
			return;
		application.SendMessage(B_QUIT_REQUESTED);
		// _exit() runs no destructors, so nothing is stored; a second SIGINT, signal 2, gives
		// status 130.
		if (sigwait(&signals, &signal) == 0)
			_exit(128 + signal);
	}).detach();
}

bool DisplayAvailable(const char* program)
{
	if (BPrivate::DisplayServer::Available())
		return true;
	std::fprintf(stderr,
	    "%s: no display to show the windows on (DISPLAY, WAYLAND_DISPLAY and "
	    "QT_QPA_PLATFORM are all unset or unusable)\n",
	    program);
	return false;
}
