// A stand-in for the documentation browser, for the tests of the link to
// it. It carries the browser's signature and answers its scripting
// conversation:
//   'Open' with "Name"   'RPLY' with "Messenger", the documentation's
//                        handler, when the name is the known one; 'NONE'
//                        otherwise
//   'PSET' "Active"      recorded, answered 'RPLY'
//   'PGET' "Book"        'RPLY' with "result", the book shown now
//   'PSET' "Book", "Index", "Topic" with the string "data"
//                        'RPLY' with "error" 0, or B_ERROR when refused
//
// Everything it gets is appended, one line per message, to the file
// "record" beside its executable: "Hide", "Ready" (its ReadyToRun),
// "Activated", "Open <name>", "PSET <property> <data>", "PGET <property>".
// The file "config" beside it, when present, changes its answers, one
// word and an optional value a line:
//   book NAME        the book shown at start (default: none)
//   known NAME       the documentation it knows (default: the toolkit's)
//   refuse PROPERTY  refuse to set "Book", "Index" or "Topic"
//   noerror          answer every set without an "error" field
//   noresult         answer 'PGET' without "result"
//   nomessenger      answer 'Open' with 'RPLY' but no "Messenger"
//   mute WHAT        never answer 'Open' or the property WHAT
// It quits on B_QUIT_REQUESTED, and on its own after a while without a
// message, so a failed test never leaves it behind.
//
// At start it loads the plug-ins in its "Add-ons" folder as the browser
// does: each file is loaded as an image, taken when it exports QBVersion,
// QBVLastCompatible, projectName and InstantiateProject and its versions
// span the browser's own (0x0102), and its project is made, finds its home
// and builds its tree ("Plugin <name>" in the record; other files are
// left alone).
// Once a plug-in is loaded, the browser knows only the documentation of
// the loaded plug-ins, and sets an "Index" only to a branch of that
// documentation's tree and a "Topic" only to a link below the index, or
// refuses with B_ERROR ("Refused <property> <data>" in the record).
// Without any plug-in it knows the name of "known",
// and takes any index and topic.
#include <AppDefs.h>
#include <Application.h>
#include <HTMLProject.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <QuorbelLink.h>
#include <image.h>

#include "../../support/IdleWatchdog.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char kSignature[] = "application/x.vnd-AKelmon.Quorbel";
const auto kIdleLimit = std::chrono::seconds(20);
// Time after an idle quit request before the program ends by force.
const auto kQuitGrace = std::chrono::seconds(3);

std::string OwnFolder()
{
	char path[4096];
	ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (length <= 0)
		return ".";
	std::string text(path, static_cast<size_t>(length));
	return text.substr(0, text.rfind('/'));
}

// The version of the plug-in interface this browser speaks.
const int16 kInterfaceVersion = 0x0102;

typedef HTMLProject* (*InstantiateFunc)(BMessage*);

// A loaded plug-in and the project it made, with its tree built.
struct Plugin {
	std::string name;
	std::unique_ptr<HTMLProject> project;
};

// The link of that name at any depth below `link`, or null.
const QuorbelLink* FindBelow(const QuorbelLink* link, const std::string& name)
{
	for (int32 i = 0; link != nullptr && i < link->CountChildren(); i++) {
		const QuorbelLink* child = link->ChildAt(i);
		if (child->Name() == name)
			return child;
		if (const QuorbelLink* found = FindBelow(child, name))
			return found;
	}
	return nullptr;
}

struct Config {
	std::string book;
	std::string known = "VTL Toolkit Documentation";
	std::set<std::string> refused;
	std::set<std::string> muted;
	bool noError = false;
	bool noResult = false;
	bool noMessenger = false;
};

Config ReadConfig(const std::string& path)
{
	Config config;
	std::ifstream in(path);
	std::string line;
	while (std::getline(in, line)) {
		std::string word = line.substr(0, line.find(' '));
		std::string value = line.find(' ') == std::string::npos
		                        ? ""
		                        : line.substr(line.find(' ') + 1);
		if (word == "book")
			config.book = value;
		else if (word == "known")
			config.known = value;
		else if (word == "refuse")
			config.refused.insert(value);
		else if (word == "mute")
			config.muted.insert(value);
		else if (word == "noerror")
			config.noError = true;
		else if (word == "noresult")
			config.noResult = true;
		else if (word == "nomessenger")
			config.noMessenger = true;
	}
	return config;
}

