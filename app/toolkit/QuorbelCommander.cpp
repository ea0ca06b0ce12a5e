#include "QuorbelCommander.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Path.h>
#include <Roster.h>

#include <string>

namespace {

const char s_QuorbelSignature[] = "application/x.vnd-AKelmon.Quorbel";
const char s_AddOnsFolder[] = "Add-ons";
const char s_AlertTitle[] = "Add-on installation";
const char s_Question[]
    = "Would you like to install the VTL Toolkit's documentation for Quorbel?";
const char s_Installed[] = "Add-on successfully installed!";

const uint32 kHide = 'Hide';
const uint32 kOpen = 'Open';
const uint32 kNone = 'NONE';
const uint32 kReply = 'RPLY';

// The waits for the browser. A browser just launched gets up to
// s_LaunchPatience to appear among the running programs, and its first
// answer ('Open') up to s_FirstReplyTimeout, since it may still be loading
// its plug-ins. Every later answer is a property of an open book and gets
// s_ReplyTimeout. A request stops at its first failed step, so a browser
// that never answers holds the main window at most 3 + 3 seconds on the
// first request and 2 seconds on a later one.
const bigtime_t s_LaunchPatience = 3000000;
const bigtime_t s_FirstReplyTimeout = 3000000;
const bigtime_t s_ReplyTimeout = 2000000;
// Delivery is a local socket write; only a stuck browser makes it slow.
const bigtime_t s_DeliveryTimeout = 1000000;

// The folder that holds the running application's executable.
bool ApplicationFolder(BPath* folder)
{
	app_info info;
	if (be_app == nullptr || be_app->GetAppInfo(&info) != B_OK)
		return false;
	return folder->SetTo(info.ref.directory) == B_OK;
}

} // namespace

QuorbelCommander::QuorbelCommander(
    const char* documentationName, const char* addOnName, const char* indexPath)
    : BMessenger(), fDocumentationName(documentationName),
      fAddOnName(addOnName), fIndexPath(indexPath), fInstalled(false)
{
}

QuorbelCommander::~QuorbelCommander() = default;

// The install, in its steps:
//   1. and 2. find the browser's "Add-ons" folder, beside its program;
//   3. a plug-in already there is installed (1);
//   4. without the plug-in file beside the application, nothing to do
//      (2);
//   5. and 6. the user is asked, and may decline (6) or say never (5);
//   7. the file is moved there;
//   8. and the user is told so.
int QuorbelCommander::InstallAddOn()
{
	// 1. and 2. The browser's "Add-ons" folder, beside its executable.
	entry_ref browser;
	if (be_roster->FindApp(s_QuorbelSignature, &browser) != B_OK)
		return 4;
	BDirectory browserFolder(browser.directory);
	BDirectory addOns(&browserFolder, s_AddOnsFolder);
	if (browserFolder.InitCheck() != B_OK || addOns.InitCheck() != B_OK)
		return 4;

	// 3. Already installed.
	BEntry installed(&addOns, fAddOnName, true);
	if (installed.InitCheck() == B_OK && installed.Exists()) {
		fInstalled = true;
		return 1;
	}

	// 4. The plug-in file beside the application.
	BPath appFolder;
	if (!ApplicationFolder(&appFolder))
		return 2;
	BPath addOnPath(appFolder.Path(), fAddOnName);
	BEntry followed(addOnPath.Path(), true);
	if (addOnPath.InitCheck() != B_OK || followed.InitCheck() != B_OK
	    || !followed.Exists())
		return 2;

	// 5. and 6. The user decides.
	BAlert* question = new BAlert(s_AlertTitle, s_Question, "Yes", "No",
	    "Don't ask anymore", B_WIDTH_FROM_LABEL, B_IDEA_ALERT);
	// Escape, or closing the question, is "No": nothing moves, and the
	// question comes again at the next start.
	question->SetShortcut(1, B_ESCAPE);
	int32 answer = question->Go();
	if (answer == 2)
		return 5;
	if (answer != 0)
		return 6;

	// 7. Moved, never copied, and never over an existing file.
	BEntry addOn(addOnPath.Path());
	if (addOn.InitCheck() != B_OK
	    || addOn.MoveTo(&addOns, nullptr, false) != B_OK)
		return 3;

	// 8. Installed.
	fInstalled = true;
	(new BAlert(s_AlertTitle, s_Installed, "OK", nullptr, nullptr,
	     B_WIDTH_AS_USUAL, B_INFO_ALERT))
	    ->Go();
	return 0;
}

