#include "AppRegistry.h"

#include "RemotePort.h"

#include <AppFileInfo.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <Roster.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BPrivate {

namespace {

// An entry file is a small message; anything larger is not one of ours.
const off_t kMaxEntrySize = 64 * 1024;
const char kEntrySuffix[] = ".app";

// The path of the entry this process wrote, removed at exit.
std::mutex s_ownEntryLock;
std::string s_ownEntry;

// The start time of process `team` in clock ticks since boot, or -1 when
// it does not run: gone, or ended and only waiting to be reaped (a zombie
// keeps its id and start time, but nobody will answer for it). Two
// processes that share an id never share it.
int64 StartTime(team_id team)
{
	std::string path = "/proc/" + std::to_string(team) + "/stat";
	FILE* file = std::fopen(path.c_str(), "re");
	if (file == nullptr)
		return -1;
	char buffer[1024];
	size_t got = std::fread(buffer, 1, sizeof(buffer) - 1, file);
	std::fclose(file);
	buffer[got] = '\0';
	// The command name may hold anything, parentheses too; the fields
	// after its last ')' start with the third, the state.
	const char* rest = std::strrchr(buffer, ')');
	if (rest == nullptr)
		return -1;
	rest++;
	if (rest[0] != ' ' || rest[1] == 'Z' || rest[1] == 'X')
		return -1;
	for (int field = 3; field < 22; field++) {
		rest = std::strchr(rest + 1, ' ');
		if (rest == nullptr)
			return -1;
	}
	long long ticks = -1;
	if (std::sscanf(rest, " %lld", &ticks) != 1)
		return -1;
	return ticks;
}

std::string EntryPath(const std::string& folder, team_id team)
{
	return folder + "/" + std::to_string(team) + kEntrySuffix;
}

// Writes `bytes` to `path` through a temporary file and a rename, so a
// reader sees the old file or the new one, never half of one.
status_t WriteAtomically(const std::string& path, const std::vector<char>& bytes)
{
	std::string temporary = path + ".new";
	int fd = open(temporary.c_str(),
	    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return B_ERROR;
	ssize_t written = write(fd, bytes.data(), bytes.size());
	close(fd);
	if (written != static_cast<ssize_t>(bytes.size())
	    || rename(temporary.c_str(), path.c_str()) != 0) {
		unlink(temporary.c_str());
		return B_ERROR;
	}
	return B_OK;
}

// Reads one entry file; false for anything that is not a valid entry of
// a live process. `node` receives the identity of the file read, so that
// a stale entry is removed only while it is still the file judged.
bool ReadEntry(const std::string& path, team_id team,
    AppRegistry::Running* entry, bool* stale, struct stat* node = nullptr)
{
	*stale = false;
	// Without O_NONBLOCK, a FIFO put in the entry's place would hold the
	// open until somebody writes to it.
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
	if (fd < 0)
		return false;
	struct stat info;
	std::vector<char> bytes;
	if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
	    && info.st_size <= kMaxEntrySize) {
		if (node != nullptr)
			*node = info;
		bytes.resize(static_cast<size_t>(info.st_size));
		ssize_t got = read(fd, bytes.data(), bytes.size());
		if (got != static_cast<ssize_t>(bytes.size()))
			bytes.clear();
	}
	close(fd);
	BMessage message;
	const char* signature = nullptr;
	const char* executable = nullptr;
	int64 start = 0;
	if (bytes.empty()
	    || message.Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size()))
	           != B_OK
	    || message.FindString("signature", &signature) != B_OK
	    || message.FindString("path", &executable) != B_OK
	    || message.FindInt64("start", &start) != B_OK)
		return false;
	// An entry whose writer could not tell its start time would otherwise
	// match any process that is gone.
	int64 now = StartTime(team);
	if (now < 0 || now != start) {
		*stale = true;
		return false;
	}
	entry->signature = signature;
	entry->path = executable;
	entry->flags = static_cast<uint32>(message.GetInt32("flags", 0));
	entry->team = team;
	entry->thread = message.GetInt32("thread", -1);
	entry->looperToken = message.GetInt32("looper", -1);
	entry->handlerToken = message.GetInt32("handler", -1);
	return true;
}

