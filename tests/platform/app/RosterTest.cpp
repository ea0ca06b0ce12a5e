#include "RosterTestSupport.h"

#include "AppRegistry.h"
#include "RemotePort.h"

#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <FindDirectory.h>
#include <Path.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using BPrivate::AppRegistry;
using BPrivate::RemotePort;
using vttest::Eventually;
using vttest::PeerEvents;
using vttest::RosterRoot;

namespace fs = std::filesystem;

namespace {

const bool s_rootMade = !RosterRoot().empty();

// Each test signs its copies with signatures of its own.
class Roster : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(s_rootMade);
		static int s_case = 0;
		fCase = std::to_string(getpid()) + "-" + std::to_string(++s_case);
		fSignature = "application/x-vnd.roster-test-" + fCase;
		fFolder = RosterRoot() / ("case-" + fCase);
	}

	void TearDown() override { vttest::QuitAll(fSignature); }

	fs::path Install(const std::string& name = "peer")
	{
		return vttest::InstallPeer(fFolder, name, fSignature);
	}

	// Starts the file as a program of its own, as a shell would.
	pid_t Start(const fs::path& path, std::vector<std::string> args = {})
	{
		args.insert(args.begin(), path.string());
		std::vector<char*> argv;
		for (std::string& argument : args)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		pid_t pid = -1;
		EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr,
		              argv.data(), environ),
		    0);
		return pid;
	}

	// The exit code of a child started by Start(), or -1 (killed) when it
	// did not end in time.
	int ExitCode(pid_t pid)
	{
		int status = 0;
		if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
			kill(pid, SIGKILL);
			waitpid(pid, nullptr, 0);
			return -1;
		}
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	bool WaitForEvents(team_id team, size_t count)
	{
		return Eventually([&] { return PeerEvents(team).size() >= count; });
	}

	team_id WaitUntilRunning()
	{
		app_info info;
		EXPECT_TRUE(Eventually([&] {
			return be_roster->GetAppInfo(fSignature.c_str(), &info) == B_OK;
		}));
		return info.team;
	}

	std::string fCase;
	std::string fSignature;
	fs::path fFolder;
};

std::string PathOf(const entry_ref& ref)
{
	return std::string(ref.directory) + "/" + ref.name;
}

TEST_F(Roster, FindAppBeforeAndAfterTheProgramRan)
{
	fs::path peer = Install();
	entry_ref ref;
	// Outside the registry, this program's folder and PATH, nobody knows it.
	EXPECT_EQ(be_roster->FindApp(fSignature.c_str(), &ref),
	    B_LAUNCH_FAILED_APP_NOT_FOUND);
	EXPECT_FALSE(ref.IsSet());

	pid_t pid = Start(peer);
	ASSERT_EQ(WaitUntilRunning(), pid);
	ASSERT_EQ(be_roster->FindApp(fSignature.c_str(), &ref), B_OK);
	EXPECT_EQ(PathOf(ref), peer.string());
	vttest::QuitAll(fSignature);
	EXPECT_EQ(ExitCode(pid), 0);

	// Remembered after it quit, case ignored in the signature.
	std::string upper = fSignature;
	for (char& c : upper)
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	entry_ref again;
	ASSERT_EQ(be_roster->FindApp(upper.c_str(), &again), B_OK);
	EXPECT_EQ(again, ref);
}

