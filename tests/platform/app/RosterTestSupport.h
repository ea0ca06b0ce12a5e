// The private world of the roster tests: before any test runs, the
// program's registry, sockets, opener and PATH point into a temporary
// folder of its own, so that neither the user's programs nor tests running
// beside it are ever seen. Copies of the RosterPeer program are installed
// there under signatures of their own.
#ifndef _VT_ROSTER_TEST_SUPPORT_H
#define _VT_ROSTER_TEST_SUPPORT_H

#include "../TestThreads.h"

#include <AppDefs.h>
#include <File.h>
#include <Messenger.h>
#include <Resources.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vttest {

namespace fs = std::filesystem;

inline const fs::path& RosterRoot()
{
	static const fs::path root = [] {
		char pattern[] = "/tmp/vtl-roster-XXXXXX";
		const char* made = mkdtemp(pattern);
		fs::path path = made != nullptr ? made : "/tmp";
		for (const char* folder : {"run", "data", "bin"})
			fs::create_directory(path / folder);
		fs::permissions(path / "run", fs::perms::owner_all);
		// The opener records what it was asked to open.
		std::ofstream(path / "opener")
		    << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '"
		    << (path / "opened").string() << "'\n";
		fs::permissions(path / "opener", fs::perms::owner_all);
		setenv("XDG_RUNTIME_DIR", (path / "run").c_str(), 1);
		setenv("XDG_DATA_HOME", (path / "data").c_str(), 1);
		setenv("VTL_OPENER", (path / "opener").c_str(), 1);
		setenv("ROSTER_PEER_RECORD", (path / "record").c_str(), 1);
		const char* search = std::getenv("PATH");
		std::string newPath = (path / "bin").string() + ":"
		                      + (search != nullptr ? search : "/usr/bin:/bin");
		setenv("PATH", newPath.c_str(), 1);
		return path;
	}();
	// Registered once `root` is built, so that the removal runs before the
	// path is destroyed at exit, not after.
	static const bool s_removedAtExit = std::atexit([] {
		std::error_code ignored;
		fs::remove_all(RosterRoot(), ignored);
	}) == 0;
	(void)s_removedAtExit;
	return root;
}

inline std::vector<std::string> ReadLines(const fs::path& path)
{
	std::vector<std::string> lines;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line))
		lines.push_back(line);
	return lines;
}

// The events a peer recorded, without its team prefix.
inline std::vector<std::string> PeerEvents(team_id team)
{
	std::vector<std::string> events;
	std::string prefix = std::to_string(team) + " ";
	for (const std::string& line : ReadLines(RosterRoot() / "record")) {
		if (line.compare(0, prefix.size(), prefix) == 0)
			events.push_back(line.substr(prefix.size()));
	}
	return events;
}

// Gives the file at `path` the signature `signature`.
inline bool Sign(const fs::path& path, const std::string& signature)
{
	BFile file(path.c_str(), B_READ_WRITE);
	BResources resources(&file);
	return resources.InitCheck() == B_OK
	       && resources.AddResource('MIMS', 1, signature.c_str(),
	              signature.size() + 1, "BEOS:APP_SIG")
	              == B_OK
	       && resources.WriteTo(&file) == B_OK;
}

// A copy of the peer program at `folder`/`name`, signed `signature`.
inline fs::path InstallPeer(
    const fs::path& folder, const std::string& name, const std::string& signature)
{
	fs::create_directories(folder);
	fs::path path = folder / name;
	fs::copy_file(VTL_ROSTER_PEER, path, fs::copy_options::overwrite_existing);
	EXPECT_TRUE(Sign(path, signature)) << path;
	return path;
}

// Asks every running program of `signature` to quit and waits for it.
inline void QuitAll(const std::string& signature)
{
	app_info info;
	for (int round = 0; round < 10
	     && be_roster->GetAppInfo(signature.c_str(), &info) == B_OK;
	     round++) {
		BMessenger target(signature.c_str());
		target.SendMessage(B_QUIT_REQUESTED);
		EXPECT_TRUE(Eventually([&] {
			app_info now;
			return be_roster->GetRunningAppInfo(info.team, &now) != B_OK;
		})) << signature << " did not quit";
	}
}

} // namespace vttest

#endif
