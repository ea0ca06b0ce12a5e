/*
 * Checks a list of untyped pointers: its growth in blocks, its index rules, and how it rearranges,
 * copies and visits items. The fixture stores addresses of elements in one array, and Contents
 * turns them back into array indexes, so expected orders read as small numbers. The list only
 * holds pointers into the fixture and the tests never free an item. Sorting and visiting look
 * through the pointers at the values, whose order differs from that of the indexes.
 */
#include <List.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A list over the addresses of a small array, so items are easy to name.
class BListTest : public ::testing::Test {
protected:
	void* Item(int i) { return &fValues[i]; }

	// A failed assertion here leaves only this helper, not the calling test, which would carry on
	// with a partly filled list.
	void Fill(BList& list, std::initializer_list<int> indexes)
	{
		for (int i : indexes)
			ASSERT_TRUE(list.AddItem(Item(i)));
	}

	// The list's items, as indexes into the array.
	std::vector<int> Contents(const BList& list) const
	{
		// Subtracting the array's start gives the index, which is valid only for pointers made by
		// Item().
		std::vector<int> indexes;
		for (int32 i = 0; i < list.CountItems(); i++)
			indexes.push_back(static_cast<int*>(list.ItemAt(i)) - fValues);
		return indexes;
	}

	int fValues[10] = {50, 10, 40, 20, 30, 90, 60, 80, 70, 0};
};

using Indexes = std::vector<int>;

// The sort passes pointers to the list's slots, not the items themselves, hence the double
// dereference. Comparing instead of subtracting gives -1, 0 or 1 without any risk of overflow.
int CompareValues(const void* a, const void* b)
{
	int x = **static_cast<int* const*>(a);
	int y = **static_cast<int* const*>(b);
	return (x > y) - (x < y);
}

}  // namespace

TEST_F(BListTest, GrowsInBlockSteps)
{
	BList list(10);
	EXPECT_EQ(list.BlockSize(), 10);
	// Items repeat after ten, which the list permits. Capacity must be 10 for up to 10 items and
	// 20 for up to 20; beyond that only the multiple of the block size is checked.
	for (int i = 0; i < 25; i++) {
		ASSERT_TRUE(list.AddItem(Item(i % 10)));
		EXPECT_GE(list.Capacity(), list.CountItems());
		EXPECT_EQ(list.Capacity() % 10, 0);
		if (i + 1 <= 10) {
			EXPECT_EQ(list.Capacity(), 10);
		} else if (i + 1 <= 20) {
			EXPECT_EQ(list.Capacity(), 20);
		}
	}
	while (!list.IsEmpty()) {
		list.RemoveItem(list.CountItems() - 1);
		EXPECT_GE(list.Capacity(), list.CountItems());
		EXPECT_EQ(list.Capacity() % 10, 0);
	}
	// Removing gives memory back, but keeps a spare block against
	// reallocating at every step around a boundary.
	EXPECT_LE(list.Capacity(), 20);
	// Unlike removing items one by one, emptying the list must drop the spare block and return to
	// a single one.
	list.MakeEmpty();
	EXPECT_EQ(list.Capacity(), 10);
}

TEST_F(BListTest, BlockSizeBelowOneCountsAsOne)
{
	for (int32 blockSize : {0, -5}) {
		SCOPED_TRACE(blockSize);
		BList list(blockSize);
		EXPECT_EQ(list.BlockSize(), 1);
		Fill(list, {1, 2, 3});
		// With blocks of one item the capacity matches the count exactly.
		EXPECT_EQ(list.Capacity(), 3);
	}
}