TEST_F(Roster, FindAppBelievesOnlyTheFileItself)
{
	fs::path peer = Install();
	pid_t pid = Start(peer);
	ASSERT_EQ(WaitUntilRunning(), pid);
	vttest::QuitAll(fSignature);
	ASSERT_EQ(ExitCode(pid), 0);

	// The registered file now carries another signature, then is gone.
	entry_ref ref;
	ASSERT_TRUE(vttest::Sign(peer, fSignature + "-other"));
	EXPECT_EQ(be_roster->FindApp(fSignature.c_str(), &ref),
	    B_LAUNCH_FAILED_APP_NOT_FOUND);
	fs::remove(peer);
	EXPECT_EQ(be_roster->FindApp(fSignature.c_str(), &ref),
	    B_LAUNCH_FAILED_APP_NOT_FOUND);

	// A folder of PATH is searched.
	fs::path inPath = vttest::InstallPeer(RosterRoot() / "bin", "peer-" + fCase, fSignature);
	ASSERT_EQ(be_roster->FindApp(fSignature.c_str(), &ref), B_OK);
	EXPECT_EQ(PathOf(ref), inPath.string());
	fs::remove(inPath);

	// So is the folder of this program, where the build put the peer.
	ASSERT_EQ(be_roster->FindApp("application/x-vnd.vantrel-roster-peer", &ref),
	    B_OK);
	EXPECT_EQ(PathOf(ref), fs::canonical(VTL_ROSTER_PEER).string());

	for (const char* bad :
	    {"", "application/", "text/plain/x", "application/.."}) {
		EXPECT_NE(be_roster->FindApp(bad, &ref), B_OK) << bad;
	}
	EXPECT_EQ(be_roster->FindApp(nullptr, &ref), B_BAD_VALUE);
	EXPECT_EQ(be_roster->FindApp(fSignature.c_str(), nullptr), B_BAD_VALUE);
}

TEST_F(Roster, LaunchDeliversItsMessagesBeforeReadyToRun)
{
	Install();
	// The file is found through this program's registry entry.
	ASSERT_EQ(BPrivate::AppRegistry::SetProgramFile(
	              fSignature.c_str(), (fFolder / "peer").c_str()),
	    B_OK);
	EXPECT_FALSE(be_roster->IsRunning(fSignature.c_str()));
	BMessage initial('Init');
	initial.AddString("note", "first");
	team_id team = -1;
	ASSERT_EQ(be_roster->Launch(fSignature.c_str(), &initial, &team), B_OK);
	ASSERT_GT(team, 0);
	ASSERT_TRUE(WaitForEvents(team, 2));
	EXPECT_EQ(PeerEvents(team),
	    (std::vector<std::string>{"Launch Init first", "Ready"}));

	app_info info;
	ASSERT_EQ(be_roster->GetAppInfo(fSignature.c_str(), &info), B_OK);
	EXPECT_EQ(info.team, team);
	EXPECT_EQ(info.flags & B_LAUNCH_MASK, uint32(B_SINGLE_LAUNCH));
	EXPECT_STREQ(info.signature, fSignature.c_str());
	EXPECT_EQ(PathOf(info.ref), (fFolder / "peer").string());
	EXPECT_TRUE(be_roster->IsRunning(fSignature.c_str()));
	EXPECT_EQ(be_roster->TeamFor(fSignature.c_str()), team);

	vttest::QuitAll(fSignature);
	EXPECT_FALSE(be_roster->IsRunning(fSignature.c_str()));
	EXPECT_EQ(be_roster->GetAppInfo(fSignature.c_str(), &info), B_ERROR);
}

TEST_F(Roster, LaunchWithAListOrArguments)
{
	Install();
	BPrivate::AppRegistry::SetProgramFile(
	    fSignature.c_str(), (fFolder / "peer").c_str());
	BMessage first('One ');
	first.AddString("note", "a");
	BMessage second('Two ');
	second.AddString("note", "b");
	BList list;
	list.AddItem(&first);
	list.AddItem(&second);
	team_id team = -1;
	ASSERT_EQ(be_roster->Launch(fSignature.c_str(), &list, &team), B_OK);
	ASSERT_TRUE(WaitForEvents(team, 3));
	EXPECT_EQ(PeerEvents(team),
	    (std::vector<std::string>{"Launch One  a", "Launch Two  b", "Ready"}));
	vttest::QuitAll(fSignature);

	const char* args[] = {"x.txt", "y z"};
	ASSERT_EQ(be_roster->Launch(fSignature.c_str(), 2, args, &team), B_OK);
	ASSERT_TRUE(WaitForEvents(team, 2));
	EXPECT_EQ(PeerEvents(team),
	    (std::vector<std::string>{"Argv x.txt y z", "Ready"}));

	EXPECT_EQ(be_roster->Launch(fSignature.c_str(), 1, nullptr), B_BAD_VALUE);
	EXPECT_EQ(be_roster->Launch("application/x-vnd.nobody-at-all"),
	    B_LAUNCH_FAILED_APP_NOT_FOUND);
}

