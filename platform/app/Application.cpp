#include <Application.h>

#include "AppLauncher.h"
#include "AppRegistry.h"
#include "LooperLock.h"
#include "RemoteListener.h"
#include "../interface/server/DisplayServer.h"

#include <AppDefs.h>
#include <Message.h>
#include <Roster.h>
#include <Window.h>

#include <unistd.h>

#include <cstring>
#include <strings.h>

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

// Guards be_app and be_app_messenger for threads that look the
// application up while it is being built or destroyed.
std::mutex s_appLock;

const size_t kMaxSignatureLength = 255;
const char kSupertype[] = "application/";

// A MIME type "application/<subtype>"; the subtype is a MIME token.
bool IsApplicationSignature(const char* signature)
{
	if (signature == nullptr || std::strlen(signature) >= kMaxSignatureLength)
		return false;
	size_t prefixLength = sizeof(kSupertype) - 1;
	if (strncasecmp(signature, kSupertype, prefixLength) != 0)
		return false;
	const char* subtype = signature + prefixLength;
	if (*subtype == '\0')
		return false;
	for (; *subtype != '\0'; subtype++) {
		unsigned char c = static_cast<unsigned char>(*subtype);
		if (c <= ' ' || c >= 0x7f || std::strchr("()<>@,;:\\\"/[]?=", c))
			return false;
	}
	return true;
}

} // namespace

BApplication::BApplication(const char* signature)
    : BLooper("application"), fInitStatus(B_NO_INIT),
      fFlags(B_MULTIPLE_LAUNCH), fCarriesSignature(false)
{
	_Init(signature);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application"), fInitStatus(B_NO_INIT),
      fFlags(B_MULTIPLE_LAUNCH), fCarriesSignature(false)
{
	_Init(signature);
	if (error != nullptr)
		*error = fInitStatus;
}

void BApplication::_Init(const char* signature)
{
	if (!IsApplicationSignature(signature)) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	fSignature = signature;
	{
		std::lock_guard<std::mutex> guard(s_appLock);
		if (be_app != nullptr) {
			// A program has one application object; the first one stays.
			fInitStatus = B_ALREADY_RUNNING;
			return;
		}
		be_app = this;
		be_app_messenger = BMessenger(nullptr, this);
		fInitStatus = B_OK;
	}
	if (!_RegisterOrHandOver())
		fInitStatus = B_ALREADY_RUNNING;
}

bool BApplication::_RegisterOrHandOver()
{
	using BPrivate::AppLauncher;
	using BPrivate::AppRegistry;

	std::string path = AppLauncher::OwnExecutable();
	std::string carried;
	uint32 flags = B_MULTIPLE_LAUNCH;
	fCarriesSignature = AppRegistry::ReadIdentity(path, &carried, &flags)
	                    && strcasecmp(carried.c_str(), fSignature.c_str()) == 0;
	if (fCarriesSignature)
		fFlags = flags;

	// Arguments count as launch messages only for a program that carries
	// its identity: a bare tool that builds an application object (a test
	// runner, say) takes its command line for itself.
	std::vector<BMessage> messages;
	std::vector<std::string> arguments = AppLauncher::OwnArguments();
	if (fCarriesSignature && arguments.size() > 1) {
		BMessage argv(B_ARGV_RECEIVED);
		argv.AddInt32("argc", static_cast<int32>(arguments.size()));
		for (const std::string& argument : arguments)
			argv.AddString("argv", argument.c_str());
		char folder[4096];
		if (getcwd(folder, sizeof(folder)) != nullptr)
			argv.AddString("cwd", folder);
		messages.push_back(argv);
	}
	for (BMessage& message : AppLauncher::TakeLaunchMessages())
		messages.push_back(message);

	// The check for a running instance and this one's registration are one
	// step for all programs of the signature, so two started together
	// cannot both believe they are the first.
	int lock = AppRegistry::Lock(fSignature.c_str());
	AppRegistry::Running running;
	if ((fFlags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH
	    && AppRegistry::FindRunning(
	           fSignature.c_str(), &running, current_team())
	           == B_OK) {
		AppRegistry::Unlock(lock);
		BMessenger target;
		target.SetTo(running.team, running.looperToken, running.handlerToken);
		for (BMessage& message : messages)
			target.SendMessage(&message, BMessenger(), 2000000);
		BMessage activate(B_APP_ACTIVATED);
		activate.AddBool("active", true);
		target.SendMessage(&activate, BMessenger(), 2000000);
		return false;
	}
	// From its first application object on, the program can be reached by
	// other programs of the user. A program that cannot listen still runs;
	// it is only unreachable from outside.
	BPrivate::RemoteListener::Start();
	AppRegistry::Running self;
	self.signature = fSignature;
	self.path = path;
	self.flags = fFlags;
	self.team = current_team();
	self.looperToken = be_app_messenger.LooperToken();
	self.handlerToken = be_app_messenger.HandlerToken();
	// The program file first: whoever sees the program running finds its
	// file too. Unregistered, the program runs all the same; it is only
	// not found.
	if (fCarriesSignature)
		AppRegistry::SetProgramFile(fSignature.c_str(), path.c_str());
	AppRegistry::AddRunning(self);
	AppRegistry::Unlock(lock);
	fLaunchMessages = std::move(messages);
	return true;
}

BApplication::~BApplication()
{
	bool wasTheApplication = false;
	{
		std::lock_guard<std::mutex> guard(s_appLock);
		if (be_app == this && fInitStatus == B_OK)
			BPrivate::AppRegistry::RemoveRunning();
		if (be_app == this) {
			be_app = nullptr;
			be_app_messenger = BMessenger();
			wasTheApplication = true;
		}
	}
	// The program is ending: its display goes first at exit, while Qt's
	// globals still live.
	if (wasTheApplication && fRunCalled)
		BPrivate::DisplayServer::ShutdownFirstAtExit();
}

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunCalled)
		return B_ALREADY_RUNNING;
	// Ahead of anything posted before Run(): the loop starts with the
	// launch messages, in the order they came, then ReadyToRun().
	_Enqueue(
	    std::make_unique<BMessage>(B_READY_TO_RUN), B_PREFERRED_TOKEN, true);
	for (auto message = fLaunchMessages.rbegin();
	     message != fLaunchMessages.rend(); ++message) {
		_Enqueue(std::make_unique<BMessage>(*message), B_PREFERRED_TOKEN, true);
	}
	fLaunchMessages.clear();
	_TakeOverCallingThread();
	_Loop();
	return Thread();
}

