#include "Preferences.h"

#include <Autolock.h>
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <Rect.h>
#include <ReplaceFile.h>
#include <Screen.h>
#include <Window.h>

#include <string>

Preferences* g_Preferences = nullptr;

namespace {

const uint32 kSettingsWhat = 'Pref';
// '????', spelled out: four question marks would read as a trigraph.
const uint32 kLookupWhat = 0x3F3F3F3F;
const uint32 kIntEntry = 'IntP';
const uint32 kStringEntry = 'StrP';
const uint32 kFrameEntry = 'RecP';
const int32 kWindowsPerName = 5;
const int32 kListBlockSize = 10;

} // namespace

Preferences::Preferences(const char* path)
    : fPath(path), fStatus(B_OK),
      fEndSemaphore(create_sem(0, "wait sémaphore")), fLock("settings store"),
      fSettings(std::make_unique<BMessage>(kSettingsWhat)),
      fWindowNames(kListBlockSize), fWindowIndexes(kListBlockSize),
      fWindows(kListBlockSize), fPending(0)
{
	BFile file(path, B_READ_ONLY);
	status_t status = file.InitCheck();
	if (status == B_ENTRY_NOT_FOUND) {
		fStatus = B_OK;
		return;
	}
	if (status == B_OK)
		status = fSettings->Unflatten(&file);
	// A file that is not a settings message leaves the store empty; it is
	// replaced at quit.
	fStatus = status;
}

Preferences::~Preferences()
{
	{
		BAutolock guard(fLock);
		_WriteFile();
	}
	for (int32 i = 0; i < fWindowNames.CountItems(); i++) {
		delete static_cast<BString*>(fWindowNames.ItemAt(i));
		delete static_cast<int32*>(fWindowIndexes.ItemAt(i));
	}
	delete_sem(fEndSemaphore);
}

// The settings are written to a new file beside the old one, which then
// takes the old one's place in one step: a crash or a full disk during the
// write leaves the previous settings whole instead of a truncated file.
status_t Preferences::_WriteFile() const
{
	BMallocIO flat;
	status_t status = fSettings->Flatten(&flat);
	if (status != B_OK)
		return status;
	return BPrivate::ReplaceFile(fPath.String(), [&flat](int fd) {
		return BPrivate::WriteFully(fd, flat.Buffer(), flat.BufferLength());
	});
}

BString Preferences::_Key(const char* name, unsigned int index)
{
	BString key(name);
	key.Append(char(65 + index % 256), 1);
	return key;
}

BMessage* Preferences::FindPref(const char* name, unsigned int index)
{
	BString key = _Key(name, index);
	BMessage* entry = new BMessage(kLookupWhat);
	status_t status;
	{
		BAutolock guard(fLock);
		status = fSettings->FindMessage(key.String(), entry);
		fPending++;
	}
	if (status != B_OK) {
		delete entry;
		return nullptr;
	}
	return entry;
}

void Preferences::_Store(const BMessage& entry, const BString& key)
{
	fSettings->RemoveName(key.String());
	fSettings->AddMessage(key.String(), &entry);
	if (fPending-- == 1)
		release_sem(fEndSemaphore);
}

void Preferences::AddPref(BMessage* entry, const char* name, unsigned int index)
{
	if (entry == nullptr)
		return;
	BString key = _Key(name, index);
	BAutolock guard(fLock);
	_Store(*entry, key);
}

BString* Preferences::FindString(
    const char* defaultValue, const char* name, unsigned int index)
{
	BString* value = new BString(defaultValue);
	BMessage* entry = FindPref(name, index);
	const char* found;
	if (entry != nullptr && entry->FindString("str", 0, &found) == B_OK)
		value->SetTo(found);
	delete entry;
	return value;
}

void Preferences::AddString(
    const char* value, const char* name, unsigned int index)
{
	BMessage entry(kStringEntry);
	entry.AddString("str", value);
	BString key = _Key(name, index);
	BAutolock guard(fLock);
	_Store(entry, key);
}

int Preferences::FindInt(int defaultValue, const char* name, unsigned int index)
{
	int value = defaultValue;
	BMessage* entry = FindPref(name, index);
	int32 found;
	if (entry != nullptr && entry->FindInt32("int", 0, &found) == B_OK)
		value = found;
	delete entry;
	return value;
}

void Preferences::AddInt(int value, const char* name, unsigned int index)
{
	BMessage entry(kIntEntry);
	entry.AddInt32("int", value);
	BString key = _Key(name, index);
	BAutolock guard(fLock);
	_Store(entry, key);
}

int32 Preferences::_IndexOfWindow(const char* name, int32 index) const
{
	for (int32 i = 0; i < fWindows.CountItems(); i++) {
		const BString* windowName
		    = static_cast<const BString*>(fWindowNames.ItemAt(i));
		const int32* windowIndex
		    = static_cast<const int32*>(fWindowIndexes.ItemAt(i));
		if (*windowIndex == index && *windowName == name)
			return i;
	}
	return -1;
}

void Preferences::SizeWindow(const char* name, BWindow* window)
{
	if (name == nullptr || window == nullptr)
		return;
	// The lock is held throughout, so two windows of one name registering
	// at once cannot take the same index.
	BAutolock guard(fLock);
	int32 index = 0;
	while (index < kWindowsPerName && _IndexOfWindow(name, index) >= 0)
		index++;
	if (index == kWindowsPerName)
		return;

	BMessage* entry = FindPref(name, index);
	if (entry != nullptr) {
		BRect frame(0, 0, -1, -1);
		if (entry->FindRect("rect", &frame) == B_OK && frame.IsValid()) {
			// The screens may have changed since the frame was kept: the
			// window comes back where the user can reach it.
			frame = BPrivate::ReachableFrame(frame, BPrivate::ScreenAreas());
			window->MoveTo(frame.left, frame.top);
			window->ResizeTo(
			    frame.right - frame.left, frame.bottom - frame.top);
		}
		delete entry;
	}

	fWindowNames.AddItem(new BString(name));
	fWindowIndexes.AddItem(new int32(index));
	fWindows.AddItem(window);
}

void Preferences::CloseWindow(BWindow* window)
{
	BAutolock guard(fLock);
	int32 i = fWindows.IndexOf(window);
	if (i < 0)
		return;
	BString* name = static_cast<BString*>(fWindowNames.ItemAt(i));
	int32* index = static_cast<int32*>(fWindowIndexes.ItemAt(i));

	BMessage entry(kFrameEntry);
	entry.AddRect("rect", window->Frame());
	_Store(entry, _Key(name->String(), unsigned(*index)));

	delete index;
	delete name;
	fWindowNames.RemoveItem(i);
	fWindowIndexes.RemoveItem(i);
	fWindows.RemoveItem(i);
}

status_t Preferences::WaitForEnd()
{
	return acquire_sem(fEndSemaphore);
}

int32 Preferences::CountPending() const
{
	BAutolock guard(fLock);
	return fPending;
}
