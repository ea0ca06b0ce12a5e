// The main of every test program: gives the program a private world, runs
// the tests, then stops the display server before static objects go, as
// every program of the toolkit does.
#include <server/DisplayServer.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// Test programs run side by side and beside the user's own programs. With
// runtime, data and settings folders of its own, a test never finds
// another program by its signature, nor reads or leaves anything in the
// user's folders. Programs a test starts inherit the same folders. Tests
// that need other folders set them themselves.
//
// A test program started by a test (a death test's child) keeps the
// folders of the program that started it; they go when that one exits,
// however it ends its run.
char s_root[sizeof("/tmp/vtl-test-XXXXXX")] = "/tmp/vtl-test-XXXXXX";
const char s_rootVariable[] = "VTL_TEST_FOLDERS";

void RemovePrivateFolders()
{
	std::error_code ignored;
	fs::remove_all(s_root, ignored);
}

void MakePrivateFolders()
{
	if (std::getenv(s_rootVariable) != nullptr || mkdtemp(s_root) == nullptr)
		return;
	std::atexit(RemovePrivateFolders);
	setenv(s_rootVariable, s_root, 1);
	const fs::path root(s_root);
	std::error_code ignored;
	for (const char* folder : {"run", "data", "config", "cache"})
		fs::create_directory(root / folder, ignored);
	fs::permissions(root / "run", fs::perms::owner_all, ignored);
	setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
	setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
	setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
	setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
}

} // namespace

int main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	MakePrivateFolders();
	int result = RUN_ALL_TESTS();
	BPrivate::DisplayServer::Shutdown();
	return result;
}
