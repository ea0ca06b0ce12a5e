/*
 * Builds the link tree by walking the HTML pages from the index page. Update() drops the old tree,
 * makes the root and the summary branch, then hands the index page to NewFile(), which scans it,
 * hangs its anchors and linked pages below the given link and calls itself for pages not yet in
 * fParsed. That set and fClassesLink are shared by the whole recursion, so Update() resets both
 * before the first NewFile(). Each HTMLFile lives only as long as the call that scans it, while
 * the labels stay with the project.
 */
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
#include <string>

const int16 QBVersion = 0x0102;
const int16 QBVLastCompatible = 0x0005;
const char* const projectName = "VTL Toolkit Documentation";

namespace {

const char* const s_toolkitSignature = "application/x-vnd.AKelmon-Vantrel.Toolkit";
const char* const s_helpFolder = "Doc";
const char* const s_indexPage = "index.html";
const char* const s_htmlType = "text/html";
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
	// The walk below follows symbolic links, so a path cannot tell whether a folder was met
	// before; device and inode numbers can. A folder holding a link to itself gets 0 for the inner
	// visit, which ends the recursion.
	struct stat st;
	if (folder.GetStat(&st) != B_OK || !seen->insert({st.st_dev, st.st_ino}).second)
		return 0;
	unsigned int count = 0;
	BEntry entry;
	// The caller's directory may stand at its end after an earlier build; without the rewind a
	// second Update() would count nothing.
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
		if (node.InitCheck() == B_OK && BNodeInfo(&node).GetType(type) == B_OK
		    && std::strcmp(type, s_htmlType) == 0)
			count++;
	}
	return count;
}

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

void AddOn::NewFile(HTMLFile* file, QuorbelLink* parent)
{
	// 1. and 2.
	HTMLBeacon* kind = new HTMLBeacon("<!DK><!", "><!DK>");
	file->beaconList.AddItem(kind);
	file->beaconList.AddItem(new HTMLBeacon("<!start"));
	file->beaconList.AddItem(new HTMLBeacon("<!stop"));
	// Entered before any recursion, so a page further down that links back here finds the name
	// present and stops.
	fParsed.insert(file->FileName());
	file->Search();

	// 3.
	if (!kind->found)
		return;

	// 4. and 5. The page's anchors, as leaves.
	BList pages(20);
	BList anchors(20);
	file->GetLists(0, 4, nullptr, &anchors);
	file->GetLists(2, 3, &pages, nullptr);
	for (int32 i = 0; i < anchors.CountItems(); i++) {
		HTMLLabel* label = static_cast<HTMLLabel*>(anchors.ItemAt(i));
		parent->AddChild(new QuorbelLink(this, OrEmpty(label->title), label, nullptr));
	}

	// 6. The linked pages, each with its own subtree the first time this
	//    build meets it; met again (a circle of links, or a page that
	//    links to itself) it stays a leaf.
	for (int32 i = 0; i < pages.CountItems(); i++) {
		HTMLLabel* label = static_cast<HTMLLabel*>(pages.ItemAt(i));
		const std::string name = OrEmpty(label->file);
		Print(nullptr, ("Parsing:" + name).c_str());
		QuorbelLink* link = new QuorbelLink(this, OrEmpty(label->title), label, nullptr);
		parent->AddChild(link);
		if (fParsed.count(name) != 0)
			continue;
		HTMLFile page(label->project, name.c_str());
		NewFile(&page, link);
	}

	// 7. A class page, listed under "Classes" now that its subtree is
	//    complete.
	if (std::strcmp(OrEmpty(kind->text), s_ordinaryPage) != 0) {
		if (fClassesLink == nullptr) {
			HTMLLabel* index = new HTMLLabel(this, s_indexPage, "", "Index", 0);
			fClassesLink = new QuorbelLink(this, "Classes", index, nullptr);
			rootLink->AddChild(fClassesLink);
		}
		fClassesLink->AddChild(new QuorbelLink(*parent));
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
