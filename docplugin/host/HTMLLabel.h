// A place in the documentation that the browser's tree leads to: a page of
// a project, or a named anchor in it, with the title shown for it.
//
// Labels belong to their project: it deletes them in Clean() and when it
// goes. The strings are copied; a null file name or title stays null.
#ifndef _HTML_LABEL_H
#define _HTML_LABEL_H

#include <SupportDefs.h>

class HTMLProject;

class HTMLLabel {
public:
	HTMLLabel(HTMLProject* project, const char* file, const char* anchor,
	    const char* title, unsigned int kind);
	~HTMLLabel();

	HTMLProject* project;
	// The page's file name, relative to the project's home folder.
	const char* file;
	// The named anchor in the page, or null or empty for the page itself.
	const char* anchor;
	const char* title;
	unsigned int kind;

private:
	HTMLLabel(const HTMLLabel&) = delete;
	HTMLLabel& operator=(const HTMLLabel&) = delete;
};

#endif
