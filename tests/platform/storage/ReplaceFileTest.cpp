/*
 * Tests ReplaceFile(), which gives a callback a descriptor to write the new contents to and puts
 * them in place of the old file once the callback succeeds. The tests interrupt it, make it fail,
 * lead it through links and deny it the folder. Afterwards they compare the file's text and,
 * through Entries(), the folder's complete list of names, so that a stray temporary file is
 * noticed. Save() is the plain successful write that the tests share.
 */
#include "StorageTestSupport.h"

#include <ReplaceFile.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

using BPrivate::ReplaceFile;

namespace {

class ReplaceFileTest : public StorageTest {
protected:
	// The callback's status is that of WriteFully(), so a failed write fails the save.
	status_t Save(const std::string& relative, const std::string& text)
	{
		return ReplaceFile(At(relative).c_str(), [&text](int fd) {
			return BPrivate::WriteFully(fd, text.data(), text.size());
		});
	}

	std::vector<std::string> Entries(const std::string& relative = "") const
	{
		// The list includes names that start with a dot, as temporary files do. It is sorted
		// because directory iteration has no fixed order.
		std::vector<std::string> names;
		for (const auto& entry :
		    std::filesystem::directory_iterator(At(relative)))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	// Starts a save of `relative` in a child process that writes `size`
	// bytes of 'n', says so, and waits to be killed; then kills it.
	void KillSaveHalfWay(const std::string& relative, size_t size)
	{
		// The child reports through this pipe that its bytes are written, so the kill comes after
		// the write and before the save can finish.
		int ready[2];
		ASSERT_EQ(pipe(ready), 0);
		const std::string path = At(relative);
		const std::string bytes(size, 'n');
		pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			close(ready[0]);
			ReplaceFile(path.c_str(), [&](int fd) {
				BPrivate::WriteFully(fd, bytes.data(), bytes.size());
				if (write(ready[1], "w", 1) != 1)
					_exit(1);
				// Never returning keeps ReplaceFile() inside the callback, so the old file is not
				// replaced before the kill.
				for (;;)
					pause();
				return B_OK;
			});
			// Reached if ReplaceFile() returns without waiting in the callback. _exit() keeps the
			// child from running on into the test's own code.
			_exit(2);
		}
		// With the parent's copy closed, the child holds the last write end, so poll() wakes up if
		// the child dies instead of waiting its full 20 seconds.
		close(ready[1]);
		pollfd entry = {ready[0], POLLIN, 0};
		EXPECT_GT(poll(&entry, 1, 20000), 0) << "the save did not begin";
		kill(child, SIGKILL);
		// Waits until the child is really gone, so the checks that follow see the final state of
		// the folder, and no zombie remains.
		waitpid(child, nullptr, 0);
		close(ready[0]);
	}
};

TEST_F(ReplaceFileTest, KilledSaveLeavesTheOldFileWholeAndNothingBehind)
{
	const std::string old(100000, 'o');
	WriteText("data.txt", old);
	// 4 << 20 is 4 MiB, far more than the old 100000 bytes, so a mix of old and new contents would
	// be plain to see.
	KillSaveHalfWay("data.txt", 4 << 20);
	EXPECT_EQ(ReadText("data.txt"), old);
	EXPECT_EQ(Entries(), std::vector<std::string>{"data.txt"});

	ASSERT_EQ(Save("data.txt", "new"), B_OK);
	EXPECT_EQ(ReadText("data.txt"), "new");
	EXPECT_EQ(Entries(), std::vector<std::string>{"data.txt"});
}

TEST_F(ReplaceFileTest, NextSaveRemovesWhatKilledSavesLeftAndOnlyThat)
{
	WriteText("data.txt", "old");
	// Left by saves that were killed while their new file had a name.
	WriteText(".data.txt.4242.0.tmp", std::string(5000, 'x'));
	// Takes the name from the code under test, so the clean-up must recognise what
	// ReplacementName() makes as well as the name spelled out above.
	WriteText(BPrivate::ReplacementName("data.txt", 77), "y");
	// Not ours to remove: a save running now holds its file; other names
	// only look alike.
	const std::string held = ".data.txt.99.1.tmp";
	WriteText(held, "running");
	int holder = open(At(held).c_str(), O_RDONLY | O_CLOEXEC);
	ASSERT_GE(holder, 0);
	// A flock() lock belongs to the open file description, so it stands in the way of another open
	// of the same file even within this process.
	ASSERT_EQ(flock(holder, LOCK_EX), 0);
	WriteText(".data.txt.tmp", "user's");
	// These differ in one respect each: no numbers, a letter in place of a number, another file's
	// name, and a folder instead of a file.
	WriteText(".data.txt.1.x.tmp", "user's");
	WriteText(".other.txt.1.1.tmp", "another file's");
	MakeFolder(".data.txt.5.5.tmp");

	ASSERT_EQ(Save("data.txt", "new"), B_OK);
	// Closing releases the lock, so it must wait until the save is over.
	close(holder);
	EXPECT_EQ(ReadText("data.txt"), "new");
	// Two names are gone, the one with 4242 and the one made from 77.
	EXPECT_EQ(Entries(),
	    (std::vector<std::string>{".data.txt.1.x.tmp", ".data.txt.5.5.tmp",
	        held, ".data.txt.tmp", ".other.txt.1.1.tmp", "data.txt"}));
}

TEST_F(ReplaceFileTest, LinksStayLinksAndTheirTargetIsReplaced)
{
	MakeFolder("real");
	MakeFolder("links");
	WriteText("real/data.txt", "old");
	// An unusual mode, so that the check further down shows the replacement took it over from the
	// old file.
	ASSERT_EQ(chmod(At("real/data.txt").c_str(), 0600), 0);
	MakeLink("../real/data.txt", "links/relative");
	// An absolute link to a relative one: the save must follow both, and read "../real" from the
	// folder of the link that holds it.
	MakeLink(At("links/relative"), "links/chain");
	// Its target does not exist yet; saving through the link creates real/new.txt.
	MakeLink("../real/new.txt", "links/dangling");

	ASSERT_EQ(Save("links/chain", "through two links"), B_OK);
	EXPECT_EQ(ReadText("real/data.txt"), "through two links");
	ASSERT_EQ(Save("links/dangling", "made"), B_OK);
	EXPECT_EQ(ReadText("real/new.txt"), "made");

	struct stat info;
	for (const char* link : {"links/relative", "links/chain", "links/dangling"}) {
		// lstat() looks at the link itself, where stat() would follow it and hide that it had been
		// replaced by a file.
		ASSERT_EQ(lstat(At(link).c_str(), &info), 0);
		EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
	}
	ASSERT_EQ(stat(At("real/data.txt").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0600u);
	EXPECT_EQ(Entries("links"),
	    (std::vector<std::string>{"chain", "dangling", "relative"}));
	EXPECT_EQ(Entries("real"), (std::vector<std::string>{"data.txt", "new.txt"}));

	// Two links that point at each other never reach a file, so following them has to end with an
	// error.
	MakeLink("loop-b", "loop-a");
	MakeLink("loop-a", "loop-b");
	EXPECT_EQ(Save("loop-a", "x"), B_LINK_LIMIT);
}

TEST_F(ReplaceFileTest, FailuresLeaveTheOldFileAndNoStrayFile)
{
	WriteText("data.txt", "old");
	// The callback has already written 4 bytes when it reports failure. Its status comes back
	// unchanged and the partial contents are discarded.
	status_t status = ReplaceFile(At("data.txt").c_str(), [](int fd) {
		BPrivate::WriteFully(fd, "half", 4);
		return B_DEVICE_FULL;
	});
	EXPECT_EQ(status, B_DEVICE_FULL);
	EXPECT_EQ(ReadText("data.txt"), "old");
	EXPECT_EQ(Entries(), std::vector<std::string>{"data.txt"});

	EXPECT_EQ(Save("missing/data.txt", "x"), B_ENTRY_NOT_FOUND);
	MakeFolder("folder");
	EXPECT_EQ(Save("folder", "x"), B_IS_A_DIRECTORY);
	EXPECT_EQ(ReplaceFile("", [](int) { return B_OK; }), B_BAD_VALUE);
}

TEST_F(ReplaceFileTest, FolderThatTakesNoNewFileIsWrittenInPlace)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "writing as another user needs root";
	// The folder is root's; the file in it belongs to another user, who
	// may write the file but make nothing beside it.
	const uid_t other = 65534;
	// With mode 0755 only the owner, root, may create names in the folder, so a temporary file
	// beside data.txt is impossible for the other user.
	ASSERT_EQ(chmod(Root(), 0755), 0);
	WriteText("data.txt", "old");
	ASSERT_EQ(chown(At("data.txt").c_str(), other, other), 0);
	status_t status = B_ERROR;
	// Runs in a thread of its own so that the test's thread stays root. On Linux, a file-system
	// user other than 0 also loses root's power to pass over file permissions, so the folder
	// really refuses.
	std::thread([&] {
		// The file-system identity is the calling thread's alone.
		setfsgid(other);
		setfsuid(other);
		status = Save("data.txt", "in place");
		setfsuid(0);
		setfsgid(0);
	}).join();
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(ReadText("data.txt"), "in place");
	EXPECT_EQ(Entries(), std::vector<std::string>{"data.txt"});
}

} // namespace