class Recorder {
public:
	explicit Recorder(std::string path) : fPath(std::move(path)) {}

	// One write per line with O_APPEND, so a reader never sees half of one.
	void Add(const std::string& line) const
	{
		int fd = open(
		    fPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
		if (fd < 0)
			return;
		std::string text = line + "\n";
		if (write(fd, text.data(), text.size()) < 0) {
			// The test sees the missing line.
		}
		close(fd);
	}

private:
	std::string fPath;
};

std::vector<Plugin> LoadPlugins(
    const std::string& folder, const Recorder& recorder)
{
	std::vector<Plugin> plugins;
	DIR* dir = opendir(folder.c_str());
	if (dir == nullptr)
		return plugins;
	while (dirent* entry = readdir(dir)) {
		if (entry->d_name[0] == '.')
			continue;
		const std::string file = entry->d_name;
		const image_id image = load_add_on((folder + "/" + file).c_str());
		void* version = nullptr;
		void* compatible = nullptr;
		void* name = nullptr;
		void* instantiate = nullptr;
		if (image < 0
		    || get_image_symbol(
		           image, "QBVersion", B_SYMBOL_TYPE_DATA, &version)
		           != B_OK
		    || get_image_symbol(
		           image, "QBVLastCompatible", B_SYMBOL_TYPE_DATA, &compatible)
		           != B_OK
		    || get_image_symbol(image, "projectName", B_SYMBOL_TYPE_DATA, &name)
		           != B_OK
		    || get_image_symbol(image, "InstantiateProject", B_SYMBOL_TYPE_TEXT,
		           &instantiate)
		           != B_OK
		    || *static_cast<const int16*>(compatible) > kInterfaceVersion
		    || *static_cast<const int16*>(version) < kInterfaceVersion) {
			if (image >= 0)
				unload_add_on(image);
			continue;
		}
		// The image stays loaded while the browser runs.
		Plugin plugin;
		plugin.name = *static_cast<const char* const*>(name);
		plugin.project.reset(
		    reinterpret_cast<InstantiateFunc>(instantiate)(nullptr));
		if (plugin.project == nullptr)
			continue;
		plugin.project->FindHome();
		plugin.project->Update(nullptr);
		recorder.Add("Plugin " + plugin.name);
		plugins.push_back(std::move(plugin));
	}
	closedir(dir);
	return plugins;
}

// The handler of the toolkit's documentation.
class Documentation : public BHandler {
public:
	Documentation(const Config& config, const Recorder& recorder)
	    : BHandler("documentation"), fConfig(config), fRecorder(recorder),
	      fBook(config.book)
	{
	}

	// The tree to check indexes and topics against; null takes any.
	void SetTree(const QuorbelLink* root) { fTree = root; }

