// Where programs of the user find each other. Private to the platform.
//
// Two registries, both per user:
//
// - Running programs: one file "<team>.app" per program in the private
//   socket folder of RemotePort, written when its application object is
//   built and removed when it goes. The socket folder suits it because it
//   lives exactly as long as the user's session, nobody else can enter
//   it, and the program's socket is already there. The file is one
//   flattened message: "signature", "path" (the executable), "flags",
//   "thread", "looper" and "handler" (the application's tokens) and
//   "start", the start time of the process as the kernel counts it. An
//   entry counts only while a process of that id with that start time
//   lives, and not once it has ended and waits to be reaped, so neither a
//   crashed program nor a recycled process id is ever taken for a running
//   program; such entries are removed when met.
//
// - Program files: one symbolic link per signature in the folder "apps"
//   of B_USER_CONFIG_DIRECTORY ($XDG_DATA_HOME/vantrel-toolkit), named
//   after the signature's subtype in lower case and pointing to the
//   executable that last started with that signature. It must outlive the
//   session (a program is found after it ran, to be launched again), so it
//   is kept with the user's data rather than with the sockets.
//
// Every file read here is treated as untrusted: names are checked, the
// messages unflattened with their checks, and a link is only a hint that
// the caller verifies against the file's own signature resource.
#ifndef _APP_REGISTRY_H
#define _APP_REGISTRY_H

#include <OS.h>

#include <string>

namespace BPrivate {

class AppRegistry {
public:
	struct Running {
		std::string signature;
		std::string path;
		uint32 flags = 0;
		team_id team = -1;
		thread_id thread = -1;
		int32 looperToken = -1;
		int32 handlerToken = -1;
	};

	// Records this process as running. B_OK or the error of writing.
	static status_t AddRunning(const Running& entry);
	// Removes this process's entry, if it wrote one.
	static void RemoveRunning();
	// The earliest started program with `signature` (case ignored) other
	// than `exclude`; B_ERROR when none runs.
	static status_t FindRunning(
	    const char* signature, Running* entry, team_id exclude = -1);
	static status_t FindRunning(team_id team, Running* entry);

	// Remembers `path` as the program file of `signature`.
	static status_t SetProgramFile(const char* signature, const char* path);
	// The path remembered for `signature`; B_ENTRY_NOT_FOUND without one.
	static status_t GetProgramFile(const char* signature, std::string* path);

	// Serialises the check "does one run already?" with registering, across
	// programs: an exclusive lock on a file named after the signature in the
	// socket folder. Returns a descriptor to give to Unlock(), or -1.
	static int Lock(const char* signature);
	static void Unlock(int fd);

	// The signature and launch flags that the executable file at `path`
	// carries; false for a file that is not an executable or has no valid
	// signature. A file without flags may run several times
	// (B_MULTIPLE_LAUNCH).
	static bool ReadIdentity(
	    const std::string& path, std::string* signature, uint32* flags);

	// The file name a signature is kept under, or "" for one that cannot
	// be a file name.
	static std::string FileName(const char* signature);
};

} // namespace BPrivate

#endif
