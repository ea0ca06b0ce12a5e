/*
 * Builds, deep-copies, searches and frees a tree of links; each node deletes the children it
 * holds, while the project and label pointers are never freed here and are shared between copies.
 */
#include "QuorbelLink.h"

#include <cstring>

QuorbelLink::QuorbelLink(HTMLProject* project, const char* name,
    HTMLLabel* label, const char* extra)
    : fProject(project), fName(name != nullptr ? name : ""), fLabel(label),
      fExtra(extra != nullptr ? extra : "")
{
}

QuorbelLink::QuorbelLink(const QuorbelLink& other)
    : fProject(other.fProject), fName(other.fName), fLabel(other.fLabel),
      fExtra(other.fExtra)
{
	for (const QuorbelLink* child : other.fChildren)
		fChildren.push_back(new QuorbelLink(*child));
}

QuorbelLink::~QuorbelLink()
{
	for (QuorbelLink* child : fChildren)
		delete child;
}

void QuorbelLink::AddChild(QuorbelLink* child)
{
	// A link listed under itself would make the destructor and the copy constructor recurse
	// without end.
	if (child != nullptr && child != this)
		fChildren.push_back(child);
}

QuorbelLink* QuorbelLink::ChildAt(int32 index) const
{
	if (index < 0 || size_t(index) >= fChildren.size())
		return nullptr;
	return fChildren[size_t(index)];
}

QuorbelLink* QuorbelLink::FindChild(const char* name) const
{
	for (QuorbelLink* child : fChildren) {
		// The null test comes first because a std::string must not be compared with a null
		// pointer.
		if (name != nullptr && child->fName == name)
			return child;
	}
	return nullptr;
}
