/*
 * Keeps a file panel's settings in one mutex-guarded state and passes changes to a peer that lives
 * on the display server's thread. Setters store the new value under the lock, release it, and
 * then, where the dialog has to react, post a call to the peer; getters read the shared state and
 * don't wait for the server. The peer pointer is set once in the constructor and stays null
 * without a server, which turns the posting steps into no-ops. Folders reach the state as resolved
 * paths, through one common check or the default chosen at construction.
 */
#include <FilePanel.h>

#include "server/DisplayServer.h"
#include "server/FilePanelPeer.h"

#include <Application.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include <unistd.h>

namespace {

// The folder a panel starts in when it is given none: the user's home,
// or the working folder when the home folder is unknown.
std::string DefaultDirectory()
{
	const char* home = std::getenv("HOME");
	// An unset, empty or relative HOME is passed over here, so the working folder is used instead.
	if (home != nullptr && home[0] == '/') {
		BEntry entry(home, true);
		if (entry.InitCheck() == B_OK && entry.IsDirectory()) {
			BPath path;
			if (entry.GetPath(&path) == B_OK)
				return path.Path();
		}
	}
	// Given a null buffer, getcwd() allocates the result, so it is copied into a string before
	// being freed. If it fails, the root folder is used, and free() accepts the null.
	char* working = getcwd(nullptr, 0);
	std::string result = working != nullptr ? working : "/";
	std::free(working);
	return result;
}

// The real path of a folder, or the error that keeps it from being one.
status_t FolderPath(const char* path, std::string* folder)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	// The true makes BEntry follow links, so a link to a folder passes the directory test below
	// and the path stored is that of the folder itself.
	BEntry entry(path, true);
	if (entry.InitCheck() != B_OK || !entry.Exists())
		return B_ENTRY_NOT_FOUND;
	if (!entry.IsDirectory())
		return B_NOT_A_DIRECTORY;
	BPath resolved;
	status_t status = entry.GetPath(&resolved);
	if (status != B_OK)
		return status;
	*folder = resolved.Path();
	return B_OK;
}

} // namespace

BRefFilter::~BRefFilter() {}

BFilePanel::BFilePanel(file_panel_mode mode, BMessenger* target,
    const entry_ref* directory, uint32 nodeFlavors, bool allowMultipleSelection,
    BMessage* message, BRefFilter* filter, bool modal, bool hideWhenDone)
    : fMode(mode), fShared(std::make_shared<BPrivate::FilePanelShared>()),
      fPeer(nullptr)
{
	// No lock is needed for these writes, since the peer that shares the state has not been made
	// yet.
	fShared->target = target != nullptr ? *target : be_app_messenger;
	if (message != nullptr)
		fShared->message = std::make_unique<BMessage>(*message);
	fShared->filter = filter;
	fShared->hideWhenDone = hideWhenDone;
	// This runs while fPeer is still null, so the folder is only stored and nothing is posted. A
	// null, unset or unusable ref leads to the default folder.
	if (directory == nullptr || SetPanelDirectory(directory) != B_OK)
		fShared->directory = DefaultDirectory();

	BPrivate::DisplayServer* server = BPrivate::DisplayServer::Get();
	if (server == nullptr)
		return;
	BPrivate::FilePanelSetup setup;
	setup.mode = mode;
	setup.nodeFlavors = nodeFlavors != 0 ? nodeFlavors : uint32(B_FILE_NODE);
	setup.allowMultipleSelection = allowMultipleSelection;
	setup.modal = modal;
	// The peer makes its dialog on the server at the first Show().
	fPeer = new BPrivate::FilePanelPeer(setup, fShared);
}

BFilePanel::~BFilePanel()
{
	// The panel waits until its dialog is gone, so that no dialog outlives
	// its panel into the end of the program, where Qt's own globals may
	// already be destroyed. Every change posted before has run by then.
	if (fPeer != nullptr) {
		BPrivate::FilePanelPeer* peer = fPeer;
		BPrivate::DisplayServer::Get()->Call([peer] { delete peer; });
	}
}

void BFilePanel::Show()
{
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->showing = true;
	}
	// The flag is already set, so IsShowing() is true on return even if the dialog has yet to
	// appear. The lambda captures the peer and not the panel, because the panel's members may be
	// gone when it runs; the destructor queues the peer's deletion behind it.
	if (BPrivate::FilePanelPeer* peer = fPeer)
		BPrivate::DisplayServer::Get()->Post([peer] { peer->Show(); });
}

