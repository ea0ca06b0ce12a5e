// Looks at the toolkit's main window from inside a program that the tests
// start, for the checks of the add-on's launcher across real processes:
//
//   LD_PRELOAD=liblaunchprobe.so VTL_PROBE_REPORT=FILE program
//
// Once the program shows a window titled "Vantrel Toolkit", the probe
// writes what the display shows of it to FILE, one "key=value" line each:
//   load2=LABEL|ENABLED     the second item of the File menu
//   panel=LABEL             the label of slot 1's panel
//   object=LABEL|MARKED     each item of its "Object:" menu
// With VTL_PROBE_SAVE=FOLDER it then works the window as a user would: it
// opens the 3D window, picks the object VTL_PROBE_OBJECT in the menu,
// saves the shown set as FOLDER/saved.txt (sending what the save panel
// sends), keeps screenshots FOLDER/main.png and FOLDER/3d.png, and adds
//   saved=PATH
// Last comes "done", and the probe quits the program through its menu.
#include <Autolock.h>
#include <Box.h>
#include <Entry.h>
#include <MenuField.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TestDriver.h>
#include <TestDriverMenus.h>
#include <View.h>
#include <Window.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace driver = BPrivate::TestDriver;

namespace {

const char* const s_mainTitle = "Vantrel Toolkit";
// The messages of the toolkit's main window that the probe sends.
const uint32 s_saveChosen = 'MwSf';

// The shown window with the title, once it shows, or null after a while.
BWindow* WaitForWindow(const char* title, BWindow* other = nullptr)
{
	for (int round = 0; round < 600; round++) {
		for (BWindow* window : driver::ShownWindows()) {
			if (window == other)
				continue;
			BAutolock lock(window);
			if (title == nullptr || std::string(window->Title()) == title)
				return window;
		}
		snooze(50000);
	}
	return nullptr;
}

// The "Object:" field of the panel with that label, or null.
BMenuField* FindObjectField(BWindow* window, std::string* panelLabel)
{
	BAutolock lock(window);
	BView* background = window->ChildAt(0);
	for (int32 i = 0; background != nullptr && i < background->CountChildren();
	     i++) {
		BBox* box = dynamic_cast<BBox*>(background->ChildAt(i));
		if (box == nullptr || box->Label() == nullptr)
			continue;
		if (auto* field = dynamic_cast<BMenuField*>(box->ChildAt(0))) {
			*panelLabel = box->Label();
			return field;
		}
	}
	return nullptr;
}

void Probe(std::string reportPath)
{
	std::ofstream report(reportPath);
	BWindow* main = WaitForWindow(s_mainTitle);
	if (main == nullptr) {
		report << "nowindow\n";
		return;
	}
	driver::WaitIdle(main);
	// The launcher installs its object from its own thread once the window
	// shows, with the window locked: its end enables "Load Object n°2".
	std::vector<driver::ShownMenuItem> file;
	for (int round = 0; round < 200; round++) {
		file.clear();
		if (driver::GetShownItems(main, "File", &file) == B_OK && file.size() > 1
		    && file[1].enabled)
			break;
		snooze(50000);
	}
	driver::WaitIdle(main);
	if (file.size() > 1)
		report << "load2=" << file[1].label << "|" << file[1].enabled << "\n";
	std::string panelLabel;
	BMenuField* field = FindObjectField(main, &panelLabel);
	report << "panel=" << panelLabel << "\n";
	std::vector<driver::ShownMenuItem> objects;
	if (field != nullptr && driver::GetShownItems(field, "", &objects) == B_OK) {
		for (const driver::ShownMenuItem& item : objects)
			report << "object=" << item.label << "|" << item.marked << "\n";
	}
	report.flush();

	const char* folder = std::getenv("VTL_PROBE_SAVE");
	const char* object = std::getenv("VTL_PROBE_OBJECT");
	if (folder != nullptr && object != nullptr && field != nullptr) {
		driver::PickMenuItem(main, "View/Open 3D Window");
		BWindow* view = WaitForWindow(nullptr, main);
		driver::PickMenuItem(field, object);
		driver::WaitIdle(main);
		driver::WaitIdle(main);
		entry_ref directory;
		BMessage save(s_saveChosen);
		if (view != nullptr && BEntry(folder).GetRef(&directory) == B_OK) {
			driver::WaitIdle(view);
			save.AddRef("directory", &directory);
			save.AddString("name", "saved.txt");
			BMessenger(main).SendMessage(&save);
			driver::WaitIdle(main);
			// A few frames, so that the picture shows the new object.
			snooze(300000);
			driver::GrabWindow(main, (std::string(folder) + "/main.png").c_str());
			driver::GrabWindow(view, (std::string(folder) + "/3d.png").c_str());
			report << "saved=" << folder << "/saved.txt\n";
		}
	}
	report << "done\n";
	report.close();
	driver::PickMenuItem(main, "File/Quit");
	// The program ends around this thread, which keeps out of its way.
	for (;;)
		snooze(1000000);
}

__attribute__((constructor)) void StartProbe()
{
	const char* report = std::getenv("VTL_PROBE_REPORT");
	if (report == nullptr)
		return;
	const std::string path = report;
	// Programs that this one starts are not probed.
	unsetenv("LD_PRELOAD");
	unsetenv("VTL_PROBE_REPORT");
	std::thread(Probe, path).detach();
}

} // namespace