// The team an entry file name stands for, or -1.
team_id TeamOfName(const char* name)
{
	size_t length = std::strlen(name);
	size_t suffix = sizeof(kEntrySuffix) - 1;
	if (length <= suffix || length > suffix + 10
	    || std::strcmp(name + length - suffix, kEntrySuffix) != 0)
		return -1;
	// With a leading zero the name is not the one EntryPath() gives.
	if (name[0] == '0')
		return -1;
	long long team = 0;
	for (size_t i = 0; i < length - suffix; i++) {
		if (name[i] < '0' || name[i] > '9')
			return -1;
		team = team * 10 + (name[i] - '0');
	}
	return team > 0 && team <= INT32_MAX ? static_cast<team_id>(team) : -1;
}

std::string ProgramFolder()
{
	BPath path;
	if (find_directory(B_USER_CONFIG_DIRECTORY, &path, true) != B_OK)
		return std::string();
	std::string folder = std::string(path.Path()) + "/apps";
	if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
		return std::string();
	return folder;
}

void RemoveOwnEntryAtExit()
{
	AppRegistry::RemoveRunning();
}

} // namespace

bool AppRegistry::ReadIdentity(
    const std::string& path, std::string* signature, uint32* flags)
{
	struct stat info;
	if (path.empty() || stat(path.c_str(), &info) != 0
	    || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
		return false;
	// Most files met in PATH carry no resources at all: the trailer's
	// magic, the last 8 bytes, tells them apart without reading more. The
	// file is opened without blocking and judged by what was opened, so a
	// FIFO swapped in after a look at the path cannot hold the caller.
	static const char kTrailerMagic[] = "VTRSEND1";
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
	if (fd < 0)
		return false;
	char tail[8] = {};
	bool marked = fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
	              && info.st_size >= 8
	              && pread(fd, tail, sizeof(tail), info.st_size - 8) == 8
	              && std::memcmp(tail, kTrailerMagic, 8) == 0;
	close(fd);
	if (!marked)
		return false;
	BFile file(path.c_str(), B_READ_ONLY);
	BAppFileInfo appInfo(&file);
	char found[B_MIME_TYPE_LENGTH];
	if (appInfo.GetSignature(found) != B_OK)
		return false;
	uint32 foundFlags = B_MULTIPLE_LAUNCH;
	if (appInfo.GetAppFlags(&foundFlags) == B_BAD_DATA)
		return false;
	if (signature != nullptr)
		*signature = found;
	if (flags != nullptr)
		*flags = foundFlags;
	return true;
}

std::string AppRegistry::FileName(const char* signature)
{
	if (signature == nullptr)
		return std::string();
	const char* slash = std::strchr(signature, '/');
	if (slash == nullptr || slash[1] == '\0' || std::strchr(slash + 1, '/'))
		return std::string();
	std::string name(slash + 1);
	if (name == "." || name == ".." || name.size() > 200)
		return std::string();
	for (char& c : name) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	return name;
}

status_t AppRegistry::AddRunning(const Running& entry)
{
	std::string folder;
	status_t status = RemotePort::SocketFolder(&folder);
	if (status != B_OK)
		return status;
	BMessage message('ApRg');
	message.AddString("signature", entry.signature.c_str());
	message.AddString("path", entry.path.c_str());
	message.AddInt32("flags", static_cast<int32>(entry.flags));
	message.AddInt32("thread", entry.thread);
	message.AddInt32("looper", entry.looperToken);
	message.AddInt32("handler", entry.handlerToken);
	// Without its start time the entry could not be told from a stale one.
	int64 start = StartTime(current_team());
	if (start < 0)
		return B_ERROR;
	message.AddInt64("start", start);
	ssize_t size = message.FlattenedSize();
	std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 0));
	if (size <= 0 || message.Flatten(bytes.data(), size) != B_OK)
		return B_ERROR;
	std::string path = EntryPath(folder, current_team());
	status = WriteAtomically(path, bytes);
	if (status != B_OK)
		return status;
	std::lock_guard<std::mutex> guard(s_ownEntryLock);
	if (s_ownEntry.empty()) {
		static std::once_flag atExit;
		std::call_once(atExit, [] { std::atexit(RemoveOwnEntryAtExit); });
	}
	s_ownEntry = path;
	return B_OK;
}

void AppRegistry::RemoveRunning()
{
	std::lock_guard<std::mutex> guard(s_ownEntryLock);
	if (!s_ownEntry.empty())
		unlink(s_ownEntry.c_str());
	s_ownEntry.clear();
}