TEST_F(BListTest, AddsAndRemovesByIndexAndItem)
{
	BList list(2);
	Fill(list, {1, 2, 3});
	// Index 0 inserts at the front, and index 4 equals the count, so it appends. The 9 then goes
	// in at 2 and pushes the later items up.
	EXPECT_TRUE(list.AddItem(Item(0), 0));
	EXPECT_TRUE(list.AddItem(Item(4), 4));
	EXPECT_TRUE(list.AddItem(Item(9), 2));
	EXPECT_EQ(Contents(list), (Indexes{0, 1, 9, 2, 3, 4}));
	EXPECT_EQ(list.FirstItem(), Item(0));
	EXPECT_EQ(list.LastItem(), Item(4));

	// An integer argument removes by index and returns the item, while a pointer removes by value
	// and returns a bool.
	EXPECT_EQ(list.RemoveItem(2), Item(9));
	EXPECT_TRUE(list.AddItem(Item(3), 0));
	EXPECT_TRUE(list.RemoveItem(Item(3)));  // the first of the two
	EXPECT_EQ(Contents(list), (Indexes{0, 1, 2, 3, 4}));
	EXPECT_FALSE(list.RemoveItem(Item(8)));

	EXPECT_TRUE(list.RemoveItems(1, 2));
	EXPECT_EQ(Contents(list), (Indexes{0, 3, 4}));
	EXPECT_TRUE(list.RemoveItems(1, 100));  // the count is clamped
	EXPECT_EQ(Contents(list), (Indexes{0}));

	EXPECT_TRUE(list.ReplaceItem(0, Item(7)));
	EXPECT_EQ(list.IndexOf(Item(7)), 0);
	EXPECT_TRUE(list.HasItem(Item(7)));
	EXPECT_EQ(list.IndexOf(Item(0)), -1);
	EXPECT_FALSE(list.HasItem(Item(0)));

	list.MakeEmpty();
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.FirstItem(), nullptr);
	EXPECT_EQ(list.LastItem(), nullptr);
}

TEST_F(BListTest, OutOfRangeIndexesChangeNothing)
{
	BList list;
	Fill(list, {1, 2, 3});
	// With three items, 3 is the first index past the end, and the two extremes would expose
	// arithmetic that overflows before the range check.
	int32 indexes[] = {-1, 3, INT32_MAX, INT32_MIN};
	for (int32 index : indexes) {
		SCOPED_TRACE(index);
		EXPECT_EQ(list.ItemAt(index), nullptr);
		EXPECT_EQ(list.RemoveItem(index), nullptr);
		EXPECT_FALSE(list.RemoveItems(index, 1));
		EXPECT_FALSE(list.ReplaceItem(index, Item(0)));
		EXPECT_FALSE(list.SwapItems(0, index));
		EXPECT_FALSE(list.SwapItems(index, 0));
		EXPECT_FALSE(list.MoveItem(index, 0));
		EXPECT_FALSE(list.MoveItem(0, index));
	}
	// Adding allows one index more than the other calls: 3 would append here, so 4 is the first
	// that is refused.
	EXPECT_FALSE(list.AddItem(Item(0), 4));
	EXPECT_FALSE(list.AddItem(Item(0), -1));
	EXPECT_FALSE(list.AddList(nullptr));
	EXPECT_FALSE(list.AddList(&list, 5));
	EXPECT_FALSE(list.RemoveItems(0, -1));
	EXPECT_EQ(Contents(list), (Indexes{1, 2, 3}));

	BList empty;
	EXPECT_EQ(empty.FirstItem(), nullptr);
	EXPECT_EQ(empty.LastItem(), nullptr);
	// The cast selects removal by index, since a plain 0 can also be read as a null pointer.
	EXPECT_EQ(empty.RemoveItem(int32(0)), nullptr);
}

TEST_F(BListTest, AddsWholeLists)
{
	BList list(3);
	BList other;
	Fill(list, {0, 1, 2});
	Fill(other, {7, 8});
	EXPECT_TRUE(list.AddList(&other, 1));
	EXPECT_EQ(Contents(list), (Indexes{0, 7, 8, 1, 2}));
	EXPECT_TRUE(list.AddList(&other));
	EXPECT_EQ(Contents(list), (Indexes{0, 7, 8, 1, 2, 7, 8}));
	EXPECT_EQ(list.Capacity() % 3, 0);

	BList empty;
	// Adding an empty list counts as success, although nothing changes.
	EXPECT_TRUE(list.AddList(&empty, 0));
	EXPECT_EQ(list.CountItems(), 7);
}