// Reaching the browser's book:
//   1. a valid messenger is kept;
//   2. a browser that does not run is started, hidden;
//   3. one just started is given a moment to register;
//   4. to 7. it is asked to open the book, and answers with the book's
//      messenger, or that it has none of that name.
int QuorbelCommander::CheckMessenger()
{
	if (IsValid())
		return 0;

	// 2. A browser that does not run is started, hidden. Whether it can
	// be reached shows in the next step; a launch that failed outright
	// only spares the wait for it.
	bool launched = false;
	app_info info;
	if (be_roster->GetAppInfo(s_QuorbelSignature, &info) != B_OK) {
		BMessage hide(kHide);
		launched = be_roster->Launch(s_QuorbelSignature, &hide) == B_OK;
	}

	// 3. A browser just started needs a moment to register.
	BMessenger browser(s_QuorbelSignature);
	bigtime_t giveUp = system_time() + s_LaunchPatience;
	while (launched && !browser.IsValid() && system_time() < giveUp) {
		snooze(20000);
		browser.SetTo(s_QuorbelSignature);
	}
	if (!browser.IsValid())
		return 4;

	// 4. to 7. The book asked for by its name.
	BMessage open(kOpen);
	open.AddString("Name", fDocumentationName);
	BMessage reply;
	// A browser that does not take the request, or never answers it, could
	// not be reached: the help then opens as HTML.
	if (browser.SendMessage(
	        &open, &reply, s_DeliveryTimeout, s_FirstReplyTimeout)
	        != B_OK
	    || reply.what == B_NO_REPLY)
		return 4;
	if (reply.what == kNone)
		return 7;
	BMessenger handler;
	if (reply.what != kReply
	    || reply.FindMessenger("Messenger", &handler) != B_OK)
		return 10;
	BMessenger::operator=(handler);
	return IsValid() ? 0 : 10;
}

// Showing a page:
//   1. and 2. without the plug-in, or without a browser to reach, the
//      HTML index opens in the desktop's browser instead;
//   3. the browser comes to the front;
//   4. the book it shows now is asked for;
//   5. to 7. the book, the index and the topic are set, each only when
//      given and when the one before was taken.
int QuorbelCommander::Show(const char* index, const char* topic)
{
	// 1. and 2.
	if (!fInstalled) {
		OpenHtmlIndex();
		return 2;
	}
	int checked = CheckMessenger();
	if (checked == 4)
		OpenHtmlIndex();
	if (checked != 0)
		return checked;

	// 3. Nobody waits for this one, and any answer is dropped.
	BMessage activate(B_SET_PROPERTY);
	activate.AddSpecifier("Active");
	activate.AddBool("data", true);
	SendMessage(&activate, BMessenger(), s_DeliveryTimeout);

	// 4. The book the browser shows now.
	BMessage getBook(B_GET_PROPERTY);
	getBook.AddSpecifier("Book");
	BMessage reply;
	const char* shown = nullptr;
	if (SendMessage(&getBook, &reply, s_DeliveryTimeout, s_ReplyTimeout) != B_OK
	    || reply.FindString("result", &shown) != B_OK) {
		OpenHtmlIndex();
		return 7;
	}

	// 5. to 7. Each step stops the request when the browser refuses it;
	// what was set before stays set.
	if (std::string(shown) != fDocumentationName
	    && !_SetProperty("Book", fDocumentationName))
		return 10;
	if (index != nullptr && !_SetProperty("Index", index))
		return 8;
	if (topic != nullptr && !_SetProperty("Topic", topic))
		return 9;
	return 0;
}

void QuorbelCommander::OpenHtmlIndex()
{
	BPath appFolder;
	if (!ApplicationFolder(&appFolder))
		return;
	BPath index(appFolder.Path(), fIndexPath);
	BEntry entry(index.Path());
	entry_ref ref;
	if (index.InitCheck() != B_OK || entry.GetRef(&ref) != B_OK)
		return;
	be_roster->Launch(&ref);
}

bool QuorbelCommander::_SetProperty(
    const char* property, const char* value) const
{
	BMessage set(B_SET_PROPERTY);
	set.AddSpecifier(property);
	set.AddString("data", value);
	BMessage reply;
	if (SendMessage(&set, &reply, s_DeliveryTimeout, s_ReplyTimeout) != B_OK
	    || reply.what != kReply)
		return false;
	// A reply without "error" counts as success.
	int32 error = 0;
	status_t found = reply.FindInt32("error", &error);
	if (found != B_OK && found != B_NAME_NOT_FOUND)
		return false;
	return error == 0;
}