TEST_F(Roster, SingleLaunchHandsOverToTheRunningInstance)
{
	fs::path peer = Install();
	pid_t first = Start(peer);
	ASSERT_EQ(WaitUntilRunning(), first);
	ASSERT_TRUE(WaitForEvents(first, 1));

	// A second start by hand: its arguments go to the first, which is
	// activated, and the new process ends at once.
	pid_t second = Start(peer, {"points.txt"});
	EXPECT_EQ(ExitCode(second), 0);
	ASSERT_TRUE(WaitForEvents(first, 3));
	EXPECT_EQ(PeerEvents(first),
	    (std::vector<std::string>{"Ready", "Argv points.txt", "Activated"}));
	EXPECT_EQ(PeerEvents(second), std::vector<std::string>{"Ended "
	                                  + std::to_string(B_ALREADY_RUNNING)});

	// Launching by signature does the same, and names the running team.
	BMessage refs(B_REFS_RECEIVED);
	entry_ref ref("/tmp", "picture.png");
	refs.AddRef("refs", &ref);
	team_id team = -1;
	EXPECT_EQ(be_roster->Launch(fSignature.c_str(), &refs, &team),
	    B_ALREADY_RUNNING);
	EXPECT_EQ(team, first);
	ASSERT_TRUE(WaitForEvents(first, 5));
	std::vector<std::string> events = PeerEvents(first);
	EXPECT_EQ(std::vector<std::string>(events.begin() + 3, events.end()),
	    (std::vector<std::string>{"Refs picture.png", "Activated"}));
	EXPECT_EQ(be_roster->TeamFor(fSignature.c_str()), first);
	vttest::QuitAll(fSignature);
	EXPECT_EQ(ExitCode(first), 0);
}

TEST_F(Roster, HandedOverArgumentsKeepTheirFolder)
{
	fs::path peer = Install();
	pid_t first = Start(peer);
	ASSERT_EQ(WaitUntilRunning(), first);
	ASSERT_TRUE(WaitForEvents(first, 1));

	// Relative arguments name files of the launcher's folder, not of the
	// running instance's.
	fs::path before = fs::current_path();
	fs::current_path(fFolder);
	const char* args[] = {"notes.txt"};
	team_id team = -1;
	status_t status = be_roster->Launch(fSignature.c_str(), 1, args, &team);
	fs::current_path(before);
	EXPECT_EQ(status, B_ALREADY_RUNNING);
	EXPECT_EQ(team, first);
	ASSERT_TRUE(WaitForEvents(first, 4));
	EXPECT_EQ(
	    PeerEvents(first), (std::vector<std::string>{"Ready", "Argv notes.txt",
	                           "Cwd " + fFolder.string(), "Activated"}));
	vttest::QuitAll(fSignature);
	EXPECT_EQ(ExitCode(first), 0);
}

