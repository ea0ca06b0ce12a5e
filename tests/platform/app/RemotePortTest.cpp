/*
 * Checks RemotePort from two sides. The plain tests work on bytes in memory: they encode a header,
 * or build a frame around a message, then decode the result and compare, or damage one byte and
 * expect a refusal. The fixture tests work on real folders and modes, steering the choice of
 * socket folder through XDG_RUNTIME_DIR. That variable belongs to the whole process, so the
 * fixture saves it before each test and puts it back afterwards.
 */
#include "RemotePort.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using BPrivate::RemotePort;

namespace {

TEST(RemotePort, HeaderRoundTripsLittleEndian)
{
	RemotePort::Header header;
	header.kind = RemotePort::kReply;
	header.flags = RemotePort::kWantsReply | RemotePort::kIsReply;
	// Four different bytes, so a swapped order cannot pass unnoticed: the lowest, 0x04, must land
	// at offset 8 and the highest, 0x01, at offset 11.
	header.bodySize = 0x01020304;
	header.looperToken = -2;
	header.handlerToken = 77;
	header.replyChannel = 0xfffffffe;
	header.replyTeam = 1234;
	header.replyLooper = 5;
	header.replyHandler = B_PREFERRED_TOKEN;
	char bytes[RemotePort::kHeaderSize];
	RemotePort::EncodeHeader(header, bytes);
	EXPECT_EQ(std::string(bytes, 4), "VTRF");
	EXPECT_EQ(bytes[8], 0x04);
	EXPECT_EQ(bytes[11], 0x01);

	RemotePort::Header read;
	ASSERT_EQ(RemotePort::DecodeHeader(bytes, &read), B_OK);
	EXPECT_EQ(read.kind, header.kind);
	EXPECT_EQ(read.flags, header.flags);
	EXPECT_EQ(read.bodySize, header.bodySize);
	EXPECT_EQ(read.looperToken, header.looperToken);
	EXPECT_EQ(read.handlerToken, header.handlerToken);
	EXPECT_EQ(read.replyChannel, header.replyChannel);
	EXPECT_EQ(read.replyTeam, header.replyTeam);
	EXPECT_EQ(read.replyLooper, header.replyLooper);
	EXPECT_EQ(read.replyHandler, header.replyHandler);
}

TEST(RemotePort, DecodeRefusesBadHeaders)
{
	// Each case overwrites one byte of a header that would otherwise decode, so the refusal can
	// only come from that byte. Offset 11 is the top byte of bodySize: 0x04 there turns 100 into
	// 0x04000064, or 67108964.
	struct Case {
		const char* name;
		size_t offset;
		char value;
	} cases[] = {
	    {"magic", 0, 'X'},
	    {"version", 4, 1},
	    {"kind zero", 6, 0},
	    {"kind past the last", 6, 5},
	    {"unknown flag", 7, 0x04},
	    {"size past the limit", 11, 0x04},
	};
	RemotePort::Header header;
	header.bodySize = 100;
	for (const Case& c : cases) {
		char bytes[RemotePort::kHeaderSize];
		RemotePort::EncodeHeader(header, bytes);
		bytes[c.offset] = c.value;
		RemotePort::Header read;
		// A marker value: a refused header must leave the caller's struct as it was.
		read.handlerToken = 99;
		EXPECT_EQ(RemotePort::DecodeHeader(bytes, &read), B_BAD_DATA) << c.name;
		EXPECT_EQ(read.handlerToken, 99) << c.name;
	}
}

TEST(RemotePort, FrameIsHeaderThenFlattenedMessage)
{
	BMessage message('Test');
	message.AddString("text", "hello");
	std::vector<char> frame;
	ASSERT_EQ(
	    RemotePort::BuildFrame(RemotePort::Header(), &message, &frame), B_OK);
	ASSERT_EQ(frame.size(),
	    RemotePort::kHeaderSize + static_cast<size_t>(message.FlattenedSize()));
	RemotePort::Header header;
	ASSERT_EQ(RemotePort::DecodeHeader(frame.data(), &header), B_OK);
	// The header passed to BuildFrame had no size set, so a match here shows that BuildFrame
	// filled it in.
	EXPECT_EQ(header.bodySize, frame.size() - RemotePort::kHeaderSize);
	BMessage read;
	ASSERT_EQ(read.Unflatten(frame.data() + RemotePort::kHeaderSize,
	              static_cast<ssize_t>(header.bodySize)),
	    B_OK);
	EXPECT_STREQ(read.GetString("text"), "hello");
}

// Points XDG_RUNTIME_DIR at a private temporary folder for one test.
class RemotePortFolder : public ::testing::Test {
protected:
	void SetUp() override
	{
		const char* old = std::getenv("XDG_RUNTIME_DIR");
		fHadOld = old != nullptr;
		if (fHadOld)
			fOld = old;
		// Must be a writable array, as mkdtemp replaces the X's in place. The folder it makes has
		// mode 0700.
		char pattern[] = "/tmp/vtl-runtime-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRuntime = pattern;
		// The fallback is only reported while the variable is unset, so it is recorded before the
		// variable points at the new folder.
		unsetenv("XDG_RUNTIME_DIR");
		ASSERT_EQ(RemotePort::SocketFolder(&fFallback), B_OK);
		setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);
	}

