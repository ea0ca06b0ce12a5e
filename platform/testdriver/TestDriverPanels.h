// Drives alerts and file panels the way a user would, for tests.
//
// Like the core driver (TestDriver.h), every action goes through the display
// server and acts on the real dialogs; the programs learn of it the way
// they learn of real input. Call the functions from a test's own thread,
// never from the thread that waits in BAlert::Go(). Functions that wait do
// so within `timeout` (microseconds) and give B_TIMED_OUT after it; all
// give B_NO_INIT without a display.
#ifndef _TEST_DRIVER_PANELS_H
#define _TEST_DRIVER_PANELS_H

#include <Alert.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class BFilePanel;

namespace BPrivate {
namespace TestDriver {

// What an alert's dialog shows.
struct AlertView {
	std::string title;
	std::string text;
	// Labels as they stand on screen, from left to right, with the width
	// of each button in pixels.
	std::vector<std::string> buttons;
	std::vector<int> buttonWidths;
	// The icon, read back as the alert type that gives it.
	alert_type icon = B_EMPTY_ALERT;
	// The buttons that Enter and Escape press (indexes into `buttons`).
	int32 defaultButton = -1;
	int32 escapeButton = -1;
};

// The number of alert dialogs on screen.
int32 CountAlerts();
// Waits for an alert dialog and describes the oldest one on screen.
status_t ReadNextAlert(AlertView* view, bigtime_t timeout = 5000000);
// Waits for an alert dialog, reads the oldest one's title and text (either
// pointer may be null) and presses its button `index` (0 is leftmost).
// B_BAD_INDEX, pressing nothing, for an index without a button.
status_t AnswerNextAlert(int32 index, std::string* title = nullptr,
    std::string* text = nullptr, bigtime_t timeout = 5000000);
// Waits for an alert dialog and presses a key on the oldest one: B_RETURN,
// B_ESCAPE or a character.
status_t PressAlertKey(uint32 key, bigtime_t timeout = 5000000);
// Waits for an alert dialog and clicks the oldest one's close button.
status_t CloseNextAlert(bigtime_t timeout = 5000000);

// The user picks one file (an absolute path) in an open panel that shows,
// or several at once. B_ENTRY_NOT_FOUND for a file that does not exist,
// B_NOT_ALLOWED when the panel is not showing, B_BAD_VALUE for a save
// panel.
status_t ChooseFile(BFilePanel* panel, const char* path);
status_t ChooseFiles(BFilePanel* panel, const std::vector<std::string>& paths);
// The user goes to `folder` in a save panel that shows, types `name` and
// confirms. The same errors, B_ENTRY_NOT_FOUND for a missing folder.
status_t ChooseSaveName(BFilePanel* panel, const char* folder, const char* name);
// The user types `text` into the panel's name field, whatever it is, and
// presses Enter. B_BAD_VALUE for null, B_NOT_ALLOWED when the panel is not
// showing.
status_t EnterName(BFilePanel* panel, const char* text);
// The user types `text` key by key into the panel's name field, as a
// keyboard does, waits for the list of completions the field offers (at
// most `pause` microseconds), and presses Enter, which takes the name.
status_t TypeKeysAndEnter(BFilePanel* panel, const char* text, bigtime_t pause = 2000000);
// The windows of the panel's dialog that are on screen while the dialog is
// not (a list of completions, say), and whether any of them, or any popup,
// holds the keyboard or the mouse.
int32 CountPanelLeftovers(BFilePanel* panel, bool* grabbing = nullptr);
// The user types the path of a folder into the panel and presses Enter,
// which takes the panel there.
status_t EnterFolder(BFilePanel* panel, const char* folder);
// The user picks format `index` in a save panel's menu of formats; and
// the name its field shows.
status_t ChooseSaveFormat(BFilePanel* panel, int32 index);
status_t ShownSaveName(BFilePanel* panel, std::string* name);
// The user presses the panel's Cancel button.
status_t CancelPanel(BFilePanel* panel);
// Whether the panel's dialog is on screen, and the folder it shows.
bool PanelShowing(BFilePanel* panel);
std::string PanelDirectory(BFilePanel* panel);

} // namespace TestDriver
} // namespace BPrivate

#endif
