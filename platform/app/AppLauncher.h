// Starting programs and what a started program learns about its start.
// Private to the platform.
//
// A program started by the roster gets its launch messages (the initial
// message of BRoster::Launch, or a list of them) through an anonymous
// memory file: the launcher writes one flattened message whose field
// "message" holds them in order, hands the file to the child as
// descriptor kLaunchFd and names that descriptor in the environment
// variable VTL_LAUNCH_FD. The child takes the messages once, while its
// application object is built, and removes the variable so that programs
// it starts itself do not take them again. The bytes are read as
// untrusted: size-limited and unflattened with every check.
//
// Programs are started with posix_spawn and an argument vector, never
// through a shell. The launcher does not keep its children: a detached
// thread reaps each one when it ends, so none is left a zombie.
#ifndef _APP_LAUNCHER_H
#define _APP_LAUNCHER_H

#include <Message.h>
#include <OS.h>

#include <string>
#include <vector>

namespace BPrivate {

class AppLauncher {
public:
	static constexpr int kLaunchFd = 3;

	// Starts `path` with `args` (argv[0] is `path`) and the launch
	// messages. With `searchPath` a bare name is looked for in PATH.
	static status_t Spawn(const std::string& path,
	    const std::vector<std::string>& args,
	    const std::vector<BMessage>& messages, bool searchPath,
	    team_id* team);

	// The launch messages handed to this process, once; later calls and
	// programs not started by the roster give none.
	static std::vector<BMessage> TakeLaunchMessages();

	// The command line of this process, argv[0] included.
	static std::vector<std::string> OwnArguments();

	// The absolute path of this program's executable.
	static std::string OwnExecutable();
	// Makes OwnExecutable() give `path` from now on (null: the real one
	// again), so that tests can stand in for a program installed in a
	// folder of their own.
	static void SetOwnExecutableForTesting(const char* path);
};

} // namespace BPrivate

#endif
