// The add-on started as a program: it loads the toolkit's program into
// its own process and hands it a screen-saver object through the
// toolkit's LaunchWithAddOn(), so that the toolkit's main window opens
// here with the object in slot 1.
//
// The application registers with the toolkit's signature, as the toolkit
// does; the add-on's file carries an identity of its own, so that the
// roster never takes it for the toolkit's program and a toolkit already
// running does not take over its start.
#ifndef _MAIN_H
#define _MAIN_H

#include <Application.h>

class MyApp : public BApplication {
public:
	MyApp();
	~MyApp() override;

	// Finds, loads and launches the toolkit; after a failure, says which
	// step failed and quits.
	void ReadyToRun() override;
};

#endif
