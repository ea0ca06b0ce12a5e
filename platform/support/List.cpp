// BList keeps its items in one malloc'ed array whose capacity is always a
// whole number of blocks, at least one. It grows by whole blocks when full.
// It shrinks only when two blocks beyond the needed ones stand empty, and
// then keeps one of them, so that adding and removing around a block
// boundary does not reallocate every time. MakeEmpty() goes back to one
// block.

#include <List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

int32 RoundUpToBlock(int32 count, int32 blockSize)
{
	int64 blocks = (static_cast<int64>(count) + blockSize - 1) / blockSize;
	return static_cast<int32>(std::max<int64>(blocks, 1) * blockSize);
}

}  // namespace

BList::BList(int32 blockSize)
	: fItems(nullptr), fCount(0), fCapacity(0),
	  fBlockSize(std::max(blockSize, int32(1)))
{
	Resize(0);
}

BList::BList(const BList& other)
	: fItems(nullptr), fCount(0), fCapacity(0), fBlockSize(other.fBlockSize)
{
	*this = other;
}

BList::~BList()
{
	std::free(fItems);
}

BList& BList::operator=(const BList& other)
{
	if (this == &other)
		return *this;
	fBlockSize = other.fBlockSize;
	// Without memory for the copy, the list stays as it was.
	if (!Resize(other.fCount))
		return *this;
	fCount = other.fCount;
	if (fCount > 0)
		std::memcpy(fItems, other.fItems, fCount * sizeof(void*));
	return *this;
}

bool BList::operator==(const BList& other) const
{
	return fCount == other.fCount
		&& std::equal(fItems, fItems + fCount, other.fItems);
}

// #pragma mark - Adding

bool BList::AddItem(void* item)
{
	return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > fCount || fCount == INT32_MAX)
		return false;
	if (!Resize(fCount + 1))
		return false;
	std::memmove(fItems + index + 1, fItems + index,
		(fCount - index) * sizeof(void*));
	fItems[index] = item;
	fCount++;
	return true;
}

bool BList::AddList(const BList* list)
{
	return list != nullptr && AddList(list, fCount);
}

bool BList::AddList(const BList* list, int32 index)
{
	if (list == nullptr || index < 0 || index > fCount)
		return false;
	int32 added = list->fCount;
	if (added == 0)
		return true;
	if (added > INT32_MAX - fCount || !Resize(fCount + added))
		return false;
	std::memmove(fItems + index + added, fItems + index,
		(fCount - index) * sizeof(void*));
	if (list == this) {
		// The items moved apart around the gap: the part before the index
		// is still in place, the rest now starts after the gap.
		std::memmove(fItems + index, fItems, index * sizeof(void*));
		std::memmove(fItems + 2 * index, fItems + index + added,
			(added - index) * sizeof(void*));
	} else {
		std::memcpy(fItems + index, list->fItems, added * sizeof(void*));
	}
	fCount += added;
	return true;
}

// #pragma mark - Removing and rearranging

bool BList::RemoveItem(void* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItems(index, 1);
	return true;
}

void* BList::RemoveItem(int32 index)
{
	void* item = ItemAt(index);
	if (index >= 0 && index < fCount)
		RemoveItems(index, 1);
	return item;
}

bool BList::RemoveItems(int32 index, int32 count)
{
	if (index < 0 || index >= fCount || count < 0)
		return false;
	count = std::min(count, fCount - index);
	std::memmove(fItems + index, fItems + index + count,
		(fCount - index - count) * sizeof(void*));
	fCount -= count;
	// Shrinking can only fail by keeping the larger array, which is fine.
	Resize(fCount);
	return true;
}

bool BList::ReplaceItem(int32 index, void* item)
{
	if (index < 0 || index >= fCount)
		return false;
	fItems[index] = item;
	return true;
}

void BList::MakeEmpty()
{
	fCount = 0;
	std::free(fItems);
	fItems = nullptr;
	fCapacity = 0;
	Resize(0);
}

void BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare != nullptr && fCount > 1)
		std::qsort(fItems, static_cast<size_t>(fCount), sizeof(void*), compare);
}

bool BList::SwapItems(int32 indexA, int32 indexB)
{
	if (indexA < 0 || indexA >= fCount || indexB < 0 || indexB >= fCount)
		return false;
	std::swap(fItems[indexA], fItems[indexB]);
	return true;
}

bool BList::MoveItem(int32 fromIndex, int32 toIndex)
{
	if (fromIndex < 0 || fromIndex >= fCount || toIndex < 0
		|| toIndex >= fCount)
		return false;
	if (fromIndex < toIndex) {
		std::rotate(fItems + fromIndex, fItems + fromIndex + 1,
			fItems + toIndex + 1);
	} else {
		std::rotate(fItems + toIndex, fItems + fromIndex,
			fItems + fromIndex + 1);
	}
	return true;
}

// #pragma mark - Reading

void* BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= fCount)
		return nullptr;
	return fItems[index];
}

void* BList::FirstItem() const
{
	return ItemAt(0);
}

void* BList::LastItem() const
{
	return ItemAt(fCount - 1);
}

bool BList::HasItem(void* item) const
{
	return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const
{
	void** end = fItems + fCount;
	void** found = std::find(fItems, end, item);
	return found == end ? -1 : static_cast<int32>(found - fItems);
}

void BList::DoForEach(bool (*func)(void* item))
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i]))
			return;
	}
}

void BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
	if (func == nullptr)
		return;
	for (int32 i = 0; i < fCount; i++) {
		if (func(fItems[i], arg))
			return;
	}
}

// #pragma mark - Storage

bool BList::Resize(int32 count)
{
	int32 needed = RoundUpToBlock(count, fBlockSize);
	bool grow = needed > fCapacity;
	bool shrink = fCapacity - needed >= 2 * fBlockSize;
	if (!grow && !shrink && fItems != nullptr)
		return true;
	// When shrinking, keep one spare block so the boundary does not thrash.
	int32 capacity = grow || fItems == nullptr ? needed : needed + fBlockSize;
	void* items = std::realloc(fItems, capacity * sizeof(void*));
	if (items == nullptr)
		return !grow;
	fItems = static_cast<void**>(items);
	fCapacity = capacity;
	return true;
}
