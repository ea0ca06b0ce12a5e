// What the toolkit's programs do first in main(): they take the signals
// that end a program from outside, and refuse to run unseen.
#ifndef _START_UP_H
#define _START_UP_H

class BMessenger;

// Blocks the quit signals (SIGINT, SIGTERM, SIGHUP) in the calling thread
// and so in every thread made after it: call it first in main().
void BlockQuitSignals();

// Starts a thread of its own that takes the quit signals: the first asks
// `application` to quit like any other quit request, so the windows store
// their settings; a second ends the program at once.
void TakeQuitSignals(const BMessenger& application);

// False, after one line on standard error that names `program`, when there
// is no display to show windows on.
bool DisplayAvailable(const char* program);

#endif