TEST_F(Roster, LaunchOfAFileRunsTheOpener)
{
	fs::path opened = RosterRoot() / "opened";
	fs::remove(opened);
	fs::create_directories(fFolder);
	std::ofstream(fFolder / "index.html") << "<html></html>";
	entry_ref ref((fFolder).c_str(), "index.html");
	EXPECT_EQ(be_roster->Launch(&ref), B_OK);
	ASSERT_TRUE(Eventually([&] { return !vttest::ReadLines(opened).empty(); }));
	// One argument, as it stands, with no shell in between.
	EXPECT_EQ(vttest::ReadLines(opened),
	    std::vector<std::string>{(fFolder / "index.html").string()});

	entry_ref missing(fFolder.c_str(), "missing.html");
	EXPECT_EQ(be_roster->Launch(&missing), B_ENTRY_NOT_FOUND);
	entry_ref unset;
	EXPECT_EQ(be_roster->Launch(&unset), B_BAD_VALUE);

	// An opener that does not exist fails the launch.
	std::string opener = std::getenv("VTL_OPENER");
	setenv("VTL_OPENER", (fFolder / "no-such-opener").c_str(), 1);
	EXPECT_NE(be_roster->Launch(&ref), B_OK);
	setenv("VTL_OPENER", opener.c_str(), 1);

	// A program of ours is run as a program, not opened.
	fs::path peer = Install();
	entry_ref program(fFolder.c_str(), "peer");
	team_id team = -1;
	EXPECT_EQ(be_roster->Launch(&program, nullptr, &team), B_OK);
	EXPECT_EQ(WaitUntilRunning(), team);
}

TEST_F(Roster, LaunchOfAProgramFileStartsThatFile)
{
	// Another copy with the same signature waits in PATH, and the file
	// cannot be registered: its name in the registry is taken by a folder.
	fs::path peer = Install();
	fs::path other = vttest::InstallPeer(
	    RosterRoot() / "bin", "peer-" + fCase, fSignature);
	BPath config;
	ASSERT_EQ(find_directory(B_USER_CONFIG_DIRECTORY, &config, true), B_OK);
	fs::path blocker = fs::path(config.Path()) / "apps"
	                   / AppRegistry::FileName(fSignature.c_str());
	fs::create_directories(blocker / "inside");

	entry_ref ref(fFolder.c_str(), "peer");
	team_id team = -1;
	EXPECT_EQ(be_roster->Launch(&ref, nullptr, &team), B_OK);
	app_info info;
	EXPECT_TRUE(Eventually(
	    [&] { return be_roster->GetRunningAppInfo(team, &info) == B_OK; }));
	EXPECT_EQ(PathOf(info.ref), peer.string());
	vttest::QuitAll(fSignature);
	fs::remove(other);
	fs::remove_all(blocker);
}

TEST_F(Roster, LaunchedProgramsStartWithDefaultSignals)
{
	Install();
	ASSERT_EQ(AppRegistry::SetProgramFile(
	              fSignature.c_str(), (fFolder / "peer").c_str()),
	    B_OK);
	fs::path record = fFolder / "signals";
	setenv("ROSTER_PEER_SIGNALS", record.c_str(), 1);

	// A program that keeps signals for one thread of its own blocks them in
	// the others, and may ignore some; what it starts must not inherit that.
	sigset_t blocked, previous;
	sigemptyset(&blocked);
	sigaddset(&blocked, SIGTERM);
	sigaddset(&blocked, SIGUSR1);
	ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
	struct sigaction ignore = {}, old = {};
	ignore.sa_handler = SIG_IGN;
	sigaction(SIGUSR2, &ignore, &old);
	team_id team = -1;
	status_t status = be_roster->Launch(fSignature.c_str(), 0, nullptr, &team);
	sigaction(SIGUSR2, &old, nullptr);
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	unsetenv("ROSTER_PEER_SIGNALS");

	ASSERT_EQ(status, B_OK);
	ASSERT_TRUE(Eventually([&] { return fs::exists(record); }));
	// The masks in hex, a bit per signal. The C library's own signals past
	// SIGRTMIN are its business.
	std::vector<std::string> lines = vttest::ReadLines(record);
	ASSERT_EQ(lines.size(), 2u);
	uint64 masks[2] = {};
	for (size_t i = 0; i < 2; i++) {
		ASSERT_EQ(lines[i].compare(0, 3, "Sig"), 0) << lines[i];
		masks[i] = std::stoull(
		    lines[i].substr(lines[i].find('\t') + 1), nullptr, 16);
	}
	auto Bit = [](int signal) { return uint64(1) << (signal - 1); };
	EXPECT_EQ(masks[0] & (Bit(SIGTERM) | Bit(SIGUSR1)), 0u) << lines[0];
	EXPECT_EQ(masks[0] & (Bit(SIGSEGV) | Bit(SIGPIPE)), 0u) << lines[0];
	EXPECT_EQ(masks[1] & Bit(SIGUSR2), 0u) << lines[1];
}

