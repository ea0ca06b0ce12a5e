#include <Application.h>

#include "LooperLock.h"
#include "RemoteListener.h"

#include <AppDefs.h>
#include <Message.h>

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
    : BLooper("application"), fInitStatus(B_NO_INIT)
{
	_Init(signature);
}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper("application"), fInitStatus(B_NO_INIT)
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
	std::lock_guard<std::mutex> guard(s_appLock);
	if (be_app != nullptr) {
		// A program has one application object; the first one stays.
		fInitStatus = B_ALREADY_RUNNING;
		return;
	}
	be_app = this;
	be_app_messenger = BMessenger(nullptr, this);
	fInitStatus = B_OK;
	// From its first application object on, the program can be reached by
	// other programs of the user. A program that cannot listen still runs;
	// it is only unreachable from outside.
	BPrivate::RemoteListener::Start();
}

BApplication::~BApplication()
{
	std::lock_guard<std::mutex> guard(s_appLock);
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

thread_id BApplication::Run()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fRunCalled)
		return B_ALREADY_RUNNING;
	// Ahead of anything posted before Run(): the loop starts with it.
	_Enqueue(
	    std::make_unique<BMessage>(B_READY_TO_RUN), B_PREFERRED_TOKEN, true);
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

void BApplication::_AddWindow(BLooper* window)
{
	std::lock_guard<std::mutex> guard(fWindowsLock);
	fWindows.push_back(window);
}

void BApplication::_RemoveWindow(BLooper* window)
{
	std::lock_guard<std::mutex> guard(fWindowsLock);
	std::erase(fWindows, window);
}

bool BApplication::_QuitAllWindows()
{
	std::vector<BLooper*> windows;
	{
		std::lock_guard<std::mutex> guard(fWindowsLock);
		windows = fWindows;
	}
	for (BLooper* window : windows) {
		// Lock() fails for a window that is gone meanwhile.
		if (!window->Lock())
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
	// Other programs are found through the roster in a later step.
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
