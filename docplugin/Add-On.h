// The toolkit's documentation project for the documentation browser.
//
// The project's home is the help folder "Doc" beside the toolkit's
// program. Its tree has a root named after the project with two branches:
// "Summary", which follows the pages from "index.html" onward (each page's
// named anchors first, then the pages it links to between its "<!start"
// and "<!stop" marks, each with its own subtree), and "Classes", made at
// the first class page and holding a copy of the link of every page whose
// page-kind mark ("<!DK><!kind><!DK>") is not "no". A page without that
// mark adds nothing below its own link.
//
// Pages may link to each other in a circle, or to themselves: each page's
// subtree is built once per build, and a page met again is listed as a
// leaf. Folders may hold links to themselves or to a parent: each folder
// is counted once.
#ifndef _QBVTLT_ADD_ON_H
#define _QBVTLT_ADD_ON_H

#include <HTMLProject.h>
#include <SupportDefs.h>

#include <set>
#include <string>
#include <utility>

class BDirectory;
class BMessage;
class HTMLFile;
class QuorbelLink;

class AddOn : public HTMLProject {
public:
	AddOn();
	AddOn(BMessage* archive);
	~AddOn() override;

	// The toolkit's help folder as the home; false, with the user's home
	// folder instead, when the toolkit or its help cannot be found.
	bool FindHome() override;
	// Rebuilds the tree from "index.html". The argument is not used.
	void Update(QuorbelLink* link) override;
	// Two 32-bit words, 0 and 1, for the browser.
	const void* GiveConfig() const override;
	void About() const override;

	// Adds the page's tree below `parent`.
	void NewFile(HTMLFile* file, QuorbelLink* parent);
	// The HTML files under the folder, subfolders included.
	unsigned int CountHTMLFiles(BDirectory& folder);

private:
	unsigned int _CountHTMLFiles(
	    BDirectory& folder, std::set<std::pair<dev_t, ino_t>>* seen);

	QuorbelLink* fClassesLink;
	// The pages whose subtrees this build has begun.
	std::set<std::string> fParsed;
};

extern "C" {
extern _EXPORT const int16 QBVersion;
extern _EXPORT const int16 QBVLastCompatible;
extern _EXPORT const char* const projectName;
// A new project, built from the archive when there is one; the browser
// owns it.
_EXPORT HTMLProject* InstantiateProject(BMessage* archive);
}

#endif