TEST(RosterApplication, GetAppInfoDescribesThisProgram)
{
	ASSERT_TRUE(s_rootMade);
	BApplication app("application/x-vnd.roster-test-self");
	ASSERT_EQ(app.InitCheck(), B_OK);
	app_info info;
	ASSERT_EQ(app.GetAppInfo(&info), B_OK);
	EXPECT_EQ(info.team, getpid());
	EXPECT_EQ(info.thread, -1) << "no loop runs yet";
	EXPECT_STREQ(info.signature, "application/x-vnd.roster-test-self");
	EXPECT_EQ(PathOf(info.ref), fs::read_symlink("/proc/self/exe").string());
	// The test program carries no identity: it may run several times.
	EXPECT_EQ(info.flags, uint32(B_MULTIPLE_LAUNCH));
	EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);

	// The roster sees it running, and a messenger by signature reaches it.
	app_info seen;
	ASSERT_EQ(be_roster->GetAppInfo("application/x-vnd.roster-test-self", &seen),
	    B_OK);
	EXPECT_EQ(seen.team, getpid());
	BMessenger self("application/x-vnd.roster-test-self");
	EXPECT_TRUE(self.IsValid());
	EXPECT_TRUE(self.IsTargetLocal());
}

// Programs that talk to a peer found by its signature.
class RemoteBySignature : public Roster {
protected:
	void SetUp() override
	{
		Roster::SetUp();
		fPeer = Start(Install());
		ASSERT_EQ(WaitUntilRunning(), fPeer);
		status_t status = B_ERROR;
		fTarget = BMessenger(fSignature.c_str(), -1, &status);
		ASSERT_EQ(status, B_OK);
	}

	void TearDown() override
	{
		Roster::TearDown();
		if (fPeer > 0) {
			EXPECT_EQ(ExitCode(fPeer), 0) << "the peer did not quit cleanly";
		}
	}

	status_t Echo(const BMessenger& target, int32 value, BMessage* reply,
	    bigtime_t timeout = 10000000)
	{
		BMessage echo('Echo');
		echo.AddInt32("value", value);
		return target.SendMessage(&echo, reply, B_INFINITE_TIMEOUT, timeout);
	}

	pid_t fPeer = -1;
	BMessenger fTarget;
};

