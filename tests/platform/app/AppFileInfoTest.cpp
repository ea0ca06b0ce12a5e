/*
 * Reads an application's identity (signature, flags, version and supported types) from the
 * resources of a file. One test takes a peer program whose identity was attached by the build and
 * expects exact values. The fixture instead makes a small file of its own, stores malformed
 * resources in it through Put(), and expects errors that tell missing data from bad data.
 */
#include "RosterTestSupport.h"

#include <AppFileInfo.h>
#include <File.h>
#include <Message.h>
#include <Resources.h>
#include <Roster.h>

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

// The identity the build attached to the peer program.
TEST(AppFileInfo, ReadsTheIdentityTheBuildAttached)
{
	BFile file(VTL_ROSTER_PEER, B_READ_ONLY);
	BAppFileInfo info(&file);
	ASSERT_EQ(info.InitCheck(), B_OK);
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(info.GetSignature(signature), B_OK);
	EXPECT_STREQ(signature, "application/x-vnd.vantrel-roster-peer");
	// A value other than the expected one, so a getter that reports success without writing is
	// noticed.
	uint32 flags = 99;
	ASSERT_EQ(info.GetAppFlags(&flags), B_OK);
	EXPECT_EQ(flags, uint32(B_SINGLE_LAUNCH));
	version_info version;
	ASSERT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_OK);
	EXPECT_EQ(version.major, 1u);
	EXPECT_EQ(version.middle, 0u);
	EXPECT_EQ(version.minor, 7u);
	EXPECT_EQ(version.variety, uint32(B_FINAL_VERSION));
	EXPECT_EQ(version.internal, 0u);
	EXPECT_STREQ(version.short_info, "1.07");
	EXPECT_STREQ(version.long_info, "1.07");
	EXPECT_EQ(info.GetVersionInfo(&version, B_SYSTEM_VERSION_KIND),
	    B_ENTRY_NOT_FOUND);
	BMessage types;
	ASSERT_EQ(info.GetSupportedTypes(&types), B_OK);
	const char* type = nullptr;
	ASSERT_EQ(types.FindString("types", 0, &type), B_OK);
	EXPECT_STREQ(type, "image");
	ASSERT_EQ(types.FindString("types", 1, &type), B_OK);
	EXPECT_STREQ(type, "text/plain");
	// The failing third lookup proves that the list holds exactly two types.
	EXPECT_NE(types.FindString("types", 2, &type), B_OK);
}

class AppFileInfoDamage : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The process id keeps test processes that run at the same time from sharing the file.
		fPath = vttest::RosterRoot() / ("damaged-" + std::to_string(getpid()));
		// The temporary stream closes at the end of the statement, so the text is in the file
		// before a test opens it.
		std::ofstream(fPath) << "not a program";
	}
	void TearDown() override { fs::remove(fPath); }

	// The file with one resource replaced by `bytes`.
	void Put(uint32 type, const char* name, const void* bytes, size_t size)
	{
		// The file is opened anew for each resource, so earlier ones must survive the rewrite. A
		// failed ASSERT here leaves only this function; the calling test goes on.
		BFile file(fPath.c_str(), B_READ_WRITE);
		BResources resources(&file);
		ASSERT_EQ(resources.AddResource(type, 1, bytes, size, name), B_OK);
		ASSERT_EQ(resources.WriteTo(&file), B_OK);
	}

	fs::path fPath;
};

TEST_F(AppFileInfoDamage, MalformedResourcesAreRefused)
{
	BFile plain(fPath.c_str(), B_READ_ONLY);
	BAppFileInfo none(&plain);
	// These starting values must survive the failing calls, which is checked at the end.
	char signature[B_MIME_TYPE_LENGTH] = "untouched";
	uint32 flags = 7;
	version_info version;
	BMessage types;
	EXPECT_EQ(none.GetSignature(signature), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(none.GetAppFlags(&flags), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(none.GetVersionInfo(&version, B_APP_VERSION_KIND), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(none.GetSupportedTypes(&types), B_ENTRY_NOT_FOUND);

	// The 19 bytes are 13 characters, the inner NUL, four more characters and the final NUL. Being
	// terminated is therefore not enough: the string must also fill the resource.
	Put('MIMS', "BEOS:APP_SIG", "application/x\0tail", 19); // NUL inside
	Put('APPF', "BEOS:APP_FLAGS", "\1\0", 2);                // short
	std::vector<char> longVersion(sizeof(version_info), 'v'); // no NULs
	// The size is right here, so only the unterminated strings inside can give the damage away.
	Put('APPV', "BEOS:APP_VERSION", longVersion.data(), longVersion.size());
	Put('MSGG', "BEOS:FILE_TYPES", "VMSGgarbage", 11);
	BFile file(fPath.c_str(), B_READ_ONLY);
	BAppFileInfo info(&file);
	EXPECT_EQ(info.GetSignature(signature), B_BAD_DATA);
	EXPECT_EQ(info.GetAppFlags(&flags), B_BAD_DATA);
	EXPECT_EQ(info.GetVersionInfo(&version, B_APP_VERSION_KIND), B_BAD_DATA);
	EXPECT_EQ(info.GetSupportedTypes(&types), B_BAD_DATA);
	EXPECT_STREQ(signature, "untouched");
	EXPECT_EQ(flags, 7u);

	// An object without a file reports B_NO_INIT, distinct from the B_ENTRY_NOT_FOUND of a file
	// without the resource.
	BAppFileInfo unset;
	EXPECT_EQ(unset.GetSignature(signature), B_NO_INIT);
	EXPECT_EQ(unset.SetTo(nullptr), B_BAD_VALUE);
}

} // namespace
