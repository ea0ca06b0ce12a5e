// A program with an identity, for the tests of the roster: it carries its
// signature, version, single-launch flag and supported types as resources
// (tests/platform/app/CMakeLists.txt), and the tests give copies of it
// signatures of their own, which it reads back from its own file.
//
// It appends one line per event to the file named by the environment
// variable ROSTER_PEER_RECORD, prefixed with its team: "Launch <what>
// <note>" for a message with a "note" string, "Argv <arguments after the
// program's name>", followed by "Cwd <folder>" when the arguments are
// relative to another folder than its own, or "Cwd missing" when the
// message does not say, "Refs <name>", "Activated", "Ready". It answers:
//   'Echo'  'RPLY' with "value" + 1 and "from" naming who answered;
//   'Mesg'  'RPLY' with "Messenger", a helper looper that answers 'Echo';
//   'Hold'  never: kept unanswered until the program ends.
// It quits on B_QUIT_REQUESTED, and on its own after a few idle seconds.
// With ROSTER_PEER_SIGNALS set, it first writes there the lines "SigBlk"
// and "SigIgn" of its /proc status: the signals it was started with
// blocked and ignored.
#include <AppDefs.h>
#include <AppFileInfo.h>
#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "../../support/IdleWatchdog.h"
#include <MimeType.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const auto kIdleLimit = std::chrono::seconds(15);
// Time after an idle quit request before the program ends by force.
const auto kQuitGrace = std::chrono::seconds(3);

// The signature this copy carries: the tests sign each copy anew.
std::string OwnSignature()
{
	BFile file("/proc/self/exe", B_READ_ONLY);
	BAppFileInfo info(&file);
	char signature[B_MIME_TYPE_LENGTH];
	if (info.GetSignature(signature) != B_OK)
		return "application/x-vnd.vantrel-roster-peer";
	return signature;
}

void Record(const std::string& line)
{
	const char* path = std::getenv("ROSTER_PEER_RECORD");
	if (path == nullptr)
		return;
	int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	if (fd < 0)
		return;
	std::string text = std::to_string(getpid()) + " " + line + "\n";
	if (write(fd, text.data(), text.size()) < 0) {
		// The test sees the line missing.
	}
	close(fd);
}

bool AnswerEcho(BMessage* message, const char* from)
{
	if (message->what != 'Echo')
		return false;
	BMessage reply('RPLY');
	reply.AddInt32("value", message->GetInt32("value", 0) + 1);
	reply.AddString("from", from);
	message->SendReply(&reply);
	return true;
}

class Helper : public BLooper {
public:
	Helper() : BLooper("helper") {}
	void MessageReceived(BMessage* message) override
	{
		vttest::NoteContact();
		if (!AnswerEcho(message, "helper"))
			BLooper::MessageReceived(message);
	}
};

class PeerApp : public BApplication {
public:
	PeerApp() : BApplication(OwnSignature().c_str()) {}

	void ReadyToRun() override
	{
		fHelper = new Helper;
		fHelper->Run();
		Record("Ready");
	}

	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string line = "Argv";
		for (int32 i = 1; i < argc; i++)
			line += std::string(" ") + argv[i];
		Record(line);
		const char* folder = nullptr;
		char own[4096];
		if (CurrentMessage() == nullptr
		    || CurrentMessage()->FindString("cwd", &folder) != B_OK)
			Record("Cwd missing");
		else if (getcwd(own, sizeof(own)) == nullptr
		         || std::string(own) != folder)
			Record(std::string("Cwd ") + folder);
	}

	void RefsReceived(BMessage* message) override
	{
		entry_ref ref;
		if (message->FindRef("refs", &ref) == B_OK)
			Record(std::string("Refs ") + ref.name);
	}

	void AppActivated(bool active) override
	{
		if (active)
			Record("Activated");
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
		const char* note = nullptr;
		if (message->FindString("note", &note) == B_OK) {
			char code[5] = {char(message->what >> 24), char(message->what >> 16),
			    char(message->what >> 8), char(message->what), '\0'};
			Record(std::string("Launch ") + code + " " + note);
			return;
		}
		switch (message->what) {
		case 'Mesg': {
			BMessage reply('RPLY');
			reply.AddMessenger("Messenger", BMessenger(nullptr, fHelper));
			message->SendReply(&reply);
			break;
		}
		case 'Hold':
			fHeld.emplace_back(DetachCurrentMessage());
			break;
		default:
			BApplication::MessageReceived(message);
			break;
		}
	}

private:
	Helper* fHelper = nullptr;
	std::vector<std::unique_ptr<BMessage>> fHeld;
};

void RecordSignals()
{
	const char* path = std::getenv("ROSTER_PEER_SIGNALS");
	if (path == nullptr)
		return;
	std::ifstream status("/proc/self/status");
	std::string temporary = std::string(path) + ".new";
	std::ofstream out(temporary);
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigIgn:", 0) == 0)
			out << line << "\n";
	}
	out.close();
	std::rename(temporary.c_str(), path);
}

} // namespace

int main()
{
	RecordSignals();
	vttest::NoteContact();
	PeerApp app;
	if (app.InitCheck() != B_OK) {
		Record("Ended " + std::to_string(app.InitCheck()));
		return 0;
	}
	vttest::IdleWatchdog watchdog(kIdleLimit, kQuitGrace);
	app.Run();
	return 0;
}
