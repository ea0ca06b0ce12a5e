/*
 * Turns a signature or a file into a running process, or into messages for an instance that
 * already runs. The Launch() overloads by signature copy their input and meet in LaunchProgram(),
 * which settles on a program file, reads its flags, and then either hands over to the running
 * instance or spawns a process. Launch() by ref joins them when the file carries an identity and
 * otherwise starts the opener. The roster object holds no state: what runs and what is registered
 * is asked of AppRegistry on each call.
 */
#include <Roster.h>

#include "AppLauncher.h"
#include "AppRegistry.h"

#include <AppDefs.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using BPrivate::AppLauncher;
using BPrivate::AppRegistry;

namespace {

const BRoster s_roster;

// How long handing launch messages to a running instance may take before
// the launch counts as failed.
const bigtime_t kHandOverTimeout = 2000000;

const char kDefaultOpener[] = "xdg-open";

// Case does not count, so "application/X-Demo" and "application/x-demo" name the same program. The
// signature must not be null.
bool SameSignature(const std::string& found, const char* signature)
{
	return strcasecmp(found.c_str(), signature) == 0;
}

// Splits an absolute path into the ref's folder and leaf.
status_t RefForPath(const std::string& path, entry_ref* ref)
{
	size_t slash = path.rfind('/');
	// A path that ends in a slash has no leaf and is refused. "/usr/bin/ed" splits at 8 into
	// "/usr/bin" and "ed"; "/ls" splits at 0, where the folder must be given as "/" because the
	// text before the slash is empty.
	if (slash == std::string::npos || slash + 1 == path.size())
		return B_BAD_VALUE;
	std::string folder = slash == 0 ? "/" : path.substr(0, slash);
	entry_ref result(folder.c_str(), path.c_str() + slash + 1);
	if (!result.IsSet())
		return B_NO_MEMORY;
	*ref = result;
	return B_OK;
}

// The reverse of RefForPath(). The root folder already ends in its slash, so "/" and "ls" give
// "/ls", not "//ls".
std::string PathOf(const entry_ref& ref)
{
	std::string folder = ref.directory;
	if (folder != "/")
		folder += "/";
	return folder + ref.name;
}

// The first executable in `folder` that carries `signature`.
bool FindInFolder(
    const std::string& folder, const char* signature, std::string* path)
{
	DIR* walk = opendir(folder.c_str());
	if (walk == nullptr)
		return false;
	bool found = false;
	while (dirent* item = readdir(walk)) {
		// Skips "." and ".." along with hidden files.
		if (item->d_name[0] == '.')
			continue;
		std::string candidate = folder + "/" + item->d_name;
		std::string carried;
		// The identity inside the file decides, not its name. readdir() promises no order, so when
		// two files of one folder carry the signature, either may be the one found.
		if (AppRegistry::ReadIdentity(candidate, &carried, nullptr)
		    && SameSignature(carried, signature)) {
			*path = candidate;
			found = true;
			break;
		}
	}
	closedir(walk);
	return found;
}

status_t FindProgram(const char* signature, std::string* path)
{
	// A signature for which the registry has no file name is refused before any folder is read.
	if (signature == nullptr || AppRegistry::FileName(signature).empty())
		return B_BAD_VALUE;
	// 1. The file registered for the signature, if it still carries it.
	std::string registered;
	std::string carried;
	// The registered file may have been deleted or replaced since it was registered, so its
	// identity is read again. Any mismatch falls through to the search instead of failing.
	if (AppRegistry::GetProgramFile(signature, &registered) == B_OK
	    && AppRegistry::ReadIdentity(registered, &carried, nullptr)
	    && SameSignature(carried, signature)) {
		*path = registered;
		return B_OK;
	}
	// 2. The folder of the calling program, then each folder of PATH.
	std::vector<std::string> folders;
	std::string own = AppLauncher::OwnExecutable();
	size_t slash = own.rfind('/');
	if (slash != std::string::npos)
		folders.push_back(slash == 0 ? "/" : own.substr(0, slash));
	if (const char* search = std::getenv("PATH")) {
		std::string list = search;
		size_t start = 0;
		// The bound is inclusive so that an empty entry after a trailing colon is still a valid
		// step. For "/a::/b", start takes the values 0, 3 and 4, giving "/a", an empty entry that
		// is skipped, and "/b"; start then becomes 7, past the size of 6, and the loop ends.
		while (start <= list.size()) {
			size_t end = list.find(':', start);
			if (end == std::string::npos)
				end = list.size();
			std::string folder = list.substr(start, end - start);
			// Empty and relative entries would depend on the working folder.
			if (!folder.empty() && folder[0] == '/')
				folders.push_back(folder);
			start = end + 1;
		}
	}
	// The order of the folders is the order of preference: a program beside the caller wins over
	// one in PATH.
	for (const std::string& folder : folders) {
		if (FindInFolder(folder, signature, path))
			return B_OK;
	}
	return B_LAUNCH_FAILED_APP_NOT_FOUND;
}

void FillInfo(const AppRegistry::Running& entry, app_info* info)
{
	app_info result;
	result.thread = entry.thread;
	result.team = entry.team;
	result.flags = entry.flags;
	// The status is not passed on: with a path that cannot be split, the ref stays as constructed
	// and the other fields are still filled.
	RefForPath(entry.path, &result.ref);
	// Copies at most one byte less than the array holds. The constructor of app_info zeroed the
	// array, so a signature cut to that length still ends in a null byte.
	std::strncpy(
	    result.signature, entry.signature.c_str(), B_MIME_TYPE_LENGTH - 1);
	*info = result;
}

// Gives the launch messages to the running instance and activates it.
status_t HandOver(const AppRegistry::Running& running,
    const std::vector<BMessage>& messages, team_id* team)
{
	BMessenger target;
	target.SetTo(running.team, running.looperToken, running.handlerToken);
	for (const BMessage& message : messages) {
		BMessage copy(message);
		// The timeout applies to each message by itself. The first failure ends the hand-over,
		// with earlier messages already delivered and `team` left untouched.
		status_t status
		    = target.SendMessage(&copy, BMessenger(), kHandOverTimeout);
		if (status != B_OK)
			return status;
	}
	BMessage activate(B_APP_ACTIVATED);
	activate.AddBool("active", true);
	// The result is ignored on purpose of the return value: once the launch messages have arrived,
	// a failed activation does not make the launch fail.
	target.SendMessage(&activate, BMessenger(), kHandOverTimeout);
	if (team != nullptr)
		*team = running.team;
	return B_ALREADY_RUNNING;
}

// Launches the program of `signature`: the file at `file` when it is
// given, else the one FindProgram() finds.
status_t LaunchProgram(const char* signature, const std::string* file,
    const std::vector<BMessage>& messages, const std::vector<std::string>& args,
    team_id* team)
{
	std::string path;
	if (file != nullptr)
		path = *file;
	else if (status_t status = FindProgram(signature, &path); status != B_OK)
		return status;
	// Starts as multiple launch, so a read that stores no flags leads to a new process rather than
	// a search for a running one.
	uint32 flags = B_MULTIPLE_LAUNCH;
	AppRegistry::ReadIdentity(path, nullptr, &flags);
	std::vector<BMessage> all = messages;
	std::vector<std::string> argv = {path};
	argv.insert(argv.end(), args.begin(), args.end());
	// The mask drops the other flag bits: B_MULTIPLE_LAUNCH with B_BACKGROUND_APP is 0x5, and 0x5
	// & 0x3 is 0x1, still multiple launch. Single (0x0) and exclusive (0x2) launch are treated
	// alike here.
	if ((flags & B_LAUNCH_MASK) != B_MULTIPLE_LAUNCH) {
		AppRegistry::Running running;
		if (AppRegistry::FindRunning(signature, &running) == B_OK) {
			// Without arguments no B_ARGV_RECEIVED is sent. With them, "argc" and "argv" include
			// the program path as entry 0, as in a real start: one argument gives an argc of 2.
			if (args.size() > 0) {
				BMessage argvMessage(B_ARGV_RECEIVED);
				argvMessage.AddInt32("argc", static_cast<int32>(argv.size()));
				for (const std::string& argument : argv)
					argvMessage.AddString("argv", argument.c_str());
				// The running instance has a folder of its own: relative
				// arguments are this program's.
				char folder[4096];
				if (getcwd(folder, sizeof(folder)) != nullptr)
					argvMessage.AddString("cwd", folder);
				// The arguments go in front, so the running instance gets them before the other
				// launch messages.
				all.insert(all.begin(), argvMessage);
			}
			return HandOver(running, all, team);
		}
	}
	// A new process gets its arguments through argv, so it is given `messages` without the
	// B_ARGV_RECEIVED message that a hand-over adds.
	return AppLauncher::Spawn(path, argv, messages, false, team);
}

} // namespace