TEST_F(RemoteBySignature, RequestGetsItsReply)
{
	EXPECT_EQ(fTarget.Team(), fPeer);
	EXPECT_FALSE(fTarget.IsTargetLocal());
	EXPECT_TRUE(fTarget.IsValid());
	BMessage reply;
	ASSERT_EQ(Echo(fTarget, 41, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('RPLY'));
	EXPECT_EQ(reply.GetInt32("value", 0), 42);
	EXPECT_STREQ(reply.GetString("from", ""), "application");

	// A messenger carried in a reply addresses the peer's helper.
	BMessage carried;
	BMessage ask('Mesg');
	ASSERT_EQ(fTarget.SendMessage(&ask, &carried, B_INFINITE_TIMEOUT, 10000000),
	    B_OK);
	BMessenger helper;
	ASSERT_EQ(carried.FindMessenger("Messenger", &helper), B_OK);
	EXPECT_EQ(helper.Team(), fPeer);
	EXPECT_NE(helper, fTarget);
	ASSERT_EQ(Echo(helper, 1, &reply), B_OK);
	EXPECT_STREQ(reply.GetString("from", ""), "helper");

	// The signature and a wrong team do not mix.
	status_t status = B_OK;
	BMessenger wrong(fSignature.c_str(), getpid(), &status);
	EXPECT_EQ(status, B_BAD_TEAM_ID);
	EXPECT_FALSE(wrong.IsValid());
	BMessenger right(fSignature.c_str(), fPeer, &status);
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(right, fTarget);
}

TEST_F(RemoteBySignature, QuitPeerIsInvalidAndSendsFail)
{
	BMessage carried;
	BMessage ask('Mesg');
	ASSERT_EQ(fTarget.SendMessage(&ask, &carried, B_INFINITE_TIMEOUT, 10000000),
	    B_OK);
	BMessenger helper;
	ASSERT_EQ(carried.FindMessenger("Messenger", &helper), B_OK);
	ASSERT_EQ(fTarget.SendMessage(B_QUIT_REQUESTED), B_OK);
	pid_t peer = fPeer;
	fPeer = -1;
	ASSERT_EQ(ExitCode(peer), 0);
	EXPECT_FALSE(fTarget.IsValid());
	EXPECT_FALSE(helper.IsValid());
	EXPECT_EQ(fTarget.SendMessage('Ping'), B_BAD_PORT_ID);
	BMessage reply('Keep');
	EXPECT_EQ(Echo(helper, 1, &reply), B_BAD_PORT_ID);
	EXPECT_EQ(reply.what, uint32('Keep'));
	status_t status = B_OK;
	BMessenger gone(fSignature.c_str(), -1, &status);
	EXPECT_EQ(status, B_BAD_TEAM_ID);
}

TEST_F(RemoteBySignature, UnansweredRequestTimesOut)
{
	BMessage hold('Hold');
	BMessage reply('Keep');
	bigtime_t start = system_time();
	EXPECT_EQ(fTarget.SendMessage(&hold, &reply, B_INFINITE_TIMEOUT, 300000),
	    B_TIMED_OUT);
	EXPECT_LT(system_time() - start, 5000000);
	EXPECT_EQ(reply.what, uint32('Keep'));
	ASSERT_EQ(Echo(fTarget, 1, &reply), B_OK);
	EXPECT_EQ(reply.GetInt32("value", 0), 2);
}

// A process that listens where a program of the user would and answers
// every request with `answer` (or nothing), then closes or keeps the
// connection. With `sameChannel`, the answer's first frame carries the
// request's reply channel. Only system calls run in the child.
pid_t FakePeer(
    std::vector<char> answer, bool keepOpen, bool sameChannel = false)
{
	int ready[2];
	if (pipe(ready) != 0)
		return -1;
	pid_t child = fork();
	if (child != 0) {
		close(ready[1]);
		char byte;
		pollfd entry = {ready[0], POLLIN, 0};
		bool up = poll(&entry, 1, 10000) > 0 && read(ready[0], &byte, 1) == 1;
		close(ready[0]);
		return up ? child : -1;
	}
	std::string path;
	// The path is computed before fork would be cleaner; SocketPath only
	// formats strings and checks a folder, which the child may do.
	if (RemotePort::SocketPath(getpid(), &path) != B_OK)
		_exit(1);
	int fd = socket(AF_UNIX, SOCK_STREAM, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	unlink(path.c_str());
	if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
	    || listen(fd, 8) != 0)
		_exit(2);
	if (write(ready[1], "r", 1) != 1)
		_exit(3);
	for (int served = 0; served < 8; served++) {
		pollfd entry = {fd, POLLIN, 0};
		if (poll(&entry, 1, 15000) <= 0)
			break;
		int connection = accept(fd, nullptr, nullptr);
		if (connection < 0)
			continue;
		char request[4096];
		ssize_t got = read(connection, request, sizeof(request));
		if (sameChannel && got >= ssize_t(RemotePort::kHeaderSize)
		    && answer.size() >= RemotePort::kHeaderSize)
			std::memcpy(answer.data() + 20, request + 20, 4);
		if (!answer.empty())
			send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
		if (keepOpen) {
			pollfd wait = {connection, POLLIN, 0};
			poll(&wait, 1, 15000);
		}
		close(connection);
	}
	unlink(path.c_str());
	_exit(0);
}

TEST(RemoteGarbage, BadAnswersFailCleanly)
{
	ASSERT_TRUE(s_rootMade);
	// A header that answers another request, one of a wrong magic, a
	// reply whose body is no message, and a connection that just ends.
	RemotePort::Header stray;
	stray.kind = RemotePort::kReply;
	stray.flags = RemotePort::kIsReply;
	stray.replyChannel = 0xdeadbeef;
	std::vector<char> strayBytes(RemotePort::kHeaderSize);
	RemotePort::EncodeHeader(stray, strayBytes.data());
	std::vector<char> noise(100, 'x');
	RemotePort::Header accepted;
	accepted.kind = RemotePort::kAccepted;
	std::vector<char> acceptedBytes(RemotePort::kHeaderSize);
	RemotePort::EncodeHeader(accepted, acceptedBytes.data());
	std::vector<char> takenThenNoise = acceptedBytes;
	takenThenNoise.insert(takenThenNoise.end(), noise.begin(), noise.end());
	struct Case {
		const char* name;
		std::vector<char> answer;
		bool keepOpen;
		status_t expected;
	} cases[] = {
	    {"answer to another request", strayBytes, false, B_ERROR},
	    {"noise", noise, false, B_ERROR},
	    // Closed unread: the message was never taken.
	    {"silence, then closed", {}, false, B_BUSY},
	    {"silence, kept open", {}, true, B_TIMED_OUT},
	    {"taken, then closed", acceptedBytes, false, B_OK},
	    {"taken, then silence", acceptedBytes, true, B_TIMED_OUT},
	    {"taken, then noise", takenThenNoise, false, B_ERROR},
	};
	for (const Case& c : cases) {
		// An answer that begins with "taken" speaks of the request sent.
		const bool taken = c.answer.size() >= acceptedBytes.size()
		                   && std::equal(acceptedBytes.begin(),
		                       acceptedBytes.end(), c.answer.begin());
		pid_t fake = FakePeer(c.answer, c.keepOpen, taken);
		ASSERT_GT(fake, 0) << c.name;
		BMessenger target;
		target.SetTo(fake, 1, B_PREFERRED_TOKEN);
		BMessage request('Echo');
		BMessage reply('Keep');
		bigtime_t start = system_time();
		status_t status
		    = target.SendMessage(&request, &reply, 1000000, 500000);
		EXPECT_EQ(status, c.expected) << c.name;
		EXPECT_LT(system_time() - start, 5000000) << c.name;
		// A peer that takes the message and closes without an answer counts
		// as a dropped message.
		EXPECT_EQ(reply.what, c.expected == B_OK ? uint32(B_NO_REPLY)
		                                         : uint32('Keep'))
		    << c.name;
		kill(fake, SIGTERM);
		waitpid(fake, nullptr, 0);
	}
}

// Entry files in the registry of running programs, written by hand as a
// program that crashed, or a stranger, would leave them.
class RosterRegistry : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(s_rootMade);
		ASSERT_EQ(RemotePort::SocketFolder(&fFolder), B_OK);
	}

	void TearDown() override
	{
		for (pid_t child : fChildren) {
			kill(child, SIGKILL);
			waitpid(child, nullptr, 0);
		}
	}

	std::string EntryPath(pid_t team) const
	{
		return fFolder + "/" + std::to_string(team) + ".app";
	}

	void WriteEntry(pid_t team, const std::string& signature, int64 start)
	{
		BMessage entry('ApRg');
		entry.AddString("signature", signature.c_str());
		entry.AddString("path", "/bin/sleep");
		entry.AddInt64("start", start);
		std::vector<char> bytes(static_cast<size_t>(entry.FlattenedSize()));
		ASSERT_EQ(
		    entry.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())),
		    B_OK);
		std::ofstream(EntryPath(team), std::ios::binary)
		    .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
	}

	// A child of this test that runs `program` with `argument`.
	pid_t Child(const char* program, const char* argument)
	{
		char* argv[] = {
		    const_cast<char*>(program), const_cast<char*>(argument), nullptr};
		pid_t pid = -1;
		EXPECT_EQ(
		    posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);
		fChildren.push_back(pid);
		return pid;
	}

	// The state letter and start time that /proc shows for `team`.
	static bool ProcessState(pid_t team, char* state, int64* start)
	{
		std::ifstream in("/proc/" + std::to_string(team) + "/stat");
		std::string line;
		std::getline(in, line);
		size_t close = line.rfind(')');
		if (close == std::string::npos)
			return false;
		std::istringstream fields(line.substr(close + 1));
		std::string field;
		for (int number = 3; number <= 22 && fields >> field; number++) {
			if (number == 3)
				*state = field[0];
			if (number == 22)
				*start = std::stoll(field);
		}
		return true;
	}

	std::string fFolder;
	std::vector<pid_t> fChildren;
};

