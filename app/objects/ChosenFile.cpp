/*
 * Lends one open panel to several callers: each showing resets its message and target, so the
 * choice goes to whoever asked last.
 */
#include "ChosenFile.h"

#include <File.h>
#include <FilePanel.h>
#include <Handler.h>
#include <Message.h>
#include <Messenger.h>

BFilePanel* g_FilePanel = nullptr;

void ShowOpenPanel(uint32 what, const BHandler* target)
{
	if (g_FilePanel == nullptr)
		return;
	BMessage chosen(what);
	g_FilePanel->SetMessage(&chosen);
	g_FilePanel->SetTarget(BMessenger(target));
	g_FilePanel->Show();
}

bool ReadChosenFile(BMessage* message, ChosenFile* file,
    const std::function<bool(const char* type)>& accepts)
{
	if (message->FindRef("refs", &file->ref) != B_OK)
		return false;
	BFile opened;
	if (OpenTypedFile(file->ref, &opened, file->type) != B_OK)
		return false;
	// Asked before the read, so a refused file's contents are never loaded.
	if (accepts && !accepts(file->type))
		return false;
	return ReadWholeFile(opened, &file->bytes, &file->size) == B_OK;
}