void BFilePanel::Hide()
{
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->showing = false;
	}
	if (BPrivate::FilePanelPeer* peer = fPeer)
		BPrivate::DisplayServer::Get()->Post([peer] { peer->Hide(); });
}

bool BFilePanel::IsShowing() const
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	return fShared->showing;
}

void BFilePanel::SetMessage(BMessage* message)
{
	// The copy is made before the lock is taken, which keeps the time under the lock short.
	std::unique_ptr<BMessage> copy;
	if (message != nullptr)
		copy = std::make_unique<BMessage>(*message);
	std::lock_guard<std::mutex> guard(fShared->lock);
	fShared->message = std::move(copy);
}

void BFilePanel::SetTarget(BMessenger target)
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	fShared->target = target;
}

BMessenger BFilePanel::Messenger() const
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	return fShared->target;
}

void BFilePanel::SetRefFilter(BRefFilter* filter)
{
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->filter = filter;
	}
	if (BPrivate::FilePanelPeer* peer = fPeer)
		BPrivate::DisplayServer::Get()->Post([peer] { peer->RefilterEntries(); });
}

BRefFilter* BFilePanel::RefFilter() const
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	return fShared->filter;
}

void BFilePanel::SetHideWhenDone(bool hideWhenDone)
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	fShared->hideWhenDone = hideWhenDone;
}

bool BFilePanel::HidesWhenDone() const
{
	std::lock_guard<std::mutex> guard(fShared->lock);
	return fShared->hideWhenDone;
}

status_t BFilePanel::SetPanelDirectory(const entry_ref* directory)
{
	if (directory == nullptr || !directory->IsSet())
		return B_BAD_VALUE;
	BPath path(directory);
	if (path.InitCheck() != B_OK)
		return B_BAD_VALUE;
	return _SetDirectory(path.Path());
}

status_t BFilePanel::SetPanelDirectory(const BEntry* directory)
{
	if (directory == nullptr || directory->InitCheck() != B_OK)
		return B_BAD_VALUE;
	BPath path;
	if (directory->GetPath(&path) != B_OK)
		return B_BAD_VALUE;
	return _SetDirectory(path.Path());
}

status_t BFilePanel::SetPanelDirectory(const char* directory)
{
	return _SetDirectory(directory);
}

status_t BFilePanel::GetPanelDirectory(entry_ref* directory) const
{
	if (directory == nullptr)
		return B_BAD_VALUE;
	std::string path;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		path = fShared->directory;
	}
	// The disk is consulted after the lock is released. The folder may have vanished since it was
	// stored; the error is then returned and the caller's ref stays untouched.
	BEntry entry(path.c_str());
	entry_ref ref;
	status_t status = entry.GetRef(&ref);
	if (status != B_OK)
		return status;
	*directory = ref;
	return B_OK;
}

void BFilePanel::SetSaveText(const char* text)
{
	// The lambda below takes its own copy of this string, so the caller may free the text as soon
	// as the call returns.
	const std::string name = text != nullptr ? text : "";
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->saveText = name;
	}
	if (BPrivate::FilePanelPeer* peer = fPeer)
		BPrivate::DisplayServer::Get()->Post([peer, name] { peer->SetSaveText(name); });
}

void BFilePanel::SetSaveFormats(
    const std::vector<save_format>& formats, int32 chosen)
{
	// An index out of range moves to the nearest format: with three formats, 7 becomes 2 and -1
	// becomes 0. The empty list is handled apart because std::clamp needs a lower bound no greater
	// than the upper, which would be -1.
	const int32 first = formats.empty() ? 0
	                                    : std::clamp<int32>(chosen, 0,
	                                        int32(formats.size()) - 1);
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->formats = formats;
		fShared->chosenFormat = first;
	}
	if (BPrivate::FilePanelPeer* peer = fPeer)
		BPrivate::DisplayServer::Get()->Post([peer] { peer->SetFormats(); });
}

status_t BFilePanel::_SetDirectory(const char* path)
{
	std::string folder;
	// Checking comes before any change, so a refused path leaves both the stored folder and the
	// dialog as they were.
	status_t status = FolderPath(path, &folder);
	if (status != B_OK)
		return status;
	{
		std::lock_guard<std::mutex> guard(fShared->lock);
		fShared->directory = folder;
	}
	if (BPrivate::FilePanelPeer* peer = fPeer) {
		BPrivate::DisplayServer::Get()->Post(
		    [peer, folder] { peer->SetDirectory(folder); });
	}
	return B_OK;
}