const BRoster* be_roster = &s_roster;

// The zeroed signature is more than a default: FillInfo() relies on it for the terminating null
// byte.
app_info::app_info()
    : thread(-1), team(-1), port(-1), flags(B_MULTIPLE_LAUNCH), signature{}
{
}

app_info::~app_info() = default;

BRoster::BRoster() = default;

BRoster::~BRoster() = default;

bool BRoster::IsRunning(const char* signature) const
{
	return TeamFor(signature) >= 0;
}

// Folds every failure into B_ERROR, which is negative; IsRunning() depends on that when it tests
// for a team of 0 or more.
team_id BRoster::TeamFor(const char* signature) const
{
	app_info info;
	if (GetAppInfo(signature, &info) != B_OK)
		return B_ERROR;
	return info.team;
}

// `info` is written only on success, so a caller's earlier contents survive a failed lookup.
status_t BRoster::GetAppInfo(const char* signature, app_info* info) const
{
	if (signature == nullptr || info == nullptr)
		return B_BAD_VALUE;
	AppRegistry::Running entry;
	status_t status = AppRegistry::FindRunning(signature, &entry);
	if (status != B_OK)
		return status;
	FillInfo(entry, info);
	return B_OK;
}

status_t BRoster::GetRunningAppInfo(team_id team, app_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	AppRegistry::Running entry;
	status_t status = AppRegistry::FindRunning(team, &entry);
	if (status != B_OK)
		return status;
	FillInfo(entry, info);
	return B_OK;
}

