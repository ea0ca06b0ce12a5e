// The documentation browser's scanner for one page of a project.
//
// The page is the file of that name in the project's home folder. Search()
// reads it and looks for every beacon in beaconList (HTMLBeacon.h says
// how). GetLists() then lists what a span of the page links to. A span is
// given by two numbers, each selecting a point of the page: 0 its start,
// 1, 2 and 3 the first bytes of the first three beacons of the list, in
// the order they were added, and 4 its end; a beacon that was not found
// makes the span empty. Into `pages` goes a label for every link inside
// the span to another local HTML page (a relative address ending in
// ".html" or ".htm", a fragment or query after it allowed), into `anchors`
// a label for every named anchor (<a name> or <a id>) inside it, each with
// the project, a file name (the linked page's, or this page's for an
// anchor) and a title (the link's text, tags left out; null when it has
// none). Either list may be null. The labels belong to the project.
//
// The file owns its beacons and deletes them when it goes. Search() and
// GetLists() are virtual so that a browser, or a test, can scan pages it
// keeps elsewhere.
#ifndef _HTML_FILE_H
#define _HTML_FILE_H

#include <List.h>
#include <SupportDefs.h>

#include <string>

class HTMLProject;

class HTMLFile {
public:
	HTMLFile(HTMLProject* project, const char* file);
	virtual ~HTMLFile();

	virtual void Search();
	virtual void GetLists(
	    unsigned int from, unsigned int to, BList* pages, BList* anchors);

	HTMLProject* Project() const { return fProject; }
	const char* FileName() const { return fFile.c_str(); }
	// False when the page could not be read at the last Search().
	bool WasRead() const { return fRead; }

	BList beaconList;

private:
	HTMLFile(const HTMLFile&) = delete;
	HTMLFile& operator=(const HTMLFile&) = delete;

	// The offset that a span number selects, or npos for none.
	size_t _Point(unsigned int which) const;

	HTMLProject* fProject;
	std::string fFile;
	std::string fPage;
	bool fRead;
};

#endif
