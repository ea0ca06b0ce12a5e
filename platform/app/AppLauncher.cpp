/*
 * Starts child processes and recovers what a process was started with. Spawn() packs the launch
 * messages into a memory file, builds the argument and environment arrays, spawns the child and
 * leaves the waiting to a detached thread. In the child, TakeLaunchMessages() reverses the
 * packing, relying on the same variable name, descriptor number and "message" field. One mutex
 * guards the flag that makes this happen once, another the path that can replace the real
 * executable's.
 */
#include "AppLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace BPrivate {

namespace {

const char kLaunchVariable[] = "VTL_LAUNCH_FD";
// Launch messages are a few small messages; the limit only stops a bogus
// descriptor from making this program read without end.
const off_t kMaxLaunchSize = 16 * 1024 * 1024;

std::mutex s_launchLock;
bool s_launchTaken = false;

std::mutex s_executableLock;
// Empty means no override.
std::string s_executableOverride;

// A memory file holding the flattened launch messages, or -1.
int LaunchFile(const std::vector<BMessage>& messages)
{
	// The reader goes by the field name "message"; it does not compare the code 'LnMs'.
	BMessage bundle('LnMs');
	for (const BMessage& message : messages)
		bundle.AddMessage("message", &message);
	ssize_t size = bundle.FlattenedSize();
	if (size <= 0)
		return -1;
	std::vector<char> bytes(static_cast<size_t>(size));
	if (bundle.Flatten(bytes.data(), size) != B_OK)
		return -1;
	// Close-on-exec keeps this descriptor out of programs that other threads start meanwhile; the
	// child gets the duplicate that Spawn() asks for.
	int fd = memfd_create("launch messages", MFD_CLOEXEC);
	if (fd < 0)
		return -1;
	size_t done = 0;
	// A write may take part of the bytes: if 4096 of 10000 are taken, the next one starts at
	// offset 4096.
	while (done < bytes.size()) {
		ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
		if (written <= 0 && errno != EINTR) {
			close(fd);
			return -1;
		}
		if (written > 0)
			done += static_cast<size_t>(written);
	}
	lseek(fd, 0, SEEK_SET);
	return fd;
}

// The environment of this process without the launch variable, plus
// `extra` when it is given.
std::vector<std::string> ChildEnvironment(const char* extra)
{
	std::vector<std::string> result;
	// The length without the NUL, 13. Checking for '=' at that position keeps longer names such as
	// VTL_LAUNCH_FDS in the environment.
	size_t prefix = sizeof(kLaunchVariable) - 1;
	for (char** item = environ; item != nullptr && *item != nullptr; item++) {
		if (std::strncmp(*item, kLaunchVariable, prefix) == 0
		    && (*item)[prefix] == '=')
			continue;
		result.emplace_back(*item);
	}
	if (extra != nullptr)
		result.emplace_back(extra);
	return result;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn is
// done. The null at the end marks the end of the array for exec.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& text : strings)
		pointers.push_back(text.data());
	pointers.push_back(nullptr);
	return pointers;
}

} // namespace

status_t AppLauncher::Spawn(const std::string& path,
    const std::vector<std::string>& args, const std::vector<BMessage>& messages,
    bool searchPath, team_id* team)
{
	if (path.empty())
		return B_BAD_VALUE;
	// Stays -1 without messages; the child then gets neither the descriptor nor the variable.
	int launchFd = -1;
	if (!messages.empty()) {
		launchFd = LaunchFile(messages);
		if (launchFd < 0)
			return B_NO_MEMORY;
	}
	// `args` is the whole argument vector, its first item being argv[0]; `path` fills in when it
	// is empty.
	std::vector<std::string> argvStrings = args;
	if (argvStrings.empty())
		argvStrings.push_back(path);
	std::string variable
	    = std::string(kLaunchVariable) + "=" + std::to_string(kLaunchFd);
	std::vector<std::string> environment
	    = ChildEnvironment(launchFd >= 0 ? variable.c_str() : nullptr);
	std::vector<char*> argv = Pointers(argvStrings);
	std::vector<char*> envp = Pointers(environment);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// dup2 clears close-on-exec on the copy only.
	if (launchFd >= 0)
		posix_spawn_file_actions_adddup2(&actions, launchFd, kLaunchFd);
	// A program starts with no signal blocked or ignored, whatever the
	// calling thread blocks (a program that waits for signals on a thread
	// of its own blocks them in all others) or this program ignores: both
	// would otherwise survive the exec.
	posix_spawnattr_t attributes;
	posix_spawnattr_init(&attributes);
	sigset_t none, all;
	sigemptyset(&none);
	sigfillset(&all);
	posix_spawnattr_setsigmask(&attributes, &none);
	posix_spawnattr_setsigdefault(&attributes, &all);
	posix_spawnattr_setflags(
	    &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
	pid_t child = -1;
	// posix_spawn returns the error number itself, so `result` is compared with ENOENT below, not
	// errno.
	int result = searchPath ? posix_spawnp(&child, path.c_str(), &actions,
	                 &attributes, argv.data(), envp.data())
	                        : posix_spawn(&child, path.c_str(), &actions,
	                            &attributes, argv.data(), envp.data());
	posix_spawnattr_destroy(&attributes);
	posix_spawn_file_actions_destroy(&actions);
	// The child has its own duplicate by now, and after a failed start nobody needs the file.
	if (launchFd >= 0)
		close(launchFd);
	if (result != 0)
		return result == ENOENT ? B_LAUNCH_FAILED_APP_NOT_FOUND
		                        : B_LAUNCH_FAILED_EXECUTABLE;
	try {
		// The id is captured by value because the thread outlives this call. waitpid is repeated
		// when a signal interrupts it.
		std::thread([child] {
			while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
			}
		}).detach();
	} catch (const std::system_error&) {
		// Without a thread the child is reaped by nobody until this
		// program ends; it runs all the same.
	}
	if (team != nullptr)
		*team = child;
	return B_OK;
}

