// Files the user chooses in the application's one open panel, for the
// main window and the objects' panels alike.
#ifndef _CHOSEN_FILE_H
#define _CHOSEN_FILE_H

#include <WholeFile.h>

#include <Entry.h>
#include <MimeType.h>
#include <SupportDefs.h>

#include <functional>

class BFilePanel;
class BHandler;
class BMessage;

// The open panel, made and deleted by the main window; null while there
// is no main window.
extern BFilePanel* g_FilePanel;

// Shows the open panel for `target`: the file the user chooses comes back
// to it as a `what` message with the file in "refs". Nothing without a
// panel.
void ShowOpenPanel(uint32 what, const BHandler* target);

// A file as a panel's message brings it, read whole.
struct ChosenFile {
	entry_ref ref;
	char type[B_MIME_TYPE_LENGTH] = "";
	FileBytes bytes;
	unsigned long size = 0;
};

// Opens and types the file that `message` brings, and reads it whole when
// `accepts` (if given) takes its type; `accepts` says itself why it does
// not. False, and nothing more said, when the message brings no file, or
// the file cannot be opened or read.
bool ReadChosenFile(BMessage* message, ChosenFile* file,
    const std::function<bool(const char* type)>& accepts = nullptr);

#endif