void BApplication::Quit()
{
	thread_id self = find_thread(nullptr);
	if (fRunCalled && Thread() == self && fLock->Owner() == self) {
		fTerminating = true;
		return;
	}
	// The loop ends when it reaches the request. Nobody waits here: the
	// application belongs to whoever called Run(), not to its loop.
	PostMessage(_QUIT_);
}

bool BApplication::QuitRequested()
{
	return _QuitAllWindows();
}

void BApplication::ReadyToRun() {}

void BApplication::ArgvReceived(int32 /*argc*/, char** /*argv*/) {}

void BApplication::RefsReceived(BMessage* /*message*/) {}

void BApplication::AboutRequested() {}

void BApplication::AppActivated(bool /*active*/) {}

status_t BApplication::GetAppInfo(app_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	app_info result;
	result.thread = fRunCalled ? Thread() : -1;
	result.team = current_team();
	result.flags = fFlags;
	std::string path = BPrivate::AppLauncher::OwnExecutable();
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return B_ERROR;
	std::string folder = slash == 0 ? "/" : path.substr(0, slash);
	result.ref = entry_ref(folder.c_str(), path.c_str() + slash + 1);
	std::strncpy(
	    result.signature, fSignature.c_str(), sizeof(result.signature) - 1);
	*info = result;
	return B_OK;
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr || handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
	case B_READY_TO_RUN:
		ReadyToRun();
		break;
	case B_ARGV_RECEIVED: {
		// "argc" and as many "argv" strings; a short list is refused.
		int32 argc = 0;
		if (message->FindInt32("argc", &argc) != B_OK || argc <= 0)
			break;
		std::vector<char*> argv;
		const char* argument = nullptr;
		for (int32 i = 0;
		     i < argc && message->FindString("argv", i, &argument) == B_OK;
		     i++) {
			argv.push_back(const_cast<char*>(argument));
		}
		if (static_cast<int32>(argv.size()) != argc)
			break;
		argv.push_back(nullptr);
		ArgvReceived(argc, argv.data());
		break;
	}
	case B_REFS_RECEIVED:
		RefsReceived(message);
		break;
	case B_ABOUT_REQUESTED:
		AboutRequested();
		break;
	case B_APP_ACTIVATED: {
		bool active = true;
		message->FindBool("active", &active);
		if (active)
			_BringWindowsToFront();
		AppActivated(active);
		break;
	}
	default:
		BLooper::DispatchMessage(message, handler);
		break;
	}
}

