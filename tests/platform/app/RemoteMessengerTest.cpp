#include "AppTestSupport.h"
#include "RemotePort.h"

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using BPrivate::RemotePort;

namespace {

// The exit code of the child `pid`, or -1 (after killing it) when it did
// not end within `patience`.
int ExitCode(pid_t pid, std::chrono::milliseconds patience)
{
	int status = 0;
	bool ended = vttest::Eventually(
	    [&] { return waitpid(pid, &status, WNOHANG) == pid; }, patience);
	if (!ended) {
		kill(pid, SIGKILL);
		waitpid(pid, nullptr, 0);
		return -1;
	}
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads from `fd` until the peer closes it; false when bytes came instead
// or nothing happened within `patience`.
bool ClosedByPeer(int fd, std::chrono::milliseconds patience)
{
	auto deadline = std::chrono::steady_clock::now() + patience;
	for (;;) {
		auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
		    deadline - std::chrono::steady_clock::now());
		if (left.count() <= 0)
			return false;
		pollfd entry = {fd, POLLIN, 0};
		if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
			continue;
		char byte;
		ssize_t got = recv(fd, &byte, 1, 0);
		if (got == 0 || (got < 0 && errno == ECONNRESET))
			return true;
		if (got > 0)
			return false;
	}
}

// A raw connection to the socket of `team`, as any program could open.
int RawConnect(team_id team)
{
	std::string path;
	if (RemotePort::SocketPath(team, &path) != B_OK)
		return -1;
	int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
	if (fd >= 0
	    && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))
	           != 0) {
		close(fd);
		return -1;
	}
	return fd;
}

bool WriteBytes(int fd, const std::vector<char>& bytes)
{
	return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
	       == static_cast<ssize_t>(bytes.size());
}

std::vector<char> Header(const RemotePort::Header& header)
{
	std::vector<char> bytes(RemotePort::kHeaderSize);
	RemotePort::EncodeHeader(header, bytes.data());
	return bytes;
}

// What /proc says of a process: the peak of its resident memory in KiB,
// its open descriptors, and the processor time it took in clock ticks.
long PeakResidentKiB(pid_t pid)
{
	FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
	long peak = -1;
	char line[256];
	while (status != nullptr && std::fgets(line, sizeof(line), status) != nullptr)
		std::sscanf(line, "VmHWM: %ld kB", &peak);
	if (status != nullptr)
		std::fclose(status);
	return peak;
}

size_t OpenDescriptors(pid_t pid)
{
	std::error_code ignored;
	size_t count = 0;
	for (auto it = std::filesystem::directory_iterator(
	         "/proc/" + std::to_string(pid) + "/fd", ignored);
	     it != std::filesystem::directory_iterator(); it.increment(ignored))
		count++;
	return count;
}

long ProcessorTicks(pid_t pid)
{
	FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
	long user = -1, system = -1;
	if (stat != nullptr) {
		// The name may hold blanks: the fields are counted after its ')'.
		char line[1024];
		if (std::fgets(line, sizeof(line), stat) != nullptr) {
			const char* rest = std::strrchr(line, ')');
			if (rest != nullptr)
				std::sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld",
				    &user, &system);
		}
		std::fclose(stat);
	}
	return user + system;
}

// A running peer program and a messenger to its application. The peer
// quits when told or after a few idle seconds; TearDown makes sure it is
// gone before the next test.
class RemoteMessenger : public ::testing::Test {
protected:
	void SetUp() override
	{
		int fds[2];
		ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		// dup2 clears close-on-exec, so the peer gets the write end as 3.
		posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
		std::string peer = VTL_MESSENGER_PEER;
		char fdArgument[] = "3";
		char* argv[] = {peer.data(), fdArgument, nullptr};
		int spawned = posix_spawn(
		    &fPeer, peer.c_str(), &actions, nullptr, argv, environ);
		posix_spawn_file_actions_destroy(&actions);
		close(fds[1]);
		ASSERT_EQ(spawned, 0) << "cannot start " << peer;
		std::string line = ReadLine(fds[0]);
		close(fds[0]);
		int team = 0, looper = 0, handler = 0;
		ASSERT_EQ(
		    std::sscanf(line.c_str(), "%d %d %d", &team, &looper, &handler), 3)
		    << "the peer did not report its tokens: '" << line << "'";
		ASSERT_EQ(team, fPeer);
		fTarget.SetTo(team, looper, handler);
	}