std::vector<BMessage> AppLauncher::TakeLaunchMessages()
{
	std::lock_guard<std::mutex> guard(s_launchLock);
	std::vector<BMessage> messages;
	if (s_launchTaken)
		return messages;
	// Set before anything is checked, so a failed attempt uses up the one chance too.
	s_launchTaken = true;
	const char* value = std::getenv(kLaunchVariable);
	if (value == nullptr)
		return messages;
	char* end = nullptr;
	// The whole value must be the number: "3" passes, while "3x" and an empty value are refused.
	long fd = std::strtol(value, &end, 10);
	unsetenv(kLaunchVariable);
	if (end == value || *end != '\0' || fd != kLaunchFd)
		return messages;
	// A memory file counts as a regular file, so a pipe, socket or terminal on this descriptor is
	// turned away before any read could block. pread starts at 0 whatever the file offset is. A
	// short read empties `bytes`, which stands for failure below.
	struct stat info;
	std::vector<char> bytes;
	if (fstat(kLaunchFd, &info) == 0 && S_ISREG(info.st_mode)
	    && info.st_size > 0 && info.st_size <= kMaxLaunchSize) {
		bytes.resize(static_cast<size_t>(info.st_size));
		if (pread(kLaunchFd, bytes.data(), bytes.size(), 0)
		    != static_cast<ssize_t>(bytes.size()))
			bytes.clear();
	}
	close(kLaunchFd);
	BMessage bundle;
	if (bytes.empty()
	    || bundle.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size()))
	           != B_OK)
		return messages;
	BMessage message;
	// The index runs until no message is left, which keeps the order in which LaunchFile() added
	// them.
	for (int32 i = 0; bundle.FindMessage("message", i, &message) == B_OK; i++)
		messages.push_back(message);
	return messages;
}

std::vector<std::string> AppLauncher::OwnArguments()
{
	std::vector<std::string> arguments;
	int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return arguments;
	std::string bytes;
	char buffer[4096];
	ssize_t got;
	// Files in /proc do not tell their size in advance, so this reads until nothing more comes.
	while ((got = read(fd, buffer, sizeof(buffer))) > 0)
		bytes.append(buffer, static_cast<size_t>(got));
	close(fd);
	size_t start = 0;
	// Each argument ends with a NUL, and empty ones are kept: the bytes "vt", NUL, NUL, "x", NUL
	// give "vt", "" and "x".
	while (start < bytes.size()) {
		size_t end = bytes.find('\0', start);
		if (end == std::string::npos)
			end = bytes.size();
		arguments.push_back(bytes.substr(start, end - start));
		start = end + 1;
	}
	return arguments;
}

std::string AppLauncher::OwnExecutable()
{
	{
		std::lock_guard<std::mutex> guard(s_executableLock);
		if (!s_executableOverride.empty())
			return s_executableOverride;
	}
	char path[4096];
	// readlink adds no NUL, so one byte of the buffer is held back for it.
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return std::string();
	path[length] = '\0';
	return path;
}

void AppLauncher::SetOwnExecutableForTesting(const char* path)
{
	std::lock_guard<std::mutex> guard(s_executableLock);
	// Null is stored as the empty string, which OwnExecutable() takes as no override; an empty
	// `path` has the same effect.
	s_executableOverride = path != nullptr ? path : "";
}

} // namespace BPrivate
