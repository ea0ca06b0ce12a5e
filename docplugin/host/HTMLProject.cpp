/*
 * Keeps what a build produces and tears it down: the tree from rootLink, the labels that enter
 * themselves through _AdoptLabel(), and the progress record. The home is held twice, as a path in
 * fHome and as an open folder in homeDirectory, and SetHome() changes both together.
 */
#include "HTMLProject.h"

#include "HTMLLabel.h"
#include "QuorbelLink.h"

#include <Entry.h>
#include <Message.h>
#include <Path.h>

HTMLProject::HTMLProject() : rootLink(nullptr), fAnnounced(0) {}

HTMLProject::HTMLProject(BMessage* archive)
    : BArchivable(archive), rootLink(nullptr), fAnnounced(0)
{
	const char* home = nullptr;
	if (archive != nullptr && archive->FindString("home", &home) == B_OK
	    && home != nullptr) {
		BDirectory folder(home);
		if (folder.InitCheck() == B_OK)
			SetHome(folder);
	}
}

HTMLProject::~HTMLProject()
{
	Clean();
}

status_t HTMLProject::Archive(BMessage* into, bool deep) const
{
	status_t status = BArchivable::Archive(into, deep);
	if (status == B_OK && !fHome.empty())
		status = into->AddString("home", fHome.c_str());
	return status;
}

bool HTMLProject::FindHome()
{
	return false;
}

void HTMLProject::Update(QuorbelLink*) {}

const void* HTMLProject::GiveConfig() const
{
	return nullptr;
}

void HTMLProject::About() const {}

const char* const* HTMLProject::GiveSupportedAddOns() const
{
	return nullptr;
}

void HTMLProject::SetHome(const BDirectory& home)
{
	BEntry entry;
	BPath path;
	// Both are emptied first, so a failed lookup leaves no home. The argument must not be
	// homeDirectory itself, which is unset before the argument is read.
	fHome.clear();
	homeDirectory.Unset();
	if (home.GetEntry(&entry) == B_OK
	    && entry.GetPath(&path) == B_OK) {
		fHome = path.Path();
		homeDirectory.SetTo(fHome.c_str());
	}
}

void HTMLProject::Clean()
{
	// The tree goes before the labels, since its links were made with pointers to them.
	delete rootLink;
	rootLink = nullptr;
	for (HTMLLabel* label : fLabels)
		delete label;
	fLabels.clear();
	fAnnounced = 0;
	fPrinted.clear();
}

void HTMLProject::NumPrint(unsigned int count)
{
	fAnnounced = count;
}

void HTMLProject::Print(const char* first, const char* second)
{
	std::string line;
	if (first != nullptr)
		line += first;
	if (second != nullptr)
		line += second;
	fPrinted.push_back(line);
}

std::string HTMLProject::HomePath() const
{
	return fHome;
}

void HTMLProject::_AdoptLabel(HTMLLabel* label)
{
	fLabels.push_back(label);
}