	void TearDown() override
	{
		if (fPeer <= 0)
			return;
		// A clean exit also tells that the peer survived what the test did
		// to it (a sanitizer report would change its exit code).
		fTarget.SendMessage(B_QUIT_REQUESTED);
		EXPECT_EQ(ExitCode(fPeer, vttest::kPatience), 0)
		    << "the peer did not quit cleanly";
	}

	static std::string ReadLine(int fd)
	{
		std::string line;
		auto deadline = std::chrono::steady_clock::now() + vttest::kPatience;
		while (line.find('\n') == std::string::npos
		       && std::chrono::steady_clock::now() < deadline) {
			pollfd entry = {fd, POLLIN, 0};
			if (poll(&entry, 1, 100) <= 0)
				continue;
			char buffer[64];
			ssize_t got = read(fd, buffer, sizeof(buffer));
			if (got <= 0)
				break;
			line.append(buffer, static_cast<size_t>(got));
		}
		return line;
	}

	status_t Echo(const BMessenger& target, int32 value, BMessage* reply)
	{
		BMessage echo('Echo');
		echo.AddInt32("value", value);
		return vttest::SendAndWait(target, &echo, reply);
	}

	// Keeps the peer's application busy, as a window that shows an alert,
	// until Free().
	void Busy()
	{
		BMessage reply;
		ASSERT_EQ(vttest::SendAndWait(fTarget, 'Mesg', &reply), B_OK);
		ASSERT_EQ(reply.FindMessenger("Messenger", &fHelper), B_OK);
		ASSERT_EQ(fTarget.SendMessage('Busy'), B_OK);
		// Busy once it has taken the message: a 'Free' before would be
		// lost.
		ASSERT_TRUE(vttest::Eventually([&] {
			BMessage state;
			return vttest::SendAndWait(fHelper, 'Bsy?', &state) == B_OK
			       && state.GetBool("busy", false);
		}));
	}
	void Free() { EXPECT_EQ(fHelper.SendMessage('Free'), B_OK); }

	// The peer still serves: a request gets its proper answer.
	void ExpectAnswers()
	{
		BMessage reply;
		ASSERT_EQ(Echo(fTarget, 6, &reply), B_OK);
		EXPECT_EQ(reply.what, uint32('RPLY'));
		EXPECT_EQ(reply.GetInt32("value", 0), 7);
	}

	pid_t fPeer = -1;
	BMessenger fTarget;
	BMessenger fHelper;
};

TEST_F(RemoteMessenger, AsyncMessagesReachThePeer)
{
	EXPECT_FALSE(fTarget.IsTargetLocal());
	EXPECT_TRUE(fTarget.IsValid());
	for (int i = 0; i < 3; i++)
		ASSERT_EQ(fTarget.SendMessage('Ping'), B_OK);
	// Each message travels on its own connection, so the count is asked
	// until the last one has been read.
	int32 count = -1;
	EXPECT_TRUE(vttest::Eventually([&] {
		BMessage reply;
		if (vttest::SendAndWait(fTarget, 'Cnt?', &reply) != B_OK)
			return false;
		count = reply.GetInt32("count", -1);
		return count >= 3;
	}));
	EXPECT_EQ(count, 3);
}

