/*
 * Finds one mark in a page's text and publishes the outcome in found, text and offset, which each
 * Search() resets first.
 */
#include "HTMLBeacon.h"

HTMLBeacon::HTMLBeacon(const char* mark)
    : found(false), text(nullptr), offset(0),
      fFirst(mark != nullptr ? mark : ""), fPaired(false)
{
}

HTMLBeacon::HTMLBeacon(const char* first, const char* second)
    : found(false), text(nullptr), offset(0),
      fFirst(first != nullptr ? first : ""),
      fSecond(second != nullptr ? second : ""), fPaired(true)
{
}

HTMLBeacon::~HTMLBeacon() {}

void HTMLBeacon::Search(const std::string& page)
{
	found = false;
	text = nullptr;
	offset = 0;
	if (fFirst.empty())
		return;
	const size_t start = page.find(fFirst);
	if (start == std::string::npos)
		return;
	if (fPaired) {
		const size_t inside = start + fFirst.size();
		const size_t end = page.find(fSecond, inside);
		// An empty second delimiter would match at once, so it counts as not found.
		if (fSecond.empty() || end == std::string::npos)
			return;
		fText = page.substr(inside, end - inside);
	} else {
		fText = fFirst;
	}
	found = true;
	// Points into fText, so it holds only until the next search or the beacon's end.
	text = fText.c_str();
	offset = start;
}
