/*
 * Reads a page into memory and picks links and anchors out of it by plain text search, without
 * building a document tree. Search() must run first: it fills fPage and gives the beacons the
 * offsets that _Point() turns into the ends of a span. GetLists() then walks the anchor tags that
 * open in that span, reads them with Attribute(), Text() and LocalPage(), and makes a label for
 * each hit.
 */
#include "HTMLFile.h"

#include "HTMLBeacon.h"
#include "HTMLLabel.h"
#include "HTMLProject.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace {

const unsigned int s_pageStart = 0;
const unsigned int s_pageEnd = 4;

// The value of the attribute in the tag's text, or false without one.
bool Attribute(const std::string& tag, const char* name, std::string* value)
{
	const std::string key = name;
	// A match inside another word is passed over: for "href", "data-href" has no blank before it
	// and "hreflang=" has no "=" after it.
	for (size_t at = 0; (at = tag.find(key, at)) != std::string::npos;
	     at += key.size()) {
		// A whole attribute name: after a blank, followed by '='.
		if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
			continue;
		size_t i = at + key.size();
		while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
			i++;
		if (i >= tag.size() || tag[i] != '=')
			continue;
		i++;
		while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
			i++;
		if (i >= tag.size())
			return false;
		const char quote = tag[i];
		if (quote == '"' || quote == '\'') {
			const size_t end = tag.find(quote, i + 1);
			if (end == std::string::npos)
				return false;
			*value = tag.substr(i + 1, end - i - 1);
		} else {
			size_t end = i;
			while (end < tag.size()
			       && !std::isspace(static_cast<unsigned char>(tag[end])))
				end++;
			*value = tag.substr(i, end - i);
		}
		return true;
	}
	return false;
}

// The text of an element: tags left out, the usual entities read, blanks
// made single.
std::string Text(const std::string& html)
{
	std::string text;
	bool inTag = false;
	// A pending blank is written only before the next character, so a run shrinks to one and none
	// stays at either end: "  a   b " gives "a b".
	bool blank = false;
	for (size_t i = 0; i < html.size(); i++) {
		const char c = html[i];
		if (inTag) {
			inTag = c != '>';
			continue;
		}
		if (c == '<') {
			inTag = true;
			continue;
		}
		if (std::isspace(static_cast<unsigned char>(c))) {
			blank = !text.empty();
			continue;
		}
		if (blank)
			text += ' ';
		blank = false;
		static const struct {
			const char* entity;
			char character;
		} entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'},
		    {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
		bool replaced = false;
		for (const auto& e : entities) {
			if (html.compare(i, strlen(e.entity), e.entity) == 0) {
				text += e.character;
				// The loop's own i++ adds the last step. Replaced text is not read again, so
				// "&amp;lt;" becomes "&lt;" and goes no further.
				i += strlen(e.entity) - 1;
				replaced = true;
				break;
			}
		}
		if (!replaced)
			text += c;
	}
	return text;
}

// The page that a link's address names, or false when it is no local HTML
// page: a relative address, its fragment and query left out, ending in
// ".html" or ".htm".
bool LocalPage(const std::string& address, std::string* page)
{
	// "b.html?x#top" gives "b.html". A bare "#top" gives an empty path and is refused below, as is
	// an address with a scheme, by its colon.
	std::string path = address.substr(0, address.find_first_of("#?"));
	if (path.empty() || path[0] == '/' || path.find(':') != std::string::npos)
		return false;
	const auto endsWith = [&](const char* suffix) {
		const size_t n = strlen(suffix);
		return path.size() > n
		       && strcasecmp(path.c_str() + path.size() - n, suffix) == 0;
	};
	if (!endsWith(".html") && !endsWith(".htm"))
		return false;
	*page = path;
	return true;
}

} // namespace

HTMLFile::HTMLFile(HTMLProject* project, const char* file)
    : fProject(project), fFile(file != nullptr ? file : ""), fRead(false)
{
}

HTMLFile::~HTMLFile()
{
	for (int32 i = 0; i < beaconList.CountItems(); i++)
		delete static_cast<HTMLBeacon*>(beaconList.ItemAt(i));
}

void HTMLFile::Search()
{
	fPage.clear();
	fRead = false;
	if (fProject != nullptr && !fFile.empty()) {
		std::ifstream in(fProject->HomePath() + "/" + fFile, std::ios::binary);
		if (in) {
			fPage.assign(std::istreambuf_iterator<char>(in), {});
			fRead = !in.bad();
		}
	}
	// Runs for an unread page too: over the empty text every beacon is reset to not found, so no
	// result of an earlier search remains.
	for (int32 i = 0; i < beaconList.CountItems(); i++)
		static_cast<HTMLBeacon*>(beaconList.ItemAt(i))->Search(fPage);
}

size_t HTMLFile::_Point(unsigned int which) const
{
	if (which == s_pageStart)
		return 0;
	if (which == s_pageEnd)
		return fPage.size();
	if (which > s_pageEnd)
		return std::string::npos;
	// Point 1 is item 0 of the list. ItemAt() gives null past the end, so a short list yields no
	// point.
	const HTMLBeacon* beacon
	    = static_cast<const HTMLBeacon*>(beaconList.ItemAt(int32(which) - 1));
	return beacon != nullptr && beacon->found ? beacon->offset : std::string::npos;
}

void HTMLFile::GetLists(
    unsigned int from, unsigned int to, BList* pages, BList* anchors)
{
	const size_t start = _Point(from);
	const size_t end = _Point(to);
	// This also refuses two marks that stand in the wrong order.
	if (start == std::string::npos || end == std::string::npos || start >= end)
		return;
	for (size_t at = start; at < end;) {
		at = fPage.find("<a", at);
		// Only the opening of the tag has to lie before the end; its attributes and text may run
		// past it.
		if (at == std::string::npos || at >= end)
			break;
		const size_t tagEnd = fPage.find('>', at);
		if (tagEnd == std::string::npos)
			break;
		// "<a" followed by a blank opens an anchor element; "<abbr" does not.
		if (!std::isspace(static_cast<unsigned char>(fPage[at + 2]))) {
			at += 2;
			continue;
		}
		const std::string tag = fPage.substr(at + 2, tagEnd - at - 2);
		size_t close = fPage.find("</a", tagEnd);
		// Without a closing tag the title comes out empty, and the label gets a null title.
		if (close == std::string::npos)
			close = tagEnd + 1;
		const std::string title = Text(fPage.substr(tagEnd + 1, close - tagEnd - 1));
		const char* shown = title.empty() ? nullptr : title.c_str();
		std::string value;
		std::string page;
		if (pages != nullptr && Attribute(" " + tag, "href", &value)
		    && LocalPage(value, &page)) {
			pages->AddItem(new HTMLLabel(fProject, page.c_str(), "", shown, 0));
		}
		// One tag may enter both lists. With both a name and an id it gives a single anchor, under
		// the name.
		if (anchors != nullptr
		    && (Attribute(" " + tag, "name", &value)
		        || Attribute(" " + tag, "id", &value))) {
			anchors->AddItem(
			    new HTMLLabel(fProject, fFile.c_str(), value.c_str(), shown, 0));
		}
		at = tagEnd + 1;
	}
}