TEST_F(RemoteMessenger, RequestGetsItsReply)
{
	// A payload larger than one read of the listener, and one that is
	// empty, must both come back whole.
	for (size_t size : {size_t(0), size_t(3), size_t(1) << 20}) {
		std::vector<char> blob(size);
		for (size_t i = 0; i < size; i++)
			blob[i] = static_cast<char>(i * 7 + 1);
		BMessage echo('Echo');
		echo.AddInt32("value", 41);
		echo.AddData(
		    "blob", B_RAW_TYPE, blob.data(), static_cast<ssize_t>(size), false);
		BMessage reply;
		ASSERT_EQ(vttest::SendAndWait(fTarget, &echo, &reply), B_OK) << size;
		EXPECT_TRUE(reply.IsReply());
		EXPECT_EQ(reply.what, uint32('RPLY'));
		EXPECT_EQ(reply.GetInt32("value", 0), 42);
		EXPECT_STREQ(reply.GetString("from"), "application");
		const void* data = nullptr;
		ssize_t found = -1;
		ASSERT_EQ(reply.FindData("blob", B_RAW_TYPE, &data, &found), B_OK);
		ASSERT_EQ(found, static_cast<ssize_t>(size));
		EXPECT_TRUE(std::equal(
		    blob.begin(), blob.end(), static_cast<const char*>(data)))
		    << size;
	}
}

TEST_F(RemoteMessenger, MessengerInReplyIsUsable)
{
	BMessage reply;
	ASSERT_EQ(vttest::SendAndWait(fTarget, 'Mesg', &reply), B_OK);
	BMessenger helper;
	ASSERT_EQ(reply.FindMessenger("Messenger", &helper), B_OK);
	EXPECT_EQ(helper.Team(), fPeer);
	EXPECT_NE(helper, fTarget);
	EXPECT_TRUE(helper.IsValid());
	BMessage answer;
	ASSERT_EQ(Echo(helper, 1, &answer), B_OK);
	EXPECT_STREQ(answer.GetString("from"), "helper");
	EXPECT_EQ(answer.GetInt32("value", 0), 2);
}

