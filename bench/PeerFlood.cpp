// What a flood of large messages from other programs costs a program whose
// application is busy (it shows "Can't open settings file!" at its start,
// on the application's thread, so nothing is taken from its queue):
//
//   PeerFlood PROGRAM [SECONDS] [SENDERS] [MEGABYTES]
//
// starts PROGRAM (the toolkit) with settings of garbage in a home of its
// own, then SENDERS threads (4) send messages of MEGABYTES (32) to its
// application for SECONDS (8), and prints what the senders were told and
// the program's resident memory at the end and at its peak.
#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

long StatusField(pid_t pid, const char* field)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	const std::string name = std::string(field) + ":";
	while (std::getline(status, line)) {
		if (line.rfind(name, 0) == 0)
			return std::atol(line.c_str() + name.size());
	}
	return -1;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		std::fprintf(stderr, "usage: PeerFlood PROGRAM [SECONDS] [SENDERS] [MEGABYTES]\n");
		return 2;
	}
	const int seconds = argc > 2 ? std::atoi(argv[2]) : 8;
	const int senders = argc > 3 ? std::atoi(argv[3]) : 4;
	const size_t megabytes = argc > 4 ? size_t(std::atol(argv[4])) : 32;

	char pattern[] = "/tmp/vtl-flood-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		return 1;
	const fs::path home = pattern;
	for (const char* folder : {"run", "config/Vantrel", "data"})
		fs::create_directories(home / folder);
	fs::permissions(home / "run", fs::perms::owner_all);
	std::ofstream(home / "config" / "Vantrel" / "ToolKit") << "not settings";
	setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
	setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
	setenv("QT_QPA_PLATFORM", "offscreen", 1);

	const pid_t program = fork();
	if (program == 0) {
		execl(argv[1], argv[1], nullptr);
		_exit(127);
	}
	// Its socket is there once it listens.
	BApplication self("application/x-vnd.AKelmon-Vantrel.PeerFlood");
	BMessenger target;
	for (int i = 0; i < 200 && !target.IsValid(); i++) {
		usleep(50000);
		target = BMessenger("application/x-vnd.AKelmon-Vantrel.Toolkit", team_id(program));
	}
	if (!target.IsValid()) {
		std::fprintf(stderr, "PeerFlood: %s did not start\n", argv[1]);
		kill(program, SIGKILL);
		return 1;
	}
	usleep(500000);

	std::atomic<bool> stop{false};
	std::atomic<long> taken{0}, busy{0}, other{0};
	std::vector<std::thread> threads;
	const std::vector<char> blob(megabytes << 20, 'f');
	for (int i = 0; i < senders; i++) {
		threads.emplace_back([&] {
			BMessage message('Fld!');
			message.AddData("blob", B_RAW_TYPE, blob.data(), ssize_t(blob.size()));
			while (!stop) {
				const status_t status = target.SendMessage(&message, (BHandler*)nullptr, 5000000);
				(status == B_OK ? taken : status == B_BUSY ? busy : other)++;
				if (status != B_OK)
					usleep(20000);
			}
		});
	}
	long peak = 0;
	const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
	while (std::chrono::steady_clock::now() < end) {
		usleep(100000);
		peak = std::max(peak, StatusField(program, "VmRSS"));
	}
	stop = true;
	for (std::thread& thread : threads)
		thread.join();
	const long rss = StatusField(program, "VmRSS");
	const long hwm = StatusField(program, "VmHWM");
	// A program that went, or a flood that never reached it, measures
	// nothing.
	if (rss < 0 || taken + busy == 0) {
		std::fprintf(stderr, "PeerFlood: %s %s\n", argv[1],
		    rss < 0 ? "ended during the flood" : "took no message and refused none");
		kill(program, SIGKILL);
		waitpid(program, nullptr, 0);
		return 1;
	}
	std::printf("%d senders of %zu MB for %d s: %ld taken, %ld told busy, %ld other; "
	            "resident %ld MB at the end, %ld MB at the peak (VmHWM %ld MB)\n",
	    senders, megabytes, seconds, taken.load(), busy.load(), other.load(), rss / 1024,
	    peak / 1024, hwm / 1024);
	kill(program, SIGKILL);
	waitpid(program, nullptr, 0);
	std::error_code ignored;
	fs::remove_all(home, ignored);
	return 0;
}