	void TearDown() override
	{
		// A test may leave a folder or a link under this name. unlink removes only the link and
		// rmdir only the folder, so one of the two calls fails harmlessly. The parent goes last
		// because rmdir needs it empty.
		std::string sub = fRuntime + "/vantrel-toolkit";
		unlink(sub.c_str());
		rmdir(sub.c_str());
		rmdir((fRuntime + "/elsewhere").c_str());
		rmdir(fRuntime.c_str());
		if (fHadOld)
			setenv("XDG_RUNTIME_DIR", fOld.c_str(), 1);
		else
			unsetenv("XDG_RUNTIME_DIR");
	}

	std::string Folder()
	{
		std::string folder;
		EXPECT_EQ(RemotePort::SocketFolder(&folder), B_OK);
		return folder;
	}

	std::string fRuntime;
	std::string fFallback;
	std::string fOld;
	bool fHadOld = false;
};

TEST_F(RemotePortFolder, UsesPrivateRuntimeFolder)
{
	std::string expected = fRuntime + "/vantrel-toolkit";
	EXPECT_EQ(Folder(), expected);
	struct stat info;
	ASSERT_EQ(lstat(expected.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 07777, 0700u);
	EXPECT_EQ(fFallback, "/tmp/vantrel-toolkit-" + std::to_string(getuid()));

	std::string path;
	ASSERT_EQ(RemotePort::SocketPath(42, &path), B_OK);
	EXPECT_EQ(path, expected + "/42");
	EXPECT_EQ(RemotePort::SocketPath(0, &path), B_BAD_VALUE);
}

TEST_F(RemotePortFolder, UnsafeRuntimeFolderFallsBack)
{
	// Each of these makes the runtime folder unusable; the socket folder
	// is then the one in /tmp, and nothing is loosened or taken over.
	EXPECT_EQ(chmod(fRuntime.c_str(), 0755), 0);
	EXPECT_EQ(Folder(), fFallback) << "runtime folder open to others";
	EXPECT_EQ(chmod(fRuntime.c_str(), 0700), 0);

	setenv("XDG_RUNTIME_DIR", "relative/run", 1);
	EXPECT_EQ(Folder(), fFallback) << "relative runtime folder";
	setenv("XDG_RUNTIME_DIR", fRuntime.c_str(), 1);

	std::string sub = fRuntime + "/vantrel-toolkit";
	ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
	// The umask may have narrowed the mode given to mkdir, for example 0755 to 0700 under 077,
	// which would defeat this case.
	ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
	EXPECT_EQ(Folder(), fFallback) << "socket folder open to others";
	struct stat info;
	ASSERT_EQ(lstat(sub.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0755u);
	ASSERT_EQ(rmdir(sub.c_str()), 0);

	std::string elsewhere = fRuntime + "/elsewhere";
	// The target is itself private, so only the link can be the reason for falling back.
	ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
	ASSERT_EQ(symlink(elsewhere.c_str(), sub.c_str()), 0);
	EXPECT_EQ(Folder(), fFallback) << "socket folder is a link";
}

} // namespace