TEST_F(RemoteMessenger, DroppedMessageAnswersNoReply)
{
	BMessage reply('Keep');
	ASSERT_EQ(vttest::SendAndWait(fTarget, 'Drop', &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
}

TEST_F(RemoteMessenger, UnansweredRequestTimesOut)
{
	BMessage hold('Hold');
	BMessage reply('Keep');
	reply.AddInt32("mark", 5);
	EXPECT_EQ(fTarget.SendMessage(&hold, &reply, B_INFINITE_TIMEOUT, 200000),
	    B_TIMED_OUT);
	// The reply is left as it was, and the peer goes on serving.
	EXPECT_EQ(reply.what, uint32('Keep'));
	EXPECT_EQ(reply.GetInt32("mark", 0), 5);
	ExpectAnswers();
}

TEST_F(RemoteMessenger, UnknownTargetIsRefused)
{
	BMessenger stale;
	stale.SetTo(fPeer, fTarget.LooperToken() + 100000, B_PREFERRED_TOKEN);
	BMessage reply('Keep');
	EXPECT_EQ(Echo(stale, 1, &reply), B_BAD_PORT_ID);
	EXPECT_EQ(reply.what, uint32('Keep'));
	ExpectAnswers();
}

TEST_F(RemoteMessenger, ReplyToHandlerComesBack)
{
	auto inbox = std::make_shared<vttest::Inbox>();
	auto* looper = new vttest::RecordingLooper(inbox);
	looper->Run();
	BMessage echo('Echo');
	echo.AddInt32("value", 9);
	EXPECT_EQ(fTarget.SendMessage(&echo, looper), B_OK);
	ASSERT_TRUE(inbox->WaitForCount(1));
	BMessage reply = inbox->Messages()[0];
	EXPECT_EQ(reply.what, uint32('RPLY'));
	EXPECT_EQ(reply.GetInt32("value", 0), 10);
	vttest::QuitLooper(looper);
}

TEST_F(RemoteMessenger, ReplyGoesToHandlerInOtherProgram)
{
	// A looper here answers with 'Ping', which the peer counts.
	auto inbox = std::make_shared<vttest::Inbox>();
	auto* looper = new vttest::RecordingLooper(
	    inbox, [](vttest::RecordingLooper*, BMessage* message) {
		    message->SendReply('Ping');
		    return true;
	    });
	looper->Run();
	BMessage question('Qstn');
	EXPECT_EQ(BMessenger(looper).SendMessage(&question, fTarget), B_OK);
	EXPECT_TRUE(vttest::Eventually([&] {
		BMessage reply;
		return vttest::SendAndWait(fTarget, 'Cnt?', &reply) == B_OK
		       && reply.GetInt32("count", 0) == 1;
	}));
	vttest::QuitLooper(looper);
}

TEST_F(RemoteMessenger, QuitPeerIsGone)
{
	std::string path;
	ASSERT_EQ(RemotePort::SocketPath(fPeer, &path), B_OK);
	struct stat info;
	ASSERT_EQ(stat(path.c_str(), &info), 0);
	ASSERT_EQ(fTarget.SendMessage(B_QUIT_REQUESTED), B_OK);
	pid_t peer = fPeer;
	fPeer = -1;
	ASSERT_EQ(ExitCode(peer, vttest::kPatience), 0);

	// The socket went with the program; sends fail at once.
	EXPECT_NE(stat(path.c_str(), &info), 0);
	EXPECT_FALSE(fTarget.IsValid());
	EXPECT_EQ(fTarget.SendMessage('Ping'), B_BAD_PORT_ID);
	BMessage reply('Keep');
	EXPECT_EQ(Echo(fTarget, 1, &reply), B_BAD_PORT_ID);
	EXPECT_EQ(reply.what, uint32('Keep'));
}

TEST_F(RemoteMessenger, HostileBytesCloseOnlyTheirConnection)
{
	RemotePort::Header valid;
	valid.looperToken = fTarget.LooperToken();
	valid.handlerToken = fTarget.HandlerToken();

	std::mt19937 random(1234);
	std::vector<char> noise(4096);
	for (char& byte : noise)
		byte = static_cast<char>(random());

	RemotePort::Header huge = valid;
	huge.bodySize = 0xffffffffu;
	RemotePort::Header reply = valid;
	reply.kind = RemotePort::kReply;
	std::vector<char> badVersion = Header(valid);
	badVersion[4] = 9;
	RemotePort::Header unknownFlag = valid;
	unknownFlag.flags = 0x80;
	// A body that is not a flattened message.
	RemotePort::Header shortBody = valid;
	shortBody.bodySize = 8;
	std::vector<char> garbageBody = Header(shortBody);
	garbageBody.insert(garbageBody.end(), 8, 'x');
	// A message followed by bytes that the header counts as its body.
	BMessage ping('Ping');
	std::vector<char> trailing;
	ASSERT_EQ(RemotePort::BuildFrame(valid, &ping, &trailing), B_OK);
	RemotePort::Header longer = valid;
	longer.bodySize
	    = static_cast<uint32>(trailing.size() - RemotePort::kHeaderSize + 4);
	std::vector<char> longerHeader = Header(longer);
	std::copy(longerHeader.begin(), longerHeader.end(), trailing.begin());
	trailing.insert(trailing.end(), 4, 0);

	struct Case {
		const char* name;
		std::vector<char> bytes;
	} cases[] = {
	    {"random bytes", noise},
	    {"size past the limit", Header(huge)},
	    {"reply kind", Header(reply)},
	    {"wrong version", badVersion},
	    {"unknown flag", Header(unknownFlag)},
	    {"body not a message", garbageBody},
	    {"bytes after the message", trailing},
	};
	for (const Case& c : cases) {
		int fd = RawConnect(fPeer);
		ASSERT_GE(fd, 0) << c.name;
		ASSERT_TRUE(WriteBytes(fd, c.bytes)) << c.name;
		EXPECT_TRUE(ClosedByPeer(fd, std::chrono::seconds(5))) << c.name;
		close(fd);
	}
	ExpectAnswers();
}

TEST_F(RemoteMessenger, StalledFrameIsDroppedWithoutBlockingOthers)
{
	// A frame that announces 60 MiB and stops after a few bytes: nothing
	// that large is allocated, other peers are served meanwhile, and the
	// connection is closed after the frame time-out.
	RemotePort::Header big;
	big.looperToken = fTarget.LooperToken();
	big.handlerToken = fTarget.HandlerToken();
	big.bodySize = 60u * 1024 * 1024;
	std::vector<char> start = Header(big);
	start.insert(start.end(), 100, 'v');
	int fd = RawConnect(fPeer);
	ASSERT_GE(fd, 0);
	ASSERT_TRUE(WriteBytes(fd, start));
	ExpectAnswers();
	EXPECT_TRUE(ClosedByPeer(fd, std::chrono::seconds(10)));
	close(fd);
	ExpectAnswers();
}

TEST_F(RemoteMessenger, ManyLargeFramesTogetherStayWithinOneBudget)
{
	// 64 peers each announce a 64 MiB frame and send 60 MiB of it: the
	// program holds a bounded share of that at once (3.9 GB without a
	// budget), serves small messages meanwhile, and the stalled frames
	// time out.
	const size_t peers = 64;
	const size_t sent = size_t(60) << 20;
	RemotePort::Header big;
	big.looperToken = fTarget.LooperToken();
	big.handlerToken = fTarget.HandlerToken();
	big.bodySize = RemotePort::kMaxFrameSize - RemotePort::kHeaderSize;
	std::vector<int> fds;
	std::vector<size_t> written(peers, 0);
	for (size_t i = 0; i < peers; i++) {
		int fd = RawConnect(fPeer);
		ASSERT_GE(fd, 0);
		ASSERT_TRUE(WriteBytes(fd, Header(big)));
		fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
		fds.push_back(fd);
	}
	const std::vector<char> chunk(size_t(1) << 20, 'v');
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
	while (std::chrono::steady_clock::now() < end) {
		bool moved = false;
		for (size_t i = 0; i < peers; i++) {
			if (written[i] >= sent)
				continue;
			const ssize_t n = send(fds[i], chunk.data(), chunk.size(), MSG_NOSIGNAL);
			if (n > 0) {
				written[i] += size_t(n);
				moved = true;
			}
		}
		if (!moved)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	ExpectAnswers();
	// The budget, the small frames beside it, the program's own memory,
	// and the sanitizers' shadow of it: far below what was sent.
	const long peak = PeakResidentKiB(fPeer);
	EXPECT_GT(peak, 0);
	EXPECT_LT(peak, 1500L * 1024) << "KiB at the peak";
	for (int fd : fds) {
		EXPECT_TRUE(ClosedByPeer(fd, std::chrono::seconds(10)));
		close(fd);
	}
	ExpectAnswers();
}

TEST_F(RemoteMessenger, ABusyLooperTakesSoMuchFromPeersAndTellsTheRestItIsBusy)
{
	Busy();
	// While it is busy, far more than it keeps for peers: what is taken is
	// kept, the rest is told B_BUSY, nothing is said to be taken and lost.
	BMessage ping('Ping');
	const std::vector<char> blob(size_t(1) << 20, 'b');
	ping.AddData("blob", B_RAW_TYPE, blob.data(), ssize_t(blob.size()));
	int taken = 0;
	int refused = 0;
	for (int i = 0; i < 200; i++) {
		const status_t status = fTarget.SendMessage(&ping);
		ASSERT_TRUE(status == B_OK || status == B_BUSY) << status;
		(status == B_OK ? taken : refused)++;
	}
	EXPECT_GT(refused, 0);
	EXPECT_LE(taken, 128);
	Free();
	// Once the queue has room again, every message taken has arrived.
	int32 count = -1;
	EXPECT_TRUE(vttest::Eventually([&] {
		BMessage reply;
		if (vttest::SendAndWait(fTarget, 'Cnt?', &reply) != B_OK)
			return false;
		count = reply.GetInt32("count", -1);
		return count >= 0;
	}));
	EXPECT_EQ(count, taken);
}

TEST_F(RemoteMessenger, ConnectionsOfSendersThatLeftAreLetGoWithoutTheirReplies)
{
	Busy();
	const size_t before = OpenDescriptors(fPeer);
	// Requests that want a reply, each taken, then abandoned by a sender
	// that goes away.
	RemotePort::Header request;
	request.looperToken = fTarget.LooperToken();
	request.handlerToken = fTarget.HandlerToken();
	request.flags = RemotePort::kWantsReply;
	BMessage echo('Echo');
	for (uint32 i = 1; i <= 100; i++) {
		request.replyChannel = i;
		std::vector<char> frame;
		ASSERT_EQ(RemotePort::BuildFrame(request, &echo, &frame), B_OK);
		int fd = RawConnect(fPeer);
		ASSERT_GE(fd, 0);
		ASSERT_TRUE(WriteBytes(fd, frame));
		std::vector<char> answer(RemotePort::kHeaderSize);
		ASSERT_EQ(RemotePort::ReadAll(fd, answer.data(), answer.size(),
		              RemotePort::Deadline(10000000)),
		    B_OK);
		close(fd);
	}
	// Still busy: the descriptors went back all the same.
	EXPECT_TRUE(vttest::Eventually([&] { return OpenDescriptors(fPeer) < before + 10; }))
	    << OpenDescriptors(fPeer) << " open, " << before << " before";
	Free();
	ExpectAnswers();
}

TEST_F(RemoteMessenger, OutOfDescriptorsTheListenerWaitsInsteadOfSpinning)
{
	// Room for a few more descriptors only, then more connections than
	// that: the rest wait in the backlog, and the listener does not spin.
	rlimit limit;
	ASSERT_EQ(prlimit(fPeer, RLIMIT_NOFILE, nullptr, &limit), 0);
	rlimit tight = limit;
	tight.rlim_cur = OpenDescriptors(fPeer) + 4;
	ASSERT_EQ(prlimit(fPeer, RLIMIT_NOFILE, &tight, nullptr), 0);
	std::vector<int> fds;
	for (int i = 0; i < 20; i++) {
		int fd = RawConnect(fPeer);
		ASSERT_GE(fd, 0);
		fds.push_back(fd);
	}
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	const long start = ProcessorTicks(fPeer);
	std::this_thread::sleep_for(std::chrono::milliseconds(1000));
	const long used = ProcessorTicks(fPeer) - start;
	EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 4) << "ticks in one second";
	ASSERT_EQ(prlimit(fPeer, RLIMIT_NOFILE, &limit, nullptr), 0);
	for (int fd : fds)
		close(fd);
	ExpectAnswers();
}

TEST_F(RemoteMessenger, IdleConnectionsNeitherLockOutNorFoolSenders)
{
	// Far more connections than the peer reads at once, none sending.
	std::vector<int> idle;
	for (int i = 0; i < 200; i++) {
		int fd = RawConnect(fPeer);
		ASSERT_GE(fd, 0) << "connection " << i;
		idle.push_back(fd);
	}
	// Live senders get through; whatever a sender is told was taken has
	// been taken.
	int taken = 0;
	for (int i = 0; i < 20; i++) {
		status_t status = fTarget.SendMessage('Ping');
		EXPECT_TRUE(status == B_OK || status == B_BUSY) << status;
		taken += status == B_OK ? 1 : 0;
	}
	EXPECT_GT(taken, 0);
	ExpectAnswers();
	int32 count = -1;
	EXPECT_TRUE(vttest::Eventually([&] {
		BMessage reply;
		if (vttest::SendAndWait(fTarget, 'Cnt?', &reply) != B_OK)
			return false;
		count = reply.GetInt32("count", -1);
		return count >= taken;
	}));
	EXPECT_EQ(count, taken);
	// The idle ones are closed like a frame that stalls.
	for (int fd : idle) {
		EXPECT_TRUE(ClosedByPeer(fd, std::chrono::seconds(10)));
		close(fd);
	}
}

TEST(RemoteMessengerFolders, NoPrivateFolderIsSaidOnce)
{
	// Both candidates for the socket folder are refused: the runtime
	// folder is open to others, and the fallback is a link.
	char pattern[] = "/tmp/vtl-nofolder-XXXXXX";
	ASSERT_NE(mkdtemp(pattern), nullptr);
	const std::string root = pattern;
	const std::string runtime = root + "/run";
	const std::string temporary = root + "/tmp";
	ASSERT_EQ(mkdir(runtime.c_str(), 0755), 0);
	ASSERT_EQ(mkdir(temporary.c_str(), 0700), 0);
	const std::string fallback
	    = temporary + "/vantrel-toolkit-" + std::to_string(getuid());
	ASSERT_EQ(symlink(runtime.c_str(), fallback.c_str()), 0);

	int report[2], errors[2];
	ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
	ASSERT_EQ(pipe2(errors, O_CLOEXEC), 0);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, report[1], 3);
	posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
	std::vector<std::string> variables = {
	    "XDG_RUNTIME_DIR=" + runtime, "TMPDIR=" + temporary};
	std::vector<char*> environment;
	for (std::string& variable : variables)
		environment.push_back(variable.data());
	for (char** entry = environ; *entry != nullptr; entry++) {
		if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0
		    && std::strncmp(*entry, "TMPDIR=", 7) != 0)
			environment.push_back(*entry);
	}
	environment.push_back(nullptr);
	std::string peer = VTL_MESSENGER_PEER;
	char fdArgument[] = "3";
	char* argv[] = {peer.data(), fdArgument, nullptr};
	pid_t child = -1;
	int spawned = posix_spawn(
	    &child, peer.c_str(), &actions, nullptr, argv, environment.data());
	posix_spawn_file_actions_destroy(&actions);
	close(report[1]);
	close(errors[1]);
	ASSERT_EQ(spawned, 0);

	// Once the peer has reported, it has tried to listen; it runs on.
	pollfd entry = {report[0], POLLIN, 0};
	EXPECT_GT(poll(&entry, 1, 20000), 0);
	EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the peer ended";
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	std::string said;
	char buffer[512];
	ssize_t got;
	while ((got = read(errors[0], buffer, sizeof(buffer))) > 0)
		said.append(buffer, static_cast<size_t>(got));
	close(report[0]);
	close(errors[0]);
	unlink(fallback.c_str());
	rmdir(temporary.c_str());
	rmdir(runtime.c_str());
	rmdir(root.c_str());

	const std::string words = "other programs cannot reach this one";
	size_t first = said.find(words);
	ASSERT_NE(first, std::string::npos) << said;
	EXPECT_EQ(said.find(words, first + 1), std::string::npos) << said;
	EXPECT_NE(said.find("mode 0700"), std::string::npos) << said;
}

