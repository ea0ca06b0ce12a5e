// The add-on started as a program, in processes of its own: with the
// toolkit beside it, with the toolkit already running, and with each way
// of not reaching the toolkit.
#include <File.h>
#include <Resources.h>
#include <Roster.h>
#include <VTPoints.h>

#include "resource3D.h"

#include "../platform/TestThreads.h"
#include "ScreenSaverModule.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const s_toolkitSignature = "application/x-vnd.AKelmon-Vantrel.Toolkit";

// The names of the sample module's objects, in their order.
const std::vector<std::string> s_sampleObjects
    = {"Sphere", "Torus", "Double helix", "Cube", "Spiral galaxy"};

std::string ReadAll(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

// A program run with its own environment: the variables of this one,
// changed as asked, with its standard error kept.
class Child {
public:
	Child(const std::string& program, std::map<std::string, std::string> set,
	    const std::vector<std::string>& unset, const fs::path& errors,
	    std::vector<std::string> arguments = {})
	{
		std::vector<std::string> variables;
		for (char** v = environ; *v != nullptr; v++) {
			const std::string entry = *v;
			const std::string name = entry.substr(0, entry.find('='));
			bool dropped = set.count(name) > 0;
			for (const std::string& u : unset)
				dropped = dropped || u == name;
			if (!dropped)
				variables.push_back(entry);
		}
		for (const auto& [name, value] : set)
			variables.push_back(name + "=" + value);
		std::vector<char*> envp;
		for (std::string& v : variables)
			envp.push_back(v.data());
		envp.push_back(nullptr);
		std::string path = program;
		std::vector<char*> argv = {path.data()};
		for (std::string& argument : arguments)
			argv.push_back(argument.data());
		argv.push_back(nullptr);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(
		    &actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		EXPECT_EQ(posix_spawn(&fPid, path.c_str(), &actions, nullptr,
		              argv.data(), envp.data()),
		    0);
		posix_spawn_file_actions_destroy(&actions);
	}
	~Child()
	{
		if (fPid > 0 && !fEnded) {
			kill(fPid, SIGKILL);
			waitpid(fPid, nullptr, 0);
		}
	}

	// The exit code once the program ended by itself, -1 when it did not
	// within the time or was ended by a signal.
	int Wait()
	{
		int status = 0;
		if (!vttest::Eventually(
		        [&] { return waitpid(fPid, &status, WNOHANG) == fPid; })) {
			return -1;
		}
		fEnded = true;
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
	void Stop()
	{
		kill(fPid, SIGTERM);
		Wait();
	}

private:
	pid_t fPid = -1;
	bool fEnded = false;
};

class ScreenSaverLauncher : public ::testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vtl-launcher-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fRoot = pattern;
		for (const char* folder : {"run", "config", "data", "bin", "path"})
			fs::create_directories(fRoot / folder);
		fs::permissions(fRoot / "run", fs::perms::owner_all);
		// Programs copied into bin find the build's libraries as they do
		// beside the toolkit.
		fs::create_directory_symlink(
		    fs::path(VTL_PROGRAMS).parent_path() / "lib", fRoot / "lib");
	}
	void TearDown() override
	{
		std::error_code ignored;
		fs::remove_all(fRoot, ignored);
	}

	// The environment of a session of its own; no display unless asked.
	// On a real display (a check run by scripts/on-virtual-display) the
	// programs take it.
	std::map<std::string, std::string> Session(bool display) const
	{
		std::map<std::string, std::string> set = {
		    {"XDG_RUNTIME_DIR", (fRoot / "run").string()},
		    {"XDG_CONFIG_HOME", (fRoot / "config").string()},
		    {"XDG_DATA_HOME", (fRoot / "data").string()},
		    // Only what the test puts there: an installed toolkit on the
		    // machine's own PATH must not be found.
		    {"PATH", (fRoot / "path").string()}};
		if (display && !OnRealDisplay())
			set["QT_QPA_PLATFORM"] = "offscreen";
		return set;
	}
	std::vector<std::string> Unset(bool display) const
	{
		if (display && OnRealDisplay())
			return {};
		std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY"};
		if (!display)
			unset.push_back("QT_QPA_PLATFORM");
		return unset;
	}
	static bool OnRealDisplay() { return std::getenv("VTL_VIRTUAL_DISPLAY") != nullptr; }

	// The sample module at its place in this session's add-ons folder.
	void InstallModule()
	{
		const fs::path place
		    = fRoot / "data" / "vantrel-toolkit" / "add-ons" / "Screen Savers";
		fs::create_directories(place);
		fs::copy_file(VTL_SAMPLE_MODULE, place / "Vantrel");
	}

	// A copy of the launcher in bin, alone.
	std::string LauncherAlone()
	{
		const fs::path copy = fRoot / "bin" / "vtlssobjects";
		fs::copy_file(fs::path(VTL_PROGRAMS) / "vtlssobjects", copy);
		return copy.string();
	}

	// A file in bin that carries the toolkit's identity: `bytes`, then the
	// toolkit's resources.
	void FakeToolkit(const std::string& bytes)
	{
		const fs::path fake = fRoot / "bin" / "vtltoolkit";
		std::ofstream(fake, std::ios::binary) << bytes;
		BFile toolkit((fs::path(VTL_PROGRAMS) / "vtltoolkit").c_str(), B_READ_ONLY);
		BResources identity(&toolkit);
		BFile file(fake.c_str(), B_READ_WRITE);
		BResources resources;
		ASSERT_EQ(resources.SetTo(&file), B_OK);
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		for (int32 i = 0; identity.GetResourceInfo(i, &type, &id, &name, &size);
		     i++) {
			const void* data = identity.LoadResource(type, id, &size);
			ASSERT_EQ(resources.AddResource(type, id, data, size,
			              name[0] != '\0' ? name : nullptr),
			    B_OK);
		}
		ASSERT_EQ(resources.WriteTo(&file), B_OK);
		fs::permissions(fake, fs::perms::owner_all);
	}

	// Runs the launcher with the probe and gives its report's lines.
	std::vector<std::string> LaunchProbed(
	    const std::string& program, std::map<std::string, std::string> extra = {})
	{
		std::map<std::string, std::string> set = Session(true);
		set["LD_PRELOAD"] = VTL_LAUNCH_PROBE;
		set["VTL_PROBE_REPORT"] = (fRoot / "report.txt").string();
		// A sanitizer's runtime would rather come first; the probe is
		// built with the same one.
		const char* asan = std::getenv("ASAN_OPTIONS");
		set["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "")
		                      + ":verify_asan_link_order=0";
		for (const auto& [name, value] : extra)
			set[name] = value;
		Child launcher(program, set, Unset(true), fRoot / "errors.txt");
		EXPECT_EQ(launcher.Wait(), 0) << ReadAll(fRoot / "errors.txt");
		std::vector<std::string> lines;
		std::istringstream report(ReadAll(fRoot / "report.txt"));
		for (std::string line; std::getline(report, line);)
			lines.push_back(line);
		return lines;
	}

	// What the report should say of a toolkit opened with the sample
	// module's object in slot 1.
	static std::vector<std::string> OpenedWithTheObject()
	{
		std::vector<std::string> lines = {"load2=Load Object n°2|1",
		    "panel=Vantrel screen saver objects"};
		for (size_t i = 0; i < s_sampleObjects.size(); i++)
			lines.push_back("object=" + s_sampleObjects[i] + "|" + (i == 0 ? "1" : "0"));
		lines.push_back("done");
		return lines;
	}

	fs::path fRoot;
};

} // namespace

TEST_F(ScreenSaverLauncher, OpensTheToolkitBesideItWithItsObjectInSlotOne)
{
	InstallModule();
	EXPECT_EQ(LaunchProbed((fs::path(VTL_PROGRAMS) / "vtlssobjects").string()),
	    OpenedWithTheObject());
}

TEST_F(ScreenSaverLauncher, OpensItsOwnMainWindowWhileTheToolkitRuns)
{
	InstallModule();
	// The toolkit runs in this session first; the launcher's start must not
	// go to it.
	Child toolkit((fs::path(VTL_PROGRAMS) / "vtltoolkit").string(), Session(true),
	    Unset(true), fRoot / "toolkit-errors.txt");
	const fs::path registry = fRoot / "run" / "vantrel-toolkit";
	ASSERT_TRUE(vttest::Eventually([&] {
		std::error_code ignored;
		for (const auto& entry : fs::directory_iterator(registry, ignored)) {
			if (entry.path().extension() == ".app")
				return true;
		}
		return false;
	})) << "the toolkit did not start";
	EXPECT_EQ(LaunchProbed((fs::path(VTL_PROGRAMS) / "vtlssobjects").string()),
	    OpenedWithTheObject());
	toolkit.Stop();
}

TEST_F(ScreenSaverLauncher, EachWayOfNotReachingTheToolkitSaysWhyAndEnds)
{
	const struct {
		const char* name;
		std::function<void()> prepare;
		const char* alert;
	} cases[] = {
	    {"no toolkit anywhere", [] {}, "Can't find the toolkit"},
	    {"a toolkit that is no program",
	        [&] { FakeToolkit("not a program at all\n"); }, "Can't load the toolkit"},
	    {"a loadable toolkit without the entry",
	        [&] { FakeToolkit(ReadAll(VTL_IMAGE_WITHOUT_LAUNCH)); },
	        "Can't launch the toolkit"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		TearDown();
		SetUp();
		const std::string launcher = LauncherAlone();
		c.prepare();
		Child child(launcher, Session(false), Unset(false), fRoot / "errors.txt");
		// Without a display the alert is one line on standard error, and
		// the program goes on by itself.
		EXPECT_EQ(child.Wait(), 0);
		const std::string errors = ReadAll(fRoot / "errors.txt");
		std::vector<std::string> alerts;
		std::istringstream lines(errors);
		for (std::string line; std::getline(lines, line);) {
			if (line.rfind("VTL Add-on", 0) == 0 || line.rfind("Vantrel", 0) == 0)
				alerts.push_back(line);
		}
		EXPECT_EQ(alerts, std::vector<std::string>{std::string("VTL Add-on: ") + c.alert})
		    << errors;
	}
}

TEST_F(ScreenSaverLauncher, OnARealDisplayItShowsPicksAndSavesAnObject)
{
	if (!OnRealDisplay())
		GTEST_SKIP() << "for a real display, through scripts/on-virtual-display";
	InstallModule();
	const fs::path shots = VTL_SCREENSHOTS;
	std::vector<std::string> report = LaunchProbed(
	    (fs::path(VTL_PROGRAMS) / "vtlssobjects").string(),
	    {{"VTL_PROBE_SAVE", fRoot.string()}, {"VTL_PROBE_OBJECT", "Spiral galaxy"}});
	std::vector<std::string> expected = OpenedWithTheObject();
	expected.insert(expected.end() - 1, "saved=" + (fRoot / "saved.txt").string());
	EXPECT_EQ(report, expected);
	for (const char* shot : {"main.png", "3d.png"}) {
		std::error_code ignored;
		fs::copy_file(fRoot / shot, shots / (std::string("ssobjects-") + shot),
		    fs::copy_options::overwrite_existing, ignored);
	}

	// The saved points are the galaxy's as the module stores them, to the
	// four decimals of the text format.
	BFile module(VTL_SAMPLE_MODULE, B_READ_ONLY);
	Resource3D reader(&module);
	std::unique_ptr<VTPoints> galaxy(reader.GetData(4));
	ASSERT_NE(galaxy, nullptr);
	std::ifstream saved(fRoot / "saved.txt");
	unsigned count = 0;
	unsigned wrong = 0;
	for (std::string line; std::getline(saved, line);) {
		if (line.rfind("#P", 0) != 0)
			continue;
		float v[6];
		if (count >= galaxy->CountPoints()
		    || std::sscanf(line.c_str() + 2, "%f %f %f %f %f %f", &v[0], &v[1],
		           &v[2], &v[3], &v[4], &v[5])
		           != 6) {
			wrong++;
			continue;
		}
		const float* xyz = galaxy->Coords() + 3 * count;
		const rgb_color c = galaxy->Colors()[count];
		const uint8 rgb[3] = {c.red, c.green, c.blue};
		for (int k = 0; k < 3; k++) {
			wrong += std::fabs(v[k] - xyz[k]) > 6e-5f;
			wrong += std::fabs(v[3 + k] * 255.0f - rgb[k]) > 0.05f;
		}
		count++;
	}
	EXPECT_EQ(count, galaxy->CountPoints());
	EXPECT_EQ(wrong, 0u);
}

TEST_F(ScreenSaverLauncher, TheSampleModuleGoesWhereNoneIsAndNeverOverOne)
{
	const fs::path place = fRoot / "data" / "vantrel-toolkit" / "add-ons"
	                       / "Screen Savers" / "Vantrel";
	auto install = [&] {
		Child tool(VTL_MODULE_TOOL, Session(false), Unset(false),
		    fRoot / "errors.txt", {"--install", VTL_SAMPLE_MODULE});
		return tool.Wait();
	};
	EXPECT_EQ(install(), 0);
	EXPECT_EQ(ReadAll(place), ReadAll(VTL_SAMPLE_MODULE));
	// The user's own module stays as it is.
	std::ofstream(place, std::ios::binary) << "the user's module";
	EXPECT_EQ(install(), 0);
	EXPECT_EQ(ReadAll(place), "the user's module");
}
