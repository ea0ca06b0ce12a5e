/*
 * Runs the toolkit inside this process. When the message loop starts, ReadyToRun() goes through a
 * chain of lookups that stops at the first failure: signature to file, file to loaded image, image
 * to entry function. A failure ends in one alert and a posted quit, success in one call into the
 * image.
 */
#include "Main.h"

#include "MyAddOn.h"

#include <Alert.h>
#include <Entry.h>
#include <Path.h>
#include <Roster.h>
#include <image.h>

namespace {

const char* const s_toolkitSignature = "application/x-vnd.AKelmon-Vantrel.Toolkit";
const char* const s_launchEntry = "LaunchWithAddOn";

typedef void (*LaunchEntry)(int32 type, VTObject* object);

void SayLaunchFailed(const char* text)
{
	BAlert* alert = new BAlert("VTL Add-on", text, "Cancel", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_STOP_ALERT);
	// Go() without an invoker waits for the button; the alert then deletes itself.
	alert->Go();
}

} // namespace

MyApp::MyApp() : BApplication(s_toolkitSignature) {}

MyApp::~MyApp() {}

void MyApp::ReadyToRun()
{
	const char* failure = nullptr;
	entry_ref toolkit;
	BPath path;
	image_id image = -1;
	LaunchEntry launch = nullptr;
	if (be_roster->FindApp(s_toolkitSignature, &toolkit) != B_OK)
		failure = "Can't find the toolkit";
	else if (path.SetTo(&toolkit) != B_OK
	         || (image = load_add_on(path.Path())) < 0)
		failure = "Can't load the toolkit";
	else if (get_image_symbol(image, s_launchEntry, B_SYMBOL_TYPE_TEXT,
	             reinterpret_cast<void**>(&launch))
	         != B_OK)
		failure = "Can't launch the toolkit";
	// Null here means that image and launch are both set.
	if (failure != nullptr) {
		SayLaunchFailed(failure);
		PostMessage(B_QUIT_REQUESTED);
		return;
	}
	// The toolkit's image stays for the rest of the process: its main
	// window runs on in it.
	launch(addOnType, InstantiateObject());
}

int main()
{
	MyApp application;
	application.Run();
	return 0;
}
