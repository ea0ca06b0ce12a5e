// The display server's side of a file panel: a Qt file dialog.
//
// The peer is made on the model's thread without widgets, then belongs to
// the display server: every other call, the destructor included, runs on
// the server thread in the order the model posted them. The dialog is Qt's
// own (never the desktop's native one), so that it behaves the same on
// every system and the test driver can reach into it.
//
// Model and peer share a small state under its own lock: the model writes
// the target and message there and the peer reads them when the user
// chooses, so the last SetTarget() before the choice wins even while the
// dialog is up; the peer writes the folder the user is in and whether the
// dialog still shows, and the model's getters read them. The lock is held
// only to copy values, so the server never waits on a looper.
#ifndef _FILE_PANEL_PEER_H
#define _FILE_PANEL_PEER_H

#include <FilePanel.h>
#include <Message.h>
#include <Messenger.h>

#include <QFileDialog>
#include <QPointer>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

// The question whether to replace a file that exists.
class AlertPeer;

struct FilePanelShared {
	std::mutex lock;
	BMessenger target;
	// Null for the mode's default message.
	std::unique_ptr<BMessage> message;
	// The absolute path of the folder the panel shows.
	std::string directory;
	std::string saveText;
	// A save panel's formats, and the one its menu shows.
	std::vector<BFilePanel::save_format> formats;
	int32 chosenFormat = 0;
	BRefFilter* filter = nullptr;
	bool showing = false;
	bool hideWhenDone = true;
};

// What the dialog is made with; fixed for the panel's life.
struct FilePanelSetup {
	file_panel_mode mode = B_OPEN_PANEL;
	uint32 nodeFlavors = B_FILE_NODE;
	bool allowMultipleSelection = true;
	bool modal = false;
};

class FilePanelPeer {
public:
	FilePanelPeer(
	    const FilePanelSetup& setup, std::shared_ptr<FilePanelShared> shared);
	// Deletes the dialog without telling the target anything.
	~FilePanelPeer();

	// Makes the dialog on first use, at the shared folder and name, and
	// shows it (or raises it when it is up already).
	void Show();
	void Hide();
	void SetDirectory(const std::string& path);
	void SetSaveText(const std::string& text);
	// The dialog's menu of formats, as the panel has them now.
	void SetFormats();
	// The list of an open dialog is filtered again.
	void RefilterEntries();

	// Null until the first Show().
	QFileDialog* Dialog() const { return fDialog; }
	file_panel_mode Mode() const { return fSetup.mode; }

private:
	FilePanelPeer(const FilePanelPeer&) = delete;
	FilePanelPeer& operator=(const FilePanelPeer&) = delete;

	void _Build();
	// Whether the dialog may take the chosen paths. A choice that Qt would
	// answer with a modal box of its own, which runs a loop nested in the
	// server's, is refused or asked about here without one.
	bool _MayAccept(const QStringList& chosen);
	void _AskToReplace(const QString& path);
	void _Accepted();
	void _Rejected();
	void _FolderShown(const QString& path);
	// The user chose the format of the menu's filter: the name in the
	// field takes its extension.
	void _FormatChosen(const QString& filter);
	void _Send(BMessage* message);

	const FilePanelSetup fSetup;
	const std::shared_ptr<FilePanelShared> fShared;
	QPointer<QFileDialog> fDialog;
	// The peer's own connections to the dialog, cut before it goes.
	std::vector<QMetaObject::Connection> fConnections;
	// The question on screen, and the path it asks about, or null.
	AlertPeer* fQuestion = nullptr;
	QString fAsked;
};

} // namespace BPrivate

#endif
