// Checks the toolkit's help folder as the documentation browser and a web
// browser will read it.
//
// Usage: DocCheck HELP_FOLDER SOURCE_FOLDER...
// Every .html page must carry exactly one page-kind marker, whose text is
// "no" or the name of a class declared in a header of the source folders;
// its tags must nest; every link must stay inside the folder and name a page
// (and anchor) that exists; the index's linked-page span must list the three
// help topics first, under their exact names; and every class page must be
// listed in a span, since only listed pages reach the browser's class list.
// Each fault is printed on its own line; the exit status is 1 if any.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string c_kindOpen = "<!DK><!";
const std::string c_kindClose = "><!DK>";

struct Link {
	std::string target;
	std::string text;
};

struct Page {
	std::string text;
	std::set<std::string> ids;
	std::vector<Link> links;      // every <a href>, in order
	std::vector<Link> spanLinks;  // those between <!start and <!stop
};

int g_faults = 0;

void Fault(const std::string& page, const std::string& what)
{
	std::cout << page << ": " << what << "\n";
	g_faults++;
}

std::string ReadAll(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The classes declared (with a body) in the headers under the folders.
std::set<std::string> DeclaredClasses(const std::vector<fs::path>& folders)
{
	std::set<std::string> names;
	const std::regex declaration(
	    R"(\bclass\s+(?:_EXPORT\s+)?([A-Za-z_]\w*)\s*(?::[^;{]*)?\{)");
	for (const fs::path& folder : folders) {
		if (!fs::is_directory(folder))
			continue;
		for (const auto& entry : fs::recursive_directory_iterator(folder)) {
			if (entry.path().extension() != ".h")
				continue;
			std::string text = ReadAll(entry.path());
			for (std::sregex_iterator it(text.begin(), text.end(), declaration),
			     end;
			     it != end; ++it)
				names.insert((*it)[1]);
		}
	}
	return names;
}

std::string Attribute(const std::string& tag, const std::string& name)
{
	std::regex pattern("\\s" + name + "\\s*=\\s*\"([^\"]*)\"",
	    std::regex::icase);
	std::smatch match;
	return std::regex_search(tag, match, pattern) ? match[1].str() : "";
}

// Walks the markup once: checks nesting and entities, and collects ids,
// links and the links inside the linked-page span.
void Scan(const std::string& name, Page& page)
{
	static const std::set<std::string> c_void = {"br", "hr", "img", "link",
	    "meta", "input", "col", "area", "base", "wbr", "source"};
	static const std::set<std::string> c_entities = {"lt", "gt", "amp",
	    "quot", "nbsp", "ldquo", "rdquo", "lsquo", "rsquo", "mdash", "ndash",
	    "middot", "hellip", "times", "minus", "deg"};
	const std::string& text = page.text;
	std::vector<std::string> open;
	bool inSpan = false;
	// The link whose text is being read, as a list and a position: the
	// list may grow, and move, while the link is open.
	std::vector<Link>* current = nullptr;
	size_t currentIndex = 0;
	for (size_t i = 0; i < text.size();) {
		if (text[i] == '&') {
			size_t end = text.find(';', i);
			std::string entity = end == std::string::npos
			    ? "" : text.substr(i + 1, end - i - 1);
			if (!std::regex_match(entity, std::regex("#[0-9]+"))
			    && c_entities.count(entity) == 0) {
				Fault(name, "unknown or unescaped entity near \""
				        + text.substr(i, 12) + "\"");
				end = i;
			}
			if (current != nullptr)
				(*current)[currentIndex].text += entity == "amp" ? "&" : "";
			i = end + 1;
			continue;
		}
		if (text[i] != '<') {
			if (current != nullptr)
				(*current)[currentIndex].text += text[i];
			i++;
			continue;
		}
		size_t end = text.find('>', i);
		if (end == std::string::npos) {
			Fault(name, "unterminated tag");
			return;
		}
		std::string tag = text.substr(i, end - i + 1);
		i = end + 1;
		if (tag.rfind("<!", 0) == 0) {
			// Declarations: the doctype, comments and the browser's marks.
			if (tag.rfind("<!start", 0) == 0)
				inSpan = true;
			else if (tag.rfind("<!stop", 0) == 0)
				inSpan = false;
			continue;
		}
		std::smatch match;
		if (!std::regex_match(tag, match,
		        std::regex(R"(<(/?)([a-zA-Z][a-zA-Z0-9]*)(\s[^<>]*)?>)"))) {
			Fault(name, "malformed tag " + tag);
			continue;
		}
		std::string element = match[2].str();
		for (char& c : element)
			c = char(std::tolower(static_cast<unsigned char>(c)));
		if (element == "script")
			Fault(name, "scripts are not allowed");
		std::string id = Attribute(tag, "id");
		if (!id.empty() && !page.ids.insert(id).second)
			Fault(name, "duplicate id " + id);
		for (const char* attribute : {"src", "href"}) {
			std::string target = Attribute(tag, attribute);
			if (target.empty() || element == "a")
				continue;
			page.links.push_back({target, ""});
		}
		if (match[1].length() > 0) {
			if (open.empty() || open.back() != element) {
				Fault(name, "</" + element + "> closes "
				        + (open.empty() ? "nothing" : "<" + open.back() + ">"));
				continue;
			}
			open.pop_back();
			if (element == "a")
				current = nullptr;
			continue;
		}
		if (c_void.count(element) != 0)
			continue;
		open.push_back(element);
		if (element == "a") {
			std::string href = Attribute(tag, "href");
			if (href.empty())
				continue;
			current = inSpan ? &page.spanLinks : &page.links;
			current->push_back({href, ""});
			currentIndex = current->size() - 1;
			if (inSpan)
				page.links.push_back({href, ""});
		}
	}
	if (!open.empty())
		Fault(name, "<" + open.back() + "> is never closed");
	if (inSpan)
		Fault(name, "<!start without <!stop");
}

void CheckKind(const std::string& name, const Page& page,
    const std::set<std::string>& classes, std::string& kind)
{
	size_t first = page.text.find(c_kindOpen);
	if (first == std::string::npos) {
		Fault(name, "no page-kind marker");
		return;
	}
	if (page.text.find(c_kindOpen, first + 1) != std::string::npos)
		Fault(name, "more than one page-kind marker");
	size_t close = page.text.find(c_kindClose, first + c_kindOpen.size());
	if (close == std::string::npos) {
		Fault(name, "unterminated page-kind marker");
		return;
	}
	kind = page.text.substr(first + c_kindOpen.size(),
	    close - first - c_kindOpen.size());
	if (kind != "no" && classes.count(kind) == 0)
		Fault(name, "page kind \"" + kind + "\" is neither no nor a class");
}

void CheckLinks(const std::string& name, const std::vector<Link>& links,
    const std::map<std::string, Page>& pages, const fs::path& folder)
{
	for (const Link& link : links) {
		const std::string& target = link.target;
		if (std::regex_search(target, std::regex("^([a-zA-Z][a-zA-Z0-9+.-]*:|/)"))
		    || target.find("..") != std::string::npos) {
			Fault(name, "link leaves the folder: " + target);
			continue;
		}
		size_t hash = target.find('#');
		std::string file = target.substr(0, hash);
		std::string anchor = hash == std::string::npos
		    ? "" : target.substr(hash + 1);
		if (file.empty())
			file = name;
		if (!fs::is_regular_file(folder / file)) {
			Fault(name, "link to a missing file: " + target);
			continue;
		}
		auto page = pages.find(file);
		if (!anchor.empty()
		    && (page == pages.end() || page->second.ids.count(anchor) == 0))
			Fault(name, "link to a missing anchor: " + target);
	}
}

void CheckIndex(const std::map<std::string, Page>& pages)
{
	static const std::vector<Link> c_topics = {
	    {"using.html", "Using the application"},
	    {"bitmaps.html", "Loading Bitmaps"},
	    {"addon.html", "Doing an add-on"},
	};
	auto index = pages.find("index.html");
	if (index == pages.end()) {
		Fault("index.html", "missing");
		return;
	}
	const std::vector<Link>& listed = index->second.spanLinks;
	for (size_t i = 0; i < c_topics.size(); i++) {
		if (i >= listed.size() || listed[i].target != c_topics[i].target
		    || listed[i].text != c_topics[i].text)
			Fault("index.html", "topic " + std::to_string(i + 1)
			        + " of the linked pages must be \"" + c_topics[i].text
			        + "\" (" + c_topics[i].target + ")");
	}
}

}  // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		std::cerr << "usage: DocCheck HELP_FOLDER SOURCE_FOLDER...\n";
		return 2;
	}
	const fs::path folder = argv[1];
	if (!fs::is_directory(folder)) {
		std::cout << folder.string() << ": not a folder\n";
		return 1;
	}
	std::set<std::string> classes
	    = DeclaredClasses(std::vector<fs::path>(argv + 2, argv + argc));

	std::map<std::string, Page> pages;
	for (const auto& entry : fs::directory_iterator(folder)) {
		if (entry.path().extension() == ".html") {
			Page& page = pages[entry.path().filename().string()];
			page.text = ReadAll(entry.path());
		}
	}
	std::map<std::string, std::string> kinds;
	for (auto& [name, page] : pages) {
		Scan(name, page);
		CheckKind(name, page, classes, kinds[name]);
	}
	std::set<std::string> listed;
	for (const auto& [name, page] : pages) {
		CheckLinks(name, page.links, pages, folder);
		for (const Link& link : page.spanLinks)
			listed.insert(link.target.substr(0, link.target.find('#')));
	}
	for (const auto& [name, kind] : kinds) {
		if (!kind.empty() && kind != "no" && listed.count(name) == 0)
			Fault(name, "class page is listed in no linked-page span");
	}
	CheckIndex(pages);
	if (g_faults == 0)
		std::cout << pages.size() << " pages checked\n";
	return g_faults == 0 ? 0 : 1;
}
