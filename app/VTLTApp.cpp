#include "VTLTApp.h"

#include "Mainwin.h"
#include "Preferences.h"

#include <Alert.h>
#include <AppDefs.h>
#include <Directory.h>
#include <FindDirectory.h>
#include <Messenger.h>
#include <Path.h>


const char* const s_ToolkitSignature
    = "application/x-vnd.AKelmon-Vantrel.Toolkit";

namespace {

void SettingsAlert(const char* text)
{
	BAlert* alert = new BAlert("VTL Toolkit", text, "Too bad", nullptr,
	    nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
}

} // namespace

VTLTApp::VTLTApp() : BApplication(s_ToolkitSignature) {}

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
	new MainWin(BRect(100, 100, 300, 300));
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
