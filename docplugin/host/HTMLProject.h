// A documentation project of the documentation browser: a home folder of
// HTML pages and the tree of links that the project builds from them.
//
// The browser's plug-ins derive their projects from this class and build
// the tree in Update(); the browser then shows the tree from rootLink. The
// project owns the root link (and with it the whole tree) and every label
// made for it, and drops them all in Clean() and when it goes. NumPrint()
// and Print() are the progress of a build, which the project keeps for
// the browser to show.
#ifndef _HTML_PROJECT_H
#define _HTML_PROJECT_H

#include <Archivable.h>
#include <Directory.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

class BMessage;
class HTMLLabel;
class QuorbelLink;

class HTMLProject : public BArchivable {
public:
	HTMLProject();
	// Takes the home folder from the archive's "home", when it has one.
	HTMLProject(BMessage* archive);
	virtual ~HTMLProject();

	// Stores the home folder under "home".
	status_t Archive(BMessage* into, bool deep = true) const override;

	// Sets the home folder; true when it is the project's own one.
	virtual bool FindHome();
	// Rebuilds the tree from the pages. The base builds nothing.
	virtual void Update(QuorbelLink* link);
	// The project's configuration for the browser, or null.
	virtual const void* GiveConfig() const;
	// Tells the user about the project. The base says nothing.
	virtual void About() const;
	// The names of the add-ons the project works with, null-terminated,
	// or null for none.
	virtual const char* const* GiveSupportedAddOns() const;

	void SetHome(const BDirectory& home);
	// Drops the tree and the labels.
	void Clean();
	// A build announces how many files it will parse, then prints a
	// progress line per file.
	void NumPrint(unsigned int count);
	void Print(const char* first, const char* second);

	// The path of the home folder, empty when it has none.
	std::string HomePath() const;
	unsigned int Announced() const { return fAnnounced; }
	const std::vector<std::string>& Printed() const { return fPrinted; }

	QuorbelLink* rootLink;
	BDirectory homeDirectory;

private:
	friend class HTMLLabel;

	HTMLProject(const HTMLProject&) = delete;
	HTMLProject& operator=(const HTMLProject&) = delete;

	void _AdoptLabel(HTMLLabel* label);

	std::string fHome;
	std::vector<HTMLLabel*> fLabels;
	unsigned int fAnnounced;
	std::vector<std::string> fPrinted;
};

#endif
