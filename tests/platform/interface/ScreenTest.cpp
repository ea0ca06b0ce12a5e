#include <Screen.h>

#include <gtest/gtest.h>

#include <vector>

using BPrivate::ReachableFrame;

namespace {

std::string Text(BRect r)
{
	return "(" + std::to_string(int(r.left)) + ", " + std::to_string(int(r.top))
	       + ", " + std::to_string(int(r.right)) + ", "
	       + std::to_string(int(r.bottom)) + ")";
}

} // namespace

TEST(Screen, RememberedFramesComeBackWithinReach)
{
	// Two screens side by side; the left one keeps 30 pixels for a panel
	// at its top.
	const std::vector<BRect> areas
	    = {BRect(0, 30, 1919, 1079), BRect(1920, 0, 3199, 1023)};
	struct Case {
		const char* name;
		BRect stored;
		BRect expected;
	} cases[] = {
	    {"on the first screen", BRect(100, 200, 499, 499),
	        BRect(100, 200, 499, 499)},
	    {"on the second screen", BRect(2000, 100, 2399, 399),
	        BRect(2000, 100, 2399, 399)},
	    {"title bar under the panel", BRect(100, 40, 499, 339),
	        BRect(100, 62, 499, 361)},
	    // On no screen at all: onto the main one.
	    {"off to the right of everything", BRect(5000, 300, 5399, 599),
	        BRect(1520, 300, 1919, 599)},
	    {"left of the screens", BRect(-900, 300, -501, 599),
	        BRect(0, 300, 399, 599)},
	    {"below the screens", BRect(100, 3000, 499, 3299),
	        BRect(100, 780, 499, 1079)},
	    {"astride both, mostly right", BRect(1800, 100, 2199, 399),
	        BRect(1920, 100, 2319, 399)},
	    {"larger than any screen", BRect(0, 0, 3999, 2999),
	        BRect(0, 62, 1919, 1079)},
	};
	for (const Case& c : cases) {
		const BRect placed = ReachableFrame(c.stored, areas);
		EXPECT_EQ(Text(placed), Text(c.expected)) << c.name;
	}
	// Nothing to go by: the frame is left alone.
	EXPECT_EQ(Text(ReachableFrame(BRect(5, 5, 9, 9), {})), Text(BRect(5, 5, 9, 9)));
}
