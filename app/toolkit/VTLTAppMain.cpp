// The toolkit's entry point: one application object, run until it quits.
#include "VTLTApp.h"

#include <StartUp.h>

#include <Messenger.h>

int main()
{
	// Before any thread starts, so that every thread inherits the mask.
	BlockQuitSignals();
	// Without a display the windows would run unseen.
	if (!DisplayAvailable("vtltoolkit"))
		return 1;
	VTLTApp application;
	if (application.InitCheck() == B_OK) {
		TakeQuitSignals(BMessenger(&application));
		application.Run();
	}
	return 0;
}