	void MessageReceived(BMessage* message) override
	{
		vttest::NoteContact();
		int32 index = 0;
		BMessage specifier;
		int32 form = 0;
		const char* property = nullptr;
		if ((message->what != B_SET_PROPERTY && message->what != B_GET_PROPERTY)
		    || message->GetCurrentSpecifier(
		           &index, &specifier, &form, &property)
		           != B_OK
		    || form != B_DIRECT_SPECIFIER) {
			BHandler::MessageReceived(message);
			return;
		}
		std::string name = property;
		if (message->what == B_GET_PROPERTY) {
			fRecorder.Add("PGET " + name);
			if (fConfig.muted.count(name) != 0) {
				fHeld.emplace_back(Looper()->DetachCurrentMessage());
				return;
			}
			BMessage reply('RPLY');
			if (name == "Book" && !fConfig.noResult)
				reply.AddString("result", fBook.c_str());
			reply.AddInt32("error", name == "Book" ? B_OK : B_BAD_VALUE);
			message->SendReply(&reply);
			return;
		}
		std::string data;
		bool flag = false;
		if (message->FindBool("data", &flag) == B_OK)
			data = flag ? "true" : "false";
		else
			data = message->GetString("data", "(none)");
		fRecorder.Add("PSET " + name + " " + data);
		if (fConfig.muted.count(name) != 0) {
			fHeld.emplace_back(Looper()->DetachCurrentMessage());
			return;
		}
		bool refused = fConfig.refused.count(name) != 0;
		if (!refused && fTree != nullptr
		    && (name == "Index" || name == "Topic")) {
			if (name == "Index") {
				fIndex = fTree->FindChild(data.c_str());
				refused = fIndex == nullptr;
			} else {
				refused = FindBelow(fIndex != nullptr ? fIndex : fTree, data)
				          == nullptr;
			}
			if (refused)
				fRecorder.Add("Refused " + name + " " + data);
		}
		if (!refused && name == "Book")
			fBook = data;
		BMessage reply('RPLY');
		if (refused || !fConfig.noError)
			reply.AddInt32("error", refused ? B_ERROR : B_OK);
		message->SendReply(&reply);
	}

private:
	const Config& fConfig;
	const Recorder& fRecorder;
	std::string fBook;
	const QuorbelLink* fTree = nullptr;
	const QuorbelLink* fIndex = nullptr;
	std::vector<std::unique_ptr<BMessage>> fHeld;
};

class Browser : public BApplication {
public:
	Browser(const Config& config, const Recorder& recorder)
	    : BApplication(kSignature), fConfig(config), fRecorder(recorder)
	{
	}

	void ReadyToRun() override
	{
		fRecorder.Add("Ready");
		fPlugins = LoadPlugins(OwnFolder() + "/Add-ons", fRecorder);
		fDocumentation = new Documentation(fConfig, fRecorder);
		if (Lock()) {
			AddHandler(fDocumentation);
			Unlock();
		}
	}

	void AppActivated(bool active) override
	{
		if (active)
			fRecorder.Add("Activated");
	}

	bool QuitRequested() override
	{
		if (fDocumentation != nullptr) {
			RemoveHandler(fDocumentation);
			delete fDocumentation;
			fDocumentation = nullptr;
		}
		return true;
	}

	void MessageReceived(BMessage* message) override
	{
		vttest::NoteContact();
		switch (message->what) {
		case 'Hide':
			fRecorder.Add("Hide");
			break;
		case 'Open': {
			const char* name = message->GetString("Name", "");
			fRecorder.Add(std::string("Open ") + name);
			if (fConfig.muted.count("Open") != 0) {
				fHeld.emplace_back(DetachCurrentMessage());
				break;
			}
			const Plugin* plugin = nullptr;
			for (const Plugin& p : fPlugins) {
				if (p.name == name)
					plugin = &p;
			}
			if (fPlugins.empty() ? fConfig.known != name : plugin == nullptr) {
				message->SendReply('NONE');
				break;
			}
			fDocumentation->SetTree(
			    plugin != nullptr ? plugin->project->rootLink : nullptr);
			BMessage reply('RPLY');
			if (!fConfig.noMessenger)
				reply.AddMessenger("Messenger", BMessenger(fDocumentation));
			message->SendReply(&reply);
			break;
		}
		default:
			BApplication::MessageReceived(message);
			break;
		}
	}

private:
	const Config& fConfig;
	const Recorder& fRecorder;
	Documentation* fDocumentation = nullptr;
	std::vector<Plugin> fPlugins;
	std::vector<std::unique_ptr<BMessage>> fHeld;
};

} // namespace

int main()
{
	std::string folder = OwnFolder();
	Config config = ReadConfig(folder + "/config");
	Recorder recorder(folder + "/record");
	vttest::NoteContact();
	Browser browser(config, recorder);
	if (browser.InitCheck() != B_OK)
		return 0;
	// Ends the program when no message came for a while.
	vttest::IdleWatchdog watchdog(kIdleLimit, kQuitGrace);
	browser.Run();
	return 0;
}
