// A search mark of the documentation browser's page scanner (HTMLFile).
//
// A one-delimiter beacon is found where its text occurs in the page; a
// two-delimiter beacon is found where its first delimiter is followed,
// later in the page, by its second, and its text is then what lies between
// them. Search() looks for the first occurrence only.
#ifndef _HTML_BEACON_H
#define _HTML_BEACON_H

#include <SupportDefs.h>

#include <string>

class HTMLBeacon {
public:
	explicit HTMLBeacon(const char* mark);
	HTMLBeacon(const char* first, const char* second);
	~HTMLBeacon();

	// Where the page was searched for the beacon: found, the text read
	// (between the delimiters, or the mark itself), and the offset of the
	// beacon's first byte in the page.
	bool found;
	const char* text;
	size_t offset;

	// Looks for the beacon in the page; for HTMLFile::Search().
	void Search(const std::string& page);

private:
	HTMLBeacon(const HTMLBeacon&) = delete;
	HTMLBeacon& operator=(const HTMLBeacon&) = delete;

	std::string fFirst;
	std::string fSecond;
	bool fPaired;
	std::string fText;
};

#endif
