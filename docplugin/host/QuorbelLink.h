// A node of the documentation browser's tree: a visible name that leads to
// a label, with the links below it in the order they were added.
//
// A link owns the links added under it; a copy copies them too, so that
// the same subtree can be listed a second time elsewhere in the tree.
#ifndef _QUORBEL_LINK_H
#define _QUORBEL_LINK_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class HTMLLabel;
class HTMLProject;

class QuorbelLink {
public:
	QuorbelLink(HTMLProject* project, const char* name, HTMLLabel* label,
	    const char* extra);
	QuorbelLink(const QuorbelLink& other);
	~QuorbelLink();

	// Appends `child` after the children added before it; it is the
	// link's from now on.
	void AddChild(QuorbelLink* child);

	HTMLProject* Project() const { return fProject; }
	const char* Name() const { return fName.c_str(); }
	HTMLLabel* Label() const { return fLabel; }
	int32 CountChildren() const { return int32(fChildren.size()); }
	QuorbelLink* ChildAt(int32 index) const;
	// The child with that name, or null.
	QuorbelLink* FindChild(const char* name) const;

private:
	QuorbelLink& operator=(const QuorbelLink&) = delete;

	HTMLProject* fProject;
	std::string fName;
	HTMLLabel* fLabel;
	std::string fExtra;
	std::vector<QuorbelLink*> fChildren;
};

#endif
