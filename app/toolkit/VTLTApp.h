// The toolkit's application object, and its two ways in: main(), and
// LaunchWithAddOn() for an add-on that runs the toolkit inside its own
// program with the add-on's object in slot 1.
//
// Start-up makes the settings store g_Preferences, then the main window.
// At quit the application waits until every window has written back the
// settings it read, then deletes the store, which writes the settings
// file, once.
#ifndef _VTLT_APP_H
#define _VTLT_APP_H

#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <SupportDefs.h>

class VTObject;

extern const char* const s_ToolkitSignature;

class VTLTApp : public BApplication {
public:
	VTLTApp();
	virtual ~VTLTApp();

	// Asks the windows that are still open to quit, waits for their
	// settings, writes the settings file; always true.
	virtual bool QuitRequested();
	virtual void ReadyToRun();
	// Files named on the command line, or handed over by the desktop or a
	// later start of the program, load as if dropped on the main window:
	// the first into slot 1, the second into slot 2.
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);

	// Makes the settings folder and the settings store.
	static void Init();

private:
	BMessenger fMainWindow;
	// Files that came before the main window did.
	BMessage fPendingRefs;
};

// The entry an add-on calls after loading the toolkit's executable: with
// bit 0 of `type` set, a main window opens with `object` (then owned by
// the window) in slot 1; otherwise only the settings store is made.
extern "C" _EXPORT void LaunchWithAddOn(int32 type, VTObject* object);

#endif
