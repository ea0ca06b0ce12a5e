/*
 * Builds, copies, searches and deletes a tree of links. Copying and deletion walk the tree with a
 * pending list on the heap, so depth costs memory, not stack. Project and label pointers are only
 * borrowed: a copy shares them with its source, and the destructor leaves them alone.
 */
#include "QuorbelLink.h"

#include <cstring>
#include <utility>
#include <vector>

QuorbelLink::QuorbelLink(HTMLProject* project, const char* name,
    HTMLLabel* label, const char* extra)
    : fProject(project), fName(name != nullptr ? name : ""), fLabel(label),
      fExtra(extra != nullptr ? extra : "")
{
}

// Trees of links may be far deeper than a thread's stack (a chain of
// linked pages): they are copied and deleted level by level, from lists
// of our own, never by recursion.
QuorbelLink::QuorbelLink(const QuorbelLink& other)
    : fProject(other.fProject), fName(other.fName), fLabel(other.fLabel),
      fExtra(other.fExtra)
{
	// Each pair is a source node and its copy whose children are still to be made. Nodes are taken
	// last first, yet sibling order holds, since one pass appends all children of a node.
	std::vector<std::pair<const QuorbelLink*, QuorbelLink*>> pending = {{&other, this}};
	while (!pending.empty()) {
		const auto [from, to] = pending.back();
		pending.pop_back();
		for (const QuorbelLink* child : from->fChildren) {
			QuorbelLink* copy = new QuorbelLink(child->fProject, nullptr, child->fLabel, nullptr);
			copy->fName = child->fName;
			copy->fExtra = child->fExtra;
			to->fChildren.push_back(copy);
			pending.emplace_back(child, copy);
		}
	}
}

QuorbelLink::~QuorbelLink()
{
	std::vector<QuorbelLink*> pending;
	pending.swap(fChildren);
	while (!pending.empty()) {
		QuorbelLink* link = pending.back();
		pending.pop_back();
		pending.insert(pending.end(), link->fChildren.begin(), link->fChildren.end());
		// The children are already in pending; emptying the list first keeps the nested destructor
		// from deleting them again or recursing deeper.
		link->fChildren.clear();
		delete link;
	}
}

void QuorbelLink::AddChild(QuorbelLink* child)
{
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
	// Looks at direct children only; of equal names, the one added first wins.
	for (QuorbelLink* child : fChildren) {
		if (name != nullptr && child->fName == name)
			return child;
	}
	return nullptr;
}