TEST_F(RosterRegistry, EntriesOfEndedProcessesAreStale)
{
	// A live process, a zombie nobody reaped yet, a process that is gone
	// and whose writer could not tell its start time, and a live process
	// whose id another one used before.
	pid_t live = Child("/bin/sleep", "30");
	pid_t zombie = Child("/bin/true", "");
	pid_t gone = Child("/bin/true", "");
	ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
	fChildren.pop_back();
	char state = '?';
	int64 liveStart = -1;
	int64 zombieStart = -1;
	ASSERT_TRUE(Eventually([&] {
		return ProcessState(zombie, &state, &zombieStart) && state == 'Z';
	}));
	ASSERT_TRUE(ProcessState(live, &state, &liveStart));
	struct Case {
		const char* name;
		pid_t team;
		int64 start;
		bool running;
	} cases[] = {
	    {"live", live, liveStart, true},
	    {"zombie", zombie, zombieStart, false},
	    {"gone, no start time", gone, -1, false},
	    {"recycled id", live, liveStart + 1, false},
	};
	for (const Case& c : cases) {
		std::string signature = std::string("application/x-vnd.registry-")
		                        + std::to_string(getpid()) + "-" + c.name;
		WriteEntry(c.team, signature, c.start);
		AppRegistry::Running found;
		EXPECT_EQ(AppRegistry::FindRunning(signature.c_str(), &found) == B_OK,
		    c.running)
		    << c.name;
		app_info info;
		EXPECT_EQ(
		    be_roster->GetRunningAppInfo(c.team, &info) == B_OK, c.running)
		    << c.name;
		// A stale entry is removed once met.
		EXPECT_EQ(fs::exists(EntryPath(c.team)), c.running) << c.name;
		fs::remove(EntryPath(c.team));
	}
}

