// The application object: the looper of the program as a whole.
//
// Unlike other loopers it runs on the thread that calls Run(), which
// returns only when the application quits; the object itself belongs to
// the caller (usually on main's stack) and is not deleted by quitting.
// Run() makes ReadyToRun() the first thing the loop does. be_app points to
// the one application object while it exists, and be_app_messenger
// addresses it.
//
// Building the application object registers the program with the roster
// (Roster.h): as running, and as the program file of its signature when
// the file carries that signature in its resources. Such a program also
// gets its launch messages: the roster's initial messages and, when it was
// given arguments, B_ARGV_RECEIVED; they are handled before ReadyToRun().
// A program whose file flags it B_SINGLE_LAUNCH or B_EXCLUSIVE_LAUNCH,
// started while another instance of its signature runs, hands its launch
// messages to that instance and activates it instead (B_APP_ACTIVATED);
// its own InitCheck() then gives B_ALREADY_RUNNING, so that Run() returns
// at once and the program ends when main returns.
//
// The application knows the windows of the program (loopers that register
// themselves); its default QuitRequested() asks each of them to quit and
// agrees only when all do.
#ifndef _APPLICATION_H
#define _APPLICATION_H

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BMessage;
class BWindow;
struct app_info;

class BCursor;

class BApplication : public BLooper {
public:
	// The signature must be a MIME type of supertype "application";
	// otherwise, or when another application object exists, InitCheck()
	// tells why and Run() returns at once.
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	virtual ~BApplication();

	status_t InitCheck() const { return fInitStatus; }
	const char* Signature() const { return fSignature.c_str(); }

	// Loops on the calling thread until the application quits; returns
	// that thread's id, or an error without looping. Afterwards the
	// application stays locked by that thread until it is destroyed, so
	// other threads can no longer take it.
	virtual thread_id Run();
	// From the application's own thread the loop ends after the current
	// message; from any other thread a quit request is queued.
	virtual void Quit();
	virtual bool QuitRequested();

	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AboutRequested();
	// B_APP_ACTIVATED: the program was brought to the front (or left it).
	virtual void AppActivated(bool active);

	// Shows the cursor over every window of the program, until another
	// is set; B_CURSOR_SYSTEM_DEFAULT (or null) goes back to the usual
	// one. With `sync` the call returns once the display shows it. From
	// any thread; nothing happens without a display.
	void SetCursor(const BCursor* cursor, bool sync = true);

	// This program as the roster knows it: its signature, its file, its
	// team, its launch flags and the thread of its loop (-1 before Run()).
	status_t GetAppInfo(app_info* info) const;

	virtual void MessageReceived(BMessage* message);
	virtual void DispatchMessage(BMessage* message, BHandler* handler);

	int32 CountWindows() const;
	// The window at `index` in the order they were made, or null. Lock it
	// before use: it may go at any time.
	BWindow* WindowAt(int32 index) const;

private:
	friend class BLooper;
	friend class BMessenger;
	friend class BWindow;

	void _Init(const char* signature);
	// Takes the launch messages, hands them over to a running instance or
	// registers this one; false when they were handed over.
	bool _RegisterOrHandOver();
	// The windows of the application object of the moment, if there is
	// one.
	static void _AddWindow(BLooper* window);
	static void _RemoveWindow(BLooper* window);
	// A window of the list, named so that it may go meanwhile.
	struct WindowRef {
		BMessenger messenger;
		bool neverShown;
	};
	std::vector<WindowRef> _WindowRefs() const;
	// Raises the shown windows when another start of the program hands
	// over to this one.
	void _BringWindowsToFront();
	// Asks every window to quit; false as soon as one refuses.
	bool _QuitAllWindows();
	// A messenger to this program's application if it has `signature`.
	static status_t _FindBySignature(const char* signature, BMessenger* target);
	// Where replies go when a sender names no handler for them: the
	// application, or nowhere (an invalid messenger) without one.
	static BMessenger _DefaultReplyTo();

	std::string fSignature;
	status_t fInitStatus;
	mutable std::mutex fWindowsLock;
	std::vector<BLooper*> fWindows;
	uint32 fFlags;
	bool fCarriesSignature;
	// Handled before ReadyToRun(); emptied by Run().
	std::vector<BMessage> fLaunchMessages;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;

#endif
