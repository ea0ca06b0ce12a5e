// A file panel: the dialog in which the user picks files to open, or a
// folder and a name to save under.
//
// A panel is a model object like a window: it keeps its mode, target,
// message and folder, and its getters read them without waiting for
// anything. Where a display server runs, the panel has a dialog there that
// appears with Show(). The dialog is not modal unless asked for, and the
// program goes on while it is up: the user's choice arrives later as a
// message to the target, like any other input.
// - An open panel sends a copy of its message (B_REFS_RECEIVED unless one
//   was set) with one entry_ref "refs" per chosen file. A link stands for
//   the entry it points to, unless the node flavors have B_SYMLINK_NODE.
//   A name that is not there is refused, and the dialog stays.
// - A save panel sends a copy of its message (B_SAVE_REQUESTED unless one
//   was set) with the entry_ref "directory" of the chosen folder and the
//   string "name". A name typed with folders in it ("sub/name") saves into
//   that folder, which must exist; a name of a file that exists is taken
//   once the user agrees to replace it, in a question that shows as an
//   alert.
// - Cancelling (the Cancel button, Escape, the close button) sends
//   B_CANCEL with the code of the panel's message as the int32 "old_what".
//   A program's own Hide() sends nothing.
// After a choice the dialog goes away when the panel hides when done, and
// stays up otherwise. The panel's folder follows the user: after they move
// around in the dialog, GetPanelDirectory() gives the folder they are in
// (the folder itself when they went there through a link).
//
// Without a display the panel is only its model: Show() and Hide() change
// IsShowing(), and nothing is ever chosen. Every call may come from any
// thread, and a panel may be deleted while its dialog is up.
#ifndef _FILE_PANEL_H
#define _FILE_PANEL_H

#include <AppDefs.h>
#include <Messenger.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

class BEntry;
class BMessage;
class BNode;
class BWindow;
struct entry_ref;

namespace BPrivate {
class FilePanelPeer;
struct FilePanelShared;
struct FilePanelAccess;
} // namespace BPrivate

enum file_panel_mode {
	B_OPEN_PANEL,
	B_SAVE_PANEL,
};

// Decides which entries an open panel lists. It is asked on the display
// server's thread, so it must not touch state that other threads change
// without a lock of its own.
class BRefFilter {
public:
	virtual ~BRefFilter();
	// `node` is open on the entry, `st` its stat, and `fileType` its MIME
	// type ("" when none is recorded). True lists the entry.
	virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
	    const char* fileType)
	    = 0;
};

class BFilePanel {
public:
	// `target` null sends to the application; `directory` null or not a
	// folder starts in the user's home folder. `nodeFlavors` 0 means
	// B_FILE_NODE; an open panel of B_DIRECTORY_NODE alone picks folders.
	// The message is copied, null meaning the mode's default. The filter
	// stays the caller's and must outlive the panel.
	BFilePanel(file_panel_mode mode = B_OPEN_PANEL, BMessenger* target = nullptr,
	    const entry_ref* directory = nullptr, uint32 nodeFlavors = 0,
	    bool allowMultipleSelection = true, BMessage* message = nullptr,
	    BRefFilter* filter = nullptr, bool modal = false,
	    bool hideWhenDone = true);
	virtual ~BFilePanel();

	void Show();
	void Hide();
	bool IsShowing() const;

	// Copies the message; null goes back to the mode's default.
	void SetMessage(BMessage* message);
	void SetTarget(BMessenger target);
	BMessenger Messenger() const;
	file_panel_mode PanelMode() const { return fMode; }
	// The panel has no window of the kit: always null.
	BWindow* Window() const { return nullptr; }

	void SetRefFilter(BRefFilter* filter);
	BRefFilter* RefFilter() const;
	void SetHideWhenDone(bool hideWhenDone);
	bool HidesWhenDone() const;

	// Moves the panel to a folder. B_BAD_VALUE for a null or unset
	// argument, B_ENTRY_NOT_FOUND or B_NOT_A_DIRECTORY for one that does
	// not name a folder; the panel then stays where it was.
	status_t SetPanelDirectory(const entry_ref* directory);
	status_t SetPanelDirectory(const BEntry* directory);
	status_t SetPanelDirectory(const char* directory);
	// The folder the panel shows, the user's moves included.
	status_t GetPanelDirectory(entry_ref* directory) const;

	// The name a save panel proposes.
	void SetSaveText(const char* text);

	// A save panel's menu of the formats a program writes, each with the
	// extension of its files (".ply"); none by default. Choosing one
	// gives the name in the field that extension; a name typed without
	// one gets the chosen format's. The save message tells the format of
	// the name taken, as the int32 "format": the chosen one when the name
	// ends with its extension or with none of the formats', else the first
	// whose extension it ends with.
	struct save_format {
		std::string label;
		std::string extension;
	};
	void SetSaveFormats(
	    const std::vector<save_format>& formats, int32 chosen = 0);

private:
	friend struct BPrivate::FilePanelAccess;

	BFilePanel(const BFilePanel&) = delete;
	BFilePanel& operator=(const BFilePanel&) = delete;

	status_t _SetDirectory(const char* path);

	const file_panel_mode fMode;
	// What the model and the dialog share (target, message, folder,
	// showing), under a lock of its own: the dialog reads and updates it
	// on the server thread.
	std::shared_ptr<BPrivate::FilePanelShared> fShared;
	// Null without a display; the server's once made.
	BPrivate::FilePanelPeer* fPeer;
};

#endif