TEST_F(RosterRegistry, OddFilesAreSkippedWithoutHanging)
{
	// A FIFO where an entry belongs would block a plain open until some
	// writer comes; a folder and a file of another name are no entries.
	std::string fifo = EntryPath(999999);
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	fs::create_directory(EntryPath(999998));
	std::ofstream(fFolder + "/0" + std::to_string(getpid()) + ".app") << "x";
	auto done = std::make_shared<std::atomic<bool>>(false);
	auto result = std::make_shared<std::atomic<status_t>>(B_OK);
	std::thread search([done, result] {
		AppRegistry::Running found;
		*result = AppRegistry::FindRunning("application/x-vnd.nobody", &found);
		*done = true;
	});
	bool finished = Eventually([&] { return done->load(); });
	if (!finished) {
		// Lets the blocked open go, so that the test can end.
		int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
		if (writer >= 0)
			close(writer);
	}
	search.join();
	EXPECT_TRUE(finished) << "the search waited on a FIFO";
	EXPECT_EQ(result->load(), B_ERROR);
	// None of them is taken for a running program, nor removed.
	app_info info;
	EXPECT_EQ(be_roster->GetRunningAppInfo(999999, &info), B_BAD_TEAM_ID);
	EXPECT_TRUE(fs::exists(fifo));
	fs::remove(fifo);
	fs::remove(EntryPath(999998));
	fs::remove(fFolder + "/0" + std::to_string(getpid()) + ".app");
}

} // namespace
