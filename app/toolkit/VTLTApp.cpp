#include "VTLTApp.h"

#include "Mainwin.h"

#include <Preferences.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Messenger.h>
#include <Path.h>

#include <cstdio>

const char* const s_ToolkitSignature
    = "application/x-vnd.AKelmon-Vantrel.Toolkit";

namespace {

void SettingsAlert(const char* text)
{
	BAlert* alert = new BAlert("VTL Toolkit", text, "Too bad", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
}

} // namespace

VTLTApp::VTLTApp()
    : BApplication(s_ToolkitSignature), fPendingRefs(B_REFS_RECEIVED)
{
}

VTLTApp::~VTLTApp() {}

void VTLTApp::Init()
{
	// A user without a settings folder yet gets one: it belongs to the user
	// and every desktop program makes it when it is missing.
	BPath settings;
	BDirectory folder;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK
	    || folder.SetTo(settings.Path()) != B_OK) {
		SettingsAlert("Can't find the settings directory!");
		// The program runs on with a store that no file backs: every
		// window still finds and keeps its settings for this run.
		g_Preferences = new Preferences("");
		return;
	}
	// A folder that cannot be made shows later, as settings that cannot be
	// written.
	if (!folder.Contains("Vantrel"))
		folder.CreateDirectory("Vantrel", nullptr);
	settings.Append("Vantrel/ToolKit");
	g_Preferences = new Preferences(settings.Path());
	if (g_Preferences->Status() != B_OK)
		SettingsAlert("Can't open settings file!");
}

void VTLTApp::ReadyToRun()
{
	Init();
	// The messenger is made before the window shows: after, its thread may
	// have deleted it already.
	new MainWin(BRect(100, 100, 300, 300), &fMainWindow);
	if (fPendingRefs.HasRef("refs")) {
		RefsReceived(&fPendingRefs);
		fPendingRefs.MakeEmpty();
	}
}

void VTLTApp::ArgvReceived(int32 argc, char** argv)
{
	// Relative names are those of the folder the program was started in.
	const char* cwd = nullptr;
	if (CurrentMessage() != nullptr)
		CurrentMessage()->FindString("cwd", &cwd);
	BMessage refs(B_REFS_RECEIVED);
	for (int32 i = 1; i < argc; i++) {
		BPath path;
		if (argv[i][0] != '/' && cwd != nullptr)
			path.SetTo(cwd, argv[i], true);
		else
			path.SetTo(argv[i], nullptr, true);
		entry_ref ref;
		BEntry entry(path.Path());
		if (path.InitCheck() != B_OK || !entry.Exists()
		    || entry.GetRef(&ref) != B_OK) {
			std::fprintf(stderr, "vtltoolkit: %s: no such file\n", argv[i]);
			continue;
		}
		refs.AddRef("refs", &ref);
	}
	if (refs.HasRef("refs"))
		RefsReceived(&refs);
}

void VTLTApp::RefsReceived(BMessage* message)
{
	entry_ref ref;
	if (!fMainWindow.IsValid()) {
		for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
			fPendingRefs.AddRef("refs", &ref);
		return;
	}
	// Loaded as files dropped on the window, with no place to go by.
	BMessage dropped(B_SIMPLE_DATA);
	for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++)
		dropped.AddRef("refs", &ref);
	fMainWindow.SendMessage(&dropped);
}

bool VTLTApp::QuitRequested()
{
	// A quit that did not come through the main window (another program,
	// the desktop ending the session, a signal) finds windows still open:
	// they are asked first, as the platform's application does, so that
	// they are on their way out and store their settings before the wait.
	// After the usual quit from the main window this only finds the 3D
	// window, which has been asked already and agrees again.
	BApplication::QuitRequested();
	if (g_Preferences != nullptr) {
		g_Preferences->WaitForEnd();
		delete g_Preferences;
		g_Preferences = nullptr;
	}
	return true;
}

void LaunchWithAddOn(int32 type, VTObject* object)
{
	// Called twice, the one store stays.
	if (g_Preferences == nullptr)
		VTLTApp::Init();
	if ((type & 1) == 0)
		return;
	MainWin* window = new MainWin(BRect(100, 100, 300, 300));
	// The window's thread runs already: the install holds its lock.
	if (window->Lock()) {
		window->InstallObject(1, object);
		window->Unlock();
	}
}