int32 BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fWindowsLock);
	return static_cast<int32>(fWindows.size());
}

BWindow* BApplication::WindowAt(int32 index) const
{
	std::lock_guard<std::mutex> guard(fWindowsLock);
	if (index < 0 || size_t(index) >= fWindows.size())
		return nullptr;
	return dynamic_cast<BWindow*>(fWindows[size_t(index)]);
}

void BApplication::_AddWindow(BLooper* window)
{
	// be_app may go on another thread meanwhile: it is read, and its list
	// changed, under the lock that its destructor takes to clear it.
	std::lock_guard<std::mutex> appGuard(s_appLock);
	if (be_app == nullptr)
		return;
	std::lock_guard<std::mutex> guard(be_app->fWindowsLock);
	be_app->fWindows.push_back(window);
}

void BApplication::_RemoveWindow(BLooper* window)
{
	std::lock_guard<std::mutex> appGuard(s_appLock);
	if (be_app == nullptr)
		return;
	std::lock_guard<std::mutex> guard(be_app->fWindowsLock);
	std::erase(be_app->fWindows, window);
}

std::vector<BApplication::WindowRef> BApplication::_WindowRefs() const
{
	// A window leaves the list first thing in its destructor, so every
	// window in it is whole enough to name: messengers find a window that
	// goes later gone, where a pointer would find freed memory.
	std::vector<WindowRef> windows;
	std::lock_guard<std::mutex> guard(fWindowsLock);
	for (BLooper* window : fWindows)
		windows.push_back({BMessenger(window), window->Thread() < 0});
	return windows;
}

void BApplication::_BringWindowsToFront()
{
	// The oldest window (the main window, as a rule) comes last, so that it
	// ends up on top and active.
	std::vector<WindowRef> windows = _WindowRefs();
	for (auto ref = windows.rbegin(); ref != windows.rend(); ++ref) {
		// A window never shown is still locked by the thread that made it,
		// so it is left alone.
		BLooper* looper = nullptr;
		if (ref->neverShown || !ref->messenger.LockTarget())
			continue;
		ref->messenger.Target(&looper);
		if (looper == nullptr)
			continue;
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window != nullptr && !window->IsHidden())
			window->Activate(true);
		looper->Unlock();
	}
}

bool BApplication::_QuitAllWindows()
{
	for (const WindowRef& ref : _WindowRefs()) {
		// A window that was never shown is locked by the thread that made
		// it, maybe for good: only that thread can quit it, and waiting for
		// it would hang the quit. A window that is gone meanwhile cannot be
		// locked.
		const bool locked = ref.neverShown
		                        ? ref.messenger.LockTargetWithTimeout(100000) == B_OK
		                        : ref.messenger.LockTarget();
		if (!locked)
			continue;
		BLooper* window = nullptr;
		ref.messenger.Target(&window);
		if (window == nullptr)
			continue;
		if (!window->QuitRequested()) {
			window->Unlock();
			return false;
		}
		window->Quit();
	}
	return true;
}

status_t BApplication::_FindBySignature(
    const char* signature, BMessenger* target)
{
	if (!IsApplicationSignature(signature))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(s_appLock);
	if (be_app == nullptr
	    || strcasecmp(be_app->fSignature.c_str(), signature) != 0)
		return B_BAD_TEAM_ID;
	*target = be_app_messenger;
	return B_OK;
}

BMessenger BApplication::_DefaultReplyTo()
{
	std::lock_guard<std::mutex> guard(s_appLock);
	return be_app_messenger;
}
