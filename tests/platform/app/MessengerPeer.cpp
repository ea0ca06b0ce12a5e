// A second program for the tests of messengers between programs.
//
// It runs an application and a helper looper, writes "<team> <looper
// token> <handler token>" of its application to the descriptor named by
// its first argument, and then answers:
//   'Ping'  counted, no reply;
//   'Cnt?'  'RPLY' with the int32 "count" of pings so far;
//   'Echo'  'RPLY' with "value" + 1, the "blob" data sent back and "from"
//           naming who answered (the helper answers 'Echo' too);
//   'Mesg'  'RPLY' with the messenger "Messenger" of the helper;
//   'Drop'  nothing: the message is dropped unanswered;
//   'Hold'  kept unanswered until the program ends;
//   'Busy'  the application does nothing else, as a window that shows an
//           alert, until the helper is sent 'Free' (or for 30 seconds at
//           most); the helper answers 'Bsy?' with the bool "busy".
// It quits on B_QUIT_REQUESTED, and on its own after a few seconds
// without a message, so that a failed test never leaves it behind.
#include <AppDefs.h>
#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "../../support/IdleWatchdog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const auto kIdleLimit = std::chrono::seconds(8);
// Time after an idle quit request before the program ends by force.
const auto kQuitGrace = std::chrono::seconds(3);


// Answers 'Echo' for both the application and the helper.
bool AnswerEcho(BMessage* message, const char* from)
{
	if (message->what != 'Echo')
		return false;
	BMessage reply('RPLY');
	reply.AddInt32("value", message->GetInt32("value", 0) + 1);
	reply.AddString("from", from);
	const void* blob = nullptr;
	ssize_t size = 0;
	if (message->FindData("blob", B_RAW_TYPE, &blob, &size) == B_OK)
		reply.AddData("blob", B_RAW_TYPE, blob, size);
	message->SendReply(&reply);
	return true;
}

// The application's busy spell, ended from the helper's thread.
std::mutex s_busyLock;
std::condition_variable s_busyEnded;
bool s_busy = false;

class Helper : public BLooper {
public:
	Helper() : BLooper("helper") {}

	void MessageReceived(BMessage* message) override
	{
		vttest::NoteContact();
		if (message->what == 'Free') {
			std::lock_guard<std::mutex> guard(s_busyLock);
			s_busy = false;
			s_busyEnded.notify_all();
			return;
		}
		if (message->what == 'Bsy?') {
			BMessage reply('RPLY');
			{
				std::lock_guard<std::mutex> guard(s_busyLock);
				reply.AddBool("busy", s_busy);
			}
			message->SendReply(&reply);
			return;
		}
		if (!AnswerEcho(message, "helper"))
			BLooper::MessageReceived(message);
	}
};

class PeerApp : public BApplication {
public:
	explicit PeerApp(int reportFd)
	    : BApplication("application/x-vnd.vantrel-messenger-peer"),
	      fReportFd(reportFd)
	{
	}

	void ReadyToRun() override
	{
		fHelper = new Helper;
		fHelper->Run();
		std::string line
		    = std::to_string(current_team()) + " "
		      + std::to_string(be_app_messenger.LooperToken()) + " "
		      + std::to_string(be_app_messenger.HandlerToken()) + "\n";
		if (write(fReportFd, line.data(), line.size()) < 0)
			Quit();
		close(fReportFd);
	}

	bool QuitRequested() override
	{
		if (fHelper != nullptr && fHelper->Lock())
			fHelper->Quit();
		fHelper = nullptr;
		return true;
	}

	void MessageReceived(BMessage* message) override
	{
		vttest::NoteContact();
		if (AnswerEcho(message, "application"))
			return;
		switch (message->what) {
		case 'Ping':
			fPings++;
			break;
		case 'Cnt?': {
			BMessage reply('RPLY');
			reply.AddInt32("count", fPings);
			message->SendReply(&reply);
			break;
		}
		case 'Mesg': {
			BMessage reply('RPLY');
			reply.AddMessenger("Messenger", BMessenger(nullptr, fHelper));
			message->SendReply(&reply);
			break;
		}
		case 'Drop':
			break;
		case 'Hold':
			fHeld.emplace_back(DetachCurrentMessage());
			break;
		case 'Busy': {
			// Busy is not idle: the watchdog hears of it all along.
			std::unique_lock<std::mutex> guard(s_busyLock);
			s_busy = true;
			for (int i = 0; i < 60 && s_busy; i++) {
				vttest::NoteContact();
				s_busyEnded.wait_for(guard, std::chrono::milliseconds(500), [] { return !s_busy; });
			}
			vttest::NoteContact();
			break;
		}
		default:
			BApplication::MessageReceived(message);
			break;
		}
	}

private:
	int fReportFd;
	Helper* fHelper = nullptr;
	int32 fPings = 0;
	std::vector<std::unique_ptr<BMessage>> fHeld;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2)
		return 2;
	vttest::NoteContact();
	PeerApp app(std::atoi(argv[1]));
	if (app.InitCheck() != B_OK)
		return 1;
	vttest::IdleWatchdog watchdog(kIdleLimit, kQuitGrace);
	app.Run();
	return 0;
}
