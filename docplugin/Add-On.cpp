#include "Add-On.h"

#include <Alert.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <HTMLBeacon.h>
#include <HTMLFile.h>
#include <HTMLLabel.h>
#include <List.h>
#include <Node.h>
#include <NodeInfo.h>
#include <Path.h>
#include <QuorbelLink.h>
#include <Roster.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

const int16 QBVersion = 0x0102;
const int16 QBVLastCompatible = 0x0005;
const char* const projectName = "VTL Toolkit Documentation";

namespace {

const char* const s_toolkitSignature = "application/x-vnd.AKelmon-Vantrel.Toolkit";
const char* const s_helpFolder = "Doc";
const char* const s_indexPage = "index.html";
// Help pages are typed HTML, or XHTML by their content.
const char* const s_htmlTypes[] = {"text/html", "application/xhtml+xml"};
const char* const s_ordinaryPage = "no";

// Two little-endian 32-bit words, 0 and 1.
const uint8 s_config[8] = {0, 0, 0, 0, 1, 0, 0, 0};

const char* OrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

} // namespace

HTMLProject* InstantiateProject(BMessage* archive)
{
	// Nothing thrown here may reach the browser.
	try {
		return archive != nullptr ? new AddOn(archive) : new AddOn();
	} catch (...) {
		return nullptr;
	}
}

AddOn::AddOn() : HTMLProject(), fClassesLink(nullptr) {}

AddOn::AddOn(BMessage* archive) : HTMLProject(archive), fClassesLink(nullptr) {}

AddOn::~AddOn() {}

bool AddOn::FindHome()
{
	entry_ref toolkit;
	if (BRoster().FindApp(s_toolkitSignature, &toolkit) == B_OK) {
		BDirectory folder(toolkit.directory);
		BDirectory help(&folder, s_helpFolder);
		if (folder.InitCheck() == B_OK && help.InitCheck() == B_OK) {
			SetHome(help);
			return true;
		}
	}
	// The fall-back is the user's home folder.
	BPath home;
	// The result is false even when this home is set. If the lookup fails, SetHome() is not called
	// and an earlier home stays.
	if (find_directory(B_USER_DIRECTORY, &home) == B_OK)
		SetHome(BDirectory(home.Path()));
	return false;
}

unsigned int AddOn::CountHTMLFiles(BDirectory& folder)
{
	std::set<std::pair<dev_t, ino_t>> seen;
	return _CountHTMLFiles(folder, &seen);
}

unsigned int AddOn::_CountHTMLFiles(
    BDirectory& folder, std::set<std::pair<dev_t, ino_t>>* seen)
{
	struct stat st;
	if (folder.GetStat(&st) != B_OK || !seen->insert({st.st_dev, st.st_ino}).second)
		return 0;
	unsigned int count = 0;
	BEntry entry;
	folder.Rewind();
	while (folder.GetNextEntry(&entry, true) == B_OK) {
		if (entry.IsDirectory()) {
			BDirectory sub(&entry);
			if (sub.InitCheck() == B_OK)
				count += _CountHTMLFiles(sub, seen);
			continue;
		}
		BNode node(&entry);
		char type[B_MIME_TYPE_LENGTH];
		if (node.InitCheck() != B_OK || BNodeInfo(&node).GetType(type) != B_OK)
			continue;
		for (const char* html : s_htmlTypes)
			count += std::strcmp(type, html) == 0;
	}
	return count;
}

// The tree built afresh:
//   1. to 4. what was built goes, the index page's label is made, the
//      pages are counted for the browser, and the root link made;
//   5. and 6. the "Summary" link below it, and the index page's tree
//      below that (NewFile).
void AddOn::Update(QuorbelLink*)
{
	// 1. to 4.
	Clean();
	fParsed.clear();
	HTMLLabel* index = new HTMLLabel(this, s_indexPage, "", "Index", 0);
	// Clean() sets the announced count to 0, so this has to come after it.
	NumPrint(CountHTMLFiles(homeDirectory));
	// NewFile() hangs the classes branch from rootLink, so the root must exist before the first
	// page is read.
	rootLink = new QuorbelLink(this, projectName, index, nullptr);

	// 5. and 6.
	QuorbelLink* summary = new QuorbelLink(this, "Summary", index, nullptr);
	fClassesLink = nullptr;
	rootLink->AddChild(summary);
	HTMLFile file(index->project, index->file);
	NewFile(&file, summary);
}