status_t AppRegistry::FindRunning(
    const char* signature, Running* entry, team_id exclude)
{
	if (signature == nullptr || entry == nullptr)
		return B_BAD_VALUE;
	std::string folder;
	if (RemotePort::SocketFolder(&folder) != B_OK)
		return B_ERROR;
	DIR* walk = opendir(folder.c_str());
	if (walk == nullptr)
		return B_ERROR;
	bool found = false;
	int64 earliest = 0;
	while (dirent* item = readdir(walk)) {
		team_id team = TeamOfName(item->d_name);
		if (team <= 0 || team == exclude)
			continue;
		std::string path = EntryPath(folder, team);
		Running candidate;
		bool stale = false;
		struct stat judged = {};
		if (!ReadEntry(path, team, &candidate, &stale, &judged)) {
			// A new process of a recycled id may have just replaced the
			// stale file with its own.
			struct stat now;
			if (stale && lstat(path.c_str(), &now) == 0
			    && now.st_ino == judged.st_ino && now.st_dev == judged.st_dev)
				unlink(path.c_str());
			continue;
		}
		if (strcasecmp(candidate.signature.c_str(), signature) != 0)
			continue;
		int64 start = StartTime(team);
		if (!found || start < earliest) {
			*entry = candidate;
			earliest = start;
			found = true;
		}
	}
	closedir(walk);
	return found ? B_OK : B_ERROR;
}

status_t AppRegistry::FindRunning(team_id team, Running* entry)
{
	if (team <= 0 || entry == nullptr)
		return B_BAD_VALUE;
	std::string folder;
	if (RemotePort::SocketFolder(&folder) != B_OK)
		return B_ERROR;
	bool stale = false;
	return ReadEntry(EntryPath(folder, team), team, entry, &stale)
	           ? B_OK
	           : B_BAD_TEAM_ID;
}

status_t AppRegistry::SetProgramFile(const char* signature, const char* path)
{
	std::string name = FileName(signature);
	std::string folder = ProgramFolder();
	if (name.empty() || path == nullptr || path[0] != '/')
		return B_BAD_VALUE;
	if (folder.empty())
		return B_ERROR;
	std::string link = folder + "/" + name;
	char current[4096];
	ssize_t length = readlink(link.c_str(), current, sizeof(current) - 1);
	if (length >= 0) {
		current[length] = '\0';
		if (std::strcmp(current, path) == 0)
			return B_OK;
	}
	// A new link under a name of its own, then renamed over the old one.
	std::string temporary = link + "." + std::to_string(current_team());
	unlink(temporary.c_str());
	if (symlink(path, temporary.c_str()) != 0)
		return B_ERROR;
	if (rename(temporary.c_str(), link.c_str()) != 0) {
		unlink(temporary.c_str());
		return B_ERROR;
	}
	return B_OK;
}

status_t AppRegistry::GetProgramFile(const char* signature, std::string* path)
{
	std::string name = FileName(signature);
	if (name.empty() || path == nullptr)
		return B_BAD_VALUE;
	std::string folder = ProgramFolder();
	if (folder.empty())
		return B_ENTRY_NOT_FOUND;
	char target[4096];
	ssize_t length
	    = readlink((folder + "/" + name).c_str(), target, sizeof(target) - 1);
	if (length <= 0)
		return B_ENTRY_NOT_FOUND;
	target[length] = '\0';
	if (target[0] != '/')
		return B_ENTRY_NOT_FOUND;
	*path = target;
	return B_OK;
}

int AppRegistry::Lock(const char* signature)
{
	std::string name = FileName(signature);
	std::string folder;
	if (name.empty() || RemotePort::SocketFolder(&folder) != B_OK)
		return -1;
	std::string path = folder + "/" + name + ".lock";
	int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
	if (fd < 0)
		return -1;
	// The lock is held only while a starting program looks for a running
	// one and registers; a few seconds is far more than that takes.
	for (int tries = 0; tries < 5000; tries++) {
		if (flock(fd, LOCK_EX | LOCK_NB) == 0)
			return fd;
		if (errno != EWOULDBLOCK && errno != EINTR)
			break;
		snooze(1000);
	}
	close(fd);
	return -1;
}

void AppRegistry::Unlock(int fd)
{
	if (fd < 0)
		return;
	flock(fd, LOCK_UN);
	close(fd);
}

} // namespace BPrivate