status_t BRoster::FindApp(const char* signature, entry_ref* app) const
{
	if (app == nullptr)
		return B_BAD_VALUE;
	std::string path;
	status_t status = FindProgram(signature, &path);
	if (status != B_OK)
		return status;
	return RefForPath(path, app);
}

status_t BRoster::Launch(
    const char* signature, BMessage* initialMessage, team_id* team) const
{
	std::vector<BMessage> messages;
	if (initialMessage != nullptr)
		messages.push_back(*initialMessage);
	return LaunchProgram(signature, nullptr, messages, {}, team);
}

status_t BRoster::Launch(
    const char* signature, BList* messageList, team_id* team) const
{
	std::vector<BMessage> messages;
	for (int32 i = 0; messageList != nullptr && i < messageList->CountItems();
	     i++) {
		// Null items are skipped, and a null list launches without messages. The messages are
		// copied; the list and its items stay the caller's.
		if (auto* message = static_cast<BMessage*>(messageList->ItemAt(i)))
			messages.push_back(*message);
	}
	return LaunchProgram(signature, nullptr, messages, {}, team);
}

status_t BRoster::Launch(const char* signature, int argc,
    const char* const* args, team_id* team) const
{
	if (argc < 0 || (argc > 0 && args == nullptr))
		return B_BAD_VALUE;
	std::vector<std::string> arguments;
	for (int i = 0; i < argc; i++) {
		// A null argument is refused before anything has been started or sent.
		if (args[i] == nullptr)
			return B_BAD_VALUE;
		arguments.emplace_back(args[i]);
	}
	return LaunchProgram(signature, nullptr, {}, arguments, team);
}

status_t BRoster::Launch(
    const entry_ref* ref, const BMessage* initialMessage, team_id* team) const
{
	if (ref == nullptr || !ref->IsSet())
		return B_BAD_VALUE;
	std::string path = PathOf(*ref);
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;
	// A program of ours is launched like one found by its signature, so
	// that single launch holds for it too; but it is this file that runs,
	// not whichever the registry or PATH would give for the signature.
	std::string signature;
	if (AppRegistry::ReadIdentity(path, &signature, nullptr)) {
		std::vector<BMessage> messages;
		if (initialMessage != nullptr)
			messages.push_back(*initialMessage);
		// Registered before the launch, so that later lookups by signature try this file first.
		// The result is not checked: the launch below is given the path itself and does not need
		// the registration.
		AppRegistry::SetProgramFile(signature.c_str(), path.c_str());
		return LaunchProgram(signature.c_str(), &path, messages, {}, team);
	}
	const char* opener = std::getenv("VTL_OPENER");
	// An empty variable counts as unset.
	if (opener == nullptr || opener[0] == '\0')
		opener = kDefaultOpener;
	return AppLauncher::Spawn(opener, {opener, path}, {}, true, team);
}
