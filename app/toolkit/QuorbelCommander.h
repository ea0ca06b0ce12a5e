// The link between the toolkit and the maker's documentation browser.
//
// The browser is another program, known by its signature. The commander
// offers once per start to move the documentation plug-in from the
// toolkit's folder into the browser's "Add-ons" folder, and afterwards
// drives the browser by scripting messages to show a given index and topic
// of the toolkit's documentation. Whenever the browser or the plug-in
// cannot be used, it opens the HTML index with the desktop's program for
// it instead.
//
// The messenger part addresses the documentation's handler inside the
// running browser. It is invalid until CheckMessenger() obtains it and is
// kept while it stays valid; once the browser quits, the next request
// starts and asks the browser again.
//
// Every call runs on the caller's thread and blocks it: the alerts are
// modal and the scripting requests wait for their replies. The waits are
// bounded (see QuorbelCommander.cpp) so that a browser that hangs costs a
// help request a few seconds, never the main window.
#ifndef _QUORBEL_COMMANDER_H
#define _QUORBEL_COMMANDER_H

#include <Messenger.h>

class BMessage;

class QuorbelCommander : public BMessenger {
public:
	// The strings are kept, not copied: they must outlive the commander.
	QuorbelCommander(const char* documentationName, const char* addOnName,
	    const char* indexPath);
	~QuorbelCommander();

	// 0 moved now, 1 already there, 2 no plug-in file next to the
	// application, 3 the move failed, 4 no browser or no "Add-ons" folder,
	// 5 "Don't ask anymore", 6 "No".
	int InstallAddOn();
	// 0 done; 4 the browser could not be reached (not found, or its first
	// request was not taken or never answered), 7 it does not know the
	// documentation, 10 any other failed exchange.
	int CheckMessenger();
	// 0 shown; 2 and 4 the HTML index was opened instead; 7 the
	// documentation is unknown or the browser did not tell its book (the
	// index was opened then); 8 the index or 9 the topic was refused; 10
	// any other failed exchange. Either argument may be null.
	int Show(const char* index, const char* topic);
	void OpenHtmlIndex();

private:
	QuorbelCommander(const QuorbelCommander&) = delete;
	QuorbelCommander& operator=(const QuorbelCommander&) = delete;

	// Sets a property of the documentation's handler and checks the reply.
	bool _SetProperty(const char* property, const char* value) const;

	const char* fDocumentationName;
	const char* fAddOnName;
	const char* fIndexPath;
	bool fInstalled;
};

#endif