namespace {

// A page being built: its file, the link its tree goes below, its kind,
// and the linked pages still to take.
struct PageVisit {
	std::unique_ptr<HTMLFile> owned; // null for the caller's page
	HTMLFile* file;
	QuorbelLink* parent;
	HTMLBeacon* kind = nullptr;
	BList pages{20};
	int32 next = 0;
};

} // namespace

// The steps of a page, depth first in the order of its links, as a
// recursion over the linked pages would take them; kept on a list of our
// own, since a chain of pages may be far deeper than a thread's stack:
//   1. beacons for the page's kind and its list of links are added;
//   2. the page is marked as begun and searched;
//   3. a page without its kind mark adds nothing;
//   4. its anchors become leaves below its link;
//   5. its linked pages are listed;
//   6. each linked page gets a link, and the first time this build meets
//      it, its own subtree (a circle of links, or a page that links to
//      itself, stays a leaf);
//   7. a class page is listed under "Classes" once its subtree is
//      complete.
void AddOn::NewFile(HTMLFile* file, QuorbelLink* parent)
{
	std::vector<std::unique_ptr<PageVisit>> visits;
	// Steps 1 to 5 of a page; false when step 3 ends it.
	const auto begin = [this, &visits](std::unique_ptr<HTMLFile> owned,
	                       HTMLFile* page, QuorbelLink* below) {
		auto visit = std::make_unique<PageVisit>();
		visit->owned = std::move(owned);
		visit->file = page;
		visit->parent = below;
		// 1. and 2.
		visit->kind = new HTMLBeacon("<!DK><!", "><!DK>");
		page->beaconList.AddItem(visit->kind);
		page->beaconList.AddItem(new HTMLBeacon("<!start"));
		page->beaconList.AddItem(new HTMLBeacon("<!stop"));
		fParsed.insert(page->FileName());
		page->Search();
		// 3.
		if (!visit->kind->found)
			return;
		// 4. and 5.
		BList anchors(20);
		page->GetLists(0, 4, nullptr, &anchors);
		page->GetLists(2, 3, &visit->pages, nullptr);
		for (int32 i = 0; i < anchors.CountItems(); i++) {
			HTMLLabel* label = static_cast<HTMLLabel*>(anchors.ItemAt(i));
			below->AddChild(new QuorbelLink(this, OrEmpty(label->title), label, nullptr));
		}
		visits.push_back(std::move(visit));
	};

	begin(nullptr, file, parent);
	while (!visits.empty()) {
		PageVisit& visit = *visits.back();
		// 6.
		if (visit.next < visit.pages.CountItems()) {
			HTMLLabel* label = static_cast<HTMLLabel*>(visit.pages.ItemAt(visit.next++));
			const std::string name = OrEmpty(label->file);
			Print(nullptr, ("Parsing:" + name).c_str());
			QuorbelLink* link = new QuorbelLink(this, OrEmpty(label->title), label, nullptr);
			visit.parent->AddChild(link);
			if (fParsed.count(name) == 0) {
				auto page = std::make_unique<HTMLFile>(label->project, name.c_str());
				HTMLFile* opened = page.get();
				begin(std::move(page), opened, link);
			}
			continue;
		}
		// 7.
		if (std::strcmp(OrEmpty(visit.kind->text), s_ordinaryPage) != 0) {
			if (fClassesLink == nullptr) {
				HTMLLabel* index = new HTMLLabel(this, s_indexPage, "", "Index", 0);
				fClassesLink = new QuorbelLink(this, "Classes", index, nullptr);
				rootLink->AddChild(fClassesLink);
			}
			fClassesLink->AddChild(new QuorbelLink(*visit.parent));
		}
		visits.pop_back();
	}
}

const void* AddOn::GiveConfig() const
{
	return s_config;
}

void AddOn::About() const
{
	BAlert* about = new BAlert("Quorbel:Quorbel Doc", "", "OK", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_INFO_ALERT);
	about->Go();
}
