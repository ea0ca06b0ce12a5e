/*
 * Checks how find_directory() derives the user's folders from HOME, XDG_CONFIG_HOME and
 * XDG_DATA_HOME. The environment belongs to the whole process, so the fixture saves the three
 * variables, points HOME into the test folder, clears the others, and restores all of them
 * afterwards. Tests then set variables and compare the resulting path, in both the BPath and the
 * buffer form of the call.
 */
#include <FindDirectory.h>
#include <Path.h>

#include "StorageTestSupport.h"

#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// Sets the variables the user's folders come from, and puts back what the
// process had when the test ends.
class FindDirectory : public StorageTest {
protected:
	void SetUp() override
	{
		StorageTest::SetUp();
		for (const char* name : kVariables) {
			const char* value = getenv(name);
			// A variable that was unset is kept apart from one set to an empty text, so that each
			// can be put back exactly.
			fSaved.push_back(value != nullptr
			                     ? std::optional<std::string>(value)
			                     : std::nullopt);
		}
		// This folder is named but not made, so a test can tell whether a lookup created it.
		Set("HOME", At("home").c_str());
		Set("XDG_CONFIG_HOME", nullptr);
		Set("XDG_DATA_HOME", nullptr);
	}

	void TearDown() override
	{
		// fSaved was filled in the order of kVariables, so the same index joins name and value.
		// Going by its size restores only what was really saved.
		for (size_t i = 0; i < fSaved.size(); i++)
			Set(kVariables[i], fSaved[i] ? fSaved[i]->c_str() : nullptr);
		StorageTest::TearDown();
	}

	// A null value removes the variable, which is not the same as setting it to an empty text. The
	// 1 makes setenv() replace an existing value.
	static void Set(const char* name, const char* value)
	{
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	// Turns an error into a text that equals no expected path, so one comparison covers status and
	// result.
	std::string Find(directory_which which, bool create = false)
	{
		BPath path;
		status_t status = find_directory(which, &path, create);
		if (status != B_OK)
			return "<error>";
		return path.Path();
	}

	static constexpr const char* kVariables[]
	    = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
	std::vector<std::optional<std::string>> fSaved;
};

} // namespace

TEST_F(FindDirectory, FollowsTheXdgVariablesAndTheirFallbacks)
{
	struct Case {
		const char* name;
		directory_which which;
		const char* configHome; // relative values stay as they are
		const char* dataHome;
		std::string expected;
	};
	// The table keeps pointers into these strings, so they have to stay alive and unchanged until
	// the loop is done.
	std::string config = At("config");
	std::string data = At("data");
	// An empty or relative variable counts as unset: "rel/config" still gives "home/.config".
	// B_USER_CONFIG_DIRECTORY follows the data variable and not the config one, despite its name.
	const Case cases[] = {
	    {"home", B_USER_DIRECTORY, nullptr, nullptr, At("home")},
	    {"settings set", B_USER_SETTINGS_DIRECTORY, config.c_str(), nullptr,
	        config},
	    {"settings unset", B_USER_SETTINGS_DIRECTORY, nullptr, nullptr,
	        At("home/.config")},
	    {"settings empty", B_USER_SETTINGS_DIRECTORY, "", nullptr,
	        At("home/.config")},
	    {"settings relative", B_USER_SETTINGS_DIRECTORY, "rel/config", nullptr,
	        At("home/.config")},
	    {"add-ons set", B_USER_ADDONS_DIRECTORY, config.c_str(), data.c_str(),
	        At("data/vantrel-toolkit/add-ons")},
	    {"add-ons unset", B_USER_ADDONS_DIRECTORY, nullptr, nullptr,
	        At("home/.local/share/vantrel-toolkit/add-ons")},
	    {"add-ons relative", B_USER_ADDONS_DIRECTORY, nullptr, "data",
	        At("home/.local/share/vantrel-toolkit/add-ons")},
	    {"config set", B_USER_CONFIG_DIRECTORY, nullptr, data.c_str(),
	        At("data/vantrel-toolkit")},
	    {"config unset", B_USER_CONFIG_DIRECTORY, nullptr, nullptr,
	        At("home/.local/share/vantrel-toolkit")},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// Both variables are set in every round, so nothing from the case before remains; null
		// clears them.
		Set("XDG_CONFIG_HOME", c.configHome);
		Set("XDG_DATA_HOME", c.dataHome);
		EXPECT_EQ(Find(c.which), c.expected);
	}
}

TEST_F(FindDirectory, CreatesTheFolderOnlyWhenAsked)
{
	EXPECT_EQ(Find(B_USER_ADDONS_DIRECTORY),
	    At("home/.local/share/vantrel-toolkit/add-ons"));
	// Not even the first missing parent may appear when creation was not asked for.
	EXPECT_FALSE(Exists("home"));

	EXPECT_EQ(Find(B_USER_ADDONS_DIRECTORY, true),
	    At("home/.local/share/vantrel-toolkit/add-ons"));
	struct stat st;
	ASSERT_EQ(
	    stat(At("home/.local/share/vantrel-toolkit/add-ons").c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	// No permission for group or others: 0700 leaves 0 here, while 0755 would leave 055.
	EXPECT_EQ(st.st_mode & 077, 0u);

	// Something in the way is reported, and the path is left alone.
	WriteText("blocked", "");
	// "blocked" is a plain file, so no folder can be made below it.
	Set("XDG_CONFIG_HOME", At("blocked/config").c_str());
	BPath path("/unchanged");
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true),
	    B_NOT_A_DIRECTORY);
	EXPECT_STREQ(path.Path(), "/unchanged");
}

TEST_F(FindDirectory, BufferFormAndBadArguments)
{
	char buffer[B_PATH_NAME_LENGTH];
	ASSERT_EQ(find_directory(
	              B_USER_SETTINGS_DIRECTORY, 0, false, buffer, sizeof(buffer)),
	    B_OK);
	EXPECT_EQ(std::string(buffer), At("home/.config"));

	// The path does not fit in 8 bytes. The buffer must keep its old text rather than receive a
	// cut-off path.
	char small[8] = "keep";
	EXPECT_EQ(find_directory(
	              B_USER_SETTINGS_DIRECTORY, 0, false, small, sizeof(small)),
	    B_NAME_TOO_LONG);
	EXPECT_STREQ(small, "keep");
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, 0, false, nullptr, 10),
	    B_BAD_VALUE);

	BPath path;
	// The number is no known folder, and the refusal must leave the path unset, as the last check
	// shows.
	EXPECT_EQ(find_directory(directory_which(1234), &path), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_USER_DIRECTORY, nullptr), B_BAD_VALUE);
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
}
