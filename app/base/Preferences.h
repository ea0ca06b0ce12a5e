// The settings store: every persistent setting of the application, and the
// frames of its windows, in one message read from one file at start-up and
// written back whole at quit.
//
// An entry is a field of the settings message holding one nested message;
// its key is the caller's name followed by the letter 'A' + index. Windows
// register with SizeWindow() as they are built and store their frame with
// CloseWindow() as they go.
//
// The store also carries the quit hand-shake: every lookup (FindPref,
// FindString, FindInt, a registering SizeWindow) counts one pending store,
// every store (AddPref, AddString, AddInt, CloseWindow) settles one, and
// WaitForEnd() blocks until the count has come back to zero, so the
// application deletes the store only after every window has written back
// what it read.
#ifndef _PREFERENCES_H
#define _PREFERENCES_H

#include <List.h>
#include <Locker.h>
#include <OS.h>
#include <String.h>

#include <memory>

class BMessage;
class BWindow;

class Preferences {
public:
	Preferences(const char* path);
	~Preferences();

	// 0 when the file was read or did not exist yet, else the error.
	status_t Status() const { return fStatus; }

	BMessage* FindPref(const char* name, unsigned int index);
	void AddPref(BMessage* entry, const char* name, unsigned int index);
	BString* FindString(
	    const char* defaultValue, const char* name, unsigned int index);
	void AddString(const char* value, const char* name, unsigned int index);
	int FindInt(int defaultValue, const char* name, unsigned int index);
	void AddInt(int value, const char* name, unsigned int index);

	void SizeWindow(const char* name, BWindow* window);
	void CloseWindow(BWindow* window);

	status_t WaitForEnd();

	// Lookups not yet balanced by a store.
	int32 CountPending() const;

private:
	Preferences(const Preferences&) = delete;
	Preferences& operator=(const Preferences&) = delete;

	static BString _Key(const char* name, unsigned int index);
	// Replaces the entry of `key` and settles one pending store; the lock
	// must be held.
	void _Store(const BMessage& entry, const BString& key);
	int32 _IndexOfWindow(const char* name, int32 index) const;
	status_t _WriteFile() const;

	// Set when the store is made.
	BString fPath;
	status_t fStatus;
	sem_id fEndSemaphore;

	// Guarded by fLock: the settings, the windows that store into them and
	// the count of stores to come.
	mutable BLocker fLock;
	std::unique_ptr<BMessage> fSettings;
	BList fWindowNames;   // BString*, owned
	BList fWindowIndexes; // int32*, owned
	BList fWindows;       // BWindow*, not owned
	int32 fPending;
};

extern Preferences* g_Preferences;

#endif