TEST_F(RemoteMessenger, OtherUserIsRefused)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "switching to another user needs root";
	RemotePort::Header header;
	header.flags = RemotePort::kWantsReply;
	header.replyChannel = 1;
	header.looperToken = fTarget.LooperToken();
	header.handlerToken = fTarget.HandlerToken();
	BMessage echo('Echo');
	std::vector<char> frame;
	ASSERT_EQ(RemotePort::BuildFrame(header, &echo, &frame), B_OK);
	std::string path;
	ASSERT_EQ(RemotePort::SocketPath(fPeer, &path), B_OK);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// The child becomes nobody for the peer's credential check but
		// keeps root's file access, so that it reaches the socket inside
		// the private folder at all. Only system calls from here on.
		if (seteuid(65534) != 0)
			_exit(10);
		setfsuid(0);
		int fd = socket(AF_UNIX, SOCK_STREAM, 0);
		if (fd < 0
		    || connect(
		           fd, reinterpret_cast<sockaddr*>(&address), sizeof(address))
		           != 0)
			_exit(11);
		send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
		pollfd entry = {fd, POLLIN, 0};
		if (poll(&entry, 1, 5000) <= 0)
			_exit(12);
		char byte;
		ssize_t got = recv(fd, &byte, 1, 0);
		_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 13);
	}
	// 0: closed unanswered; 11: could not connect; 12: left open; 13: an
	// answer came.
	EXPECT_EQ(ExitCode(child, vttest::kPatience), 0);
	ExpectAnswers();
}

} // namespace