TEST_F(BListTest, AddsItselfAtAnyIndex)
{
	// Index 3 is the append case. The list must grow from 3 to 6 items while it is its own source,
	// and inserting in the middle also shifts part of that source: index 1 must give 1, 1, 2, 3,
	// 2, 3.
	for (int32 index = 0; index <= 3; index++) {
		SCOPED_TRACE(index);
		BList list(2);
		Fill(list, {1, 2, 3});
		ASSERT_TRUE(list.AddList(&list, index));
		Indexes expected{1, 2, 3};
		expected.insert(expected.begin() + index, {1, 2, 3});
		EXPECT_EQ(Contents(list), expected);
	}
}

TEST_F(BListTest, RearrangesItems)
{
	BList list;
	Fill(list, {0, 1, 2, 3, 4});
	// The second argument is the item's final index, counted after it has been taken out, so item
	// 0 ends up at position 3.
	EXPECT_TRUE(list.MoveItem(0, 3));
	EXPECT_EQ(Contents(list), (Indexes{1, 2, 3, 0, 4}));
	EXPECT_TRUE(list.MoveItem(4, 1));
	EXPECT_EQ(Contents(list), (Indexes{1, 4, 2, 3, 0}));
	EXPECT_TRUE(list.MoveItem(2, 2));
	EXPECT_TRUE(list.SwapItems(0, 4));
	EXPECT_EQ(Contents(list), (Indexes{0, 4, 2, 3, 1}));

	// Sorting by the values the items point to: 50 10 40 20 30.
	list.SortItems(CompareValues);
	// The items now point to ascending values: 10, 20, 30, 40, 50. A null comparison function then
	// leaves this order alone.
	EXPECT_EQ(Contents(list), (Indexes{1, 3, 4, 2, 0}));
	list.SortItems(nullptr);
	EXPECT_EQ(Contents(list), (Indexes{1, 3, 4, 2, 0}));
}

TEST_F(BListTest, DoForEachStopsWhenAsked)
{
	BList list;
	Fill(list, {0, 1, 2, 3});
	std::vector<int> seen;
	list.DoForEach(
		[](void* item, void* arg) {
			auto* values = static_cast<std::vector<int>*>(arg);
			values->push_back(*static_cast<int*>(item));
			// Returning true ends the walk. The item with 40 is third, so it is still recorded but
			// the fourth is never visited.
			return *static_cast<int*>(item) == 40;
		},
		&seen);
	EXPECT_EQ(seen, (std::vector<int>{50, 10, 40}));

	// A lambda without captures can be passed as a plain function pointer, so the counter must be
	// static. The separate assignment resets it if the test runs again in the same process.
	static int s_calls;
	s_calls = 0;
	list.DoForEach([](void*) {
		s_calls++;
		return false;
	});
	EXPECT_EQ(s_calls, 4);
}

TEST_F(BListTest, CopiesAreIndependentAndCompareByItems)
{
	BList original(4);
	Fill(original, {1, 2, 3});
	BList copy(original);
	EXPECT_TRUE(copy == original);
	EXPECT_EQ(copy.BlockSize(), 4);
	copy.ReplaceItem(0, Item(9));
	EXPECT_TRUE(copy != original);
	EXPECT_EQ(Contents(original), (Indexes{1, 2, 3}));

	BList assigned(7);
	Fill(assigned, {5, 5, 5, 5, 5, 5, 5, 5, 5});
	// Shrinks from nine items to three. The capacity must remain a multiple of whatever block size
	// the list has afterwards.
	assigned = original;
	EXPECT_EQ(Contents(assigned), (Indexes{1, 2, 3}));
	EXPECT_EQ(assigned.Capacity() % assigned.BlockSize(), 0);
	BList& self = assigned;
	// Self-assignment must not release the items before they are copied.
	assigned = self;
	EXPECT_EQ(Contents(assigned), (Indexes{1, 2, 3}));

	EXPECT_TRUE(BList(3) == BList(8));  // block size is not content
}
