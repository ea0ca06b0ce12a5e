// An ordered list of untyped pointers that grows in steps of a block size.
//
// The list never owns what its items point to. Indexes out of range make
// the accessors return null or false instead of failing.
#ifndef _BE_LIST_H
#define _BE_LIST_H

#include <SupportDefs.h>

class BList {
public:
	BList(int32 blockSize = 20);
	BList(const BList& other);
	~BList();

	BList& operator=(const BList& other);
	bool operator==(const BList& other) const;
	bool operator!=(const BList& other) const { return !(*this == other); }

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool AddList(const BList* list, int32 index);

	bool RemoveItem(void* item);
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* item);
	void MakeEmpty();

	void SortItems(int (*compare)(const void*, const void*));
	bool SwapItems(int32 indexA, int32 indexB);
	bool MoveItem(int32 fromIndex, int32 toIndex);

	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	void* ItemAtFast(int32 index) const { return fItems[index]; }
	void* Items() const { return fItems; }

	bool HasItem(void* item) const;
	int32 IndexOf(void* item) const;
	int32 CountItems() const { return fCount; }
	bool IsEmpty() const { return fCount == 0; }

	void DoForEach(bool (*func)(void* item));
	void DoForEach(bool (*func)(void* item, void* arg), void* arg);

	int32 BlockSize() const { return fBlockSize; }
	int32 Capacity() const { return fCapacity; }

private:
	bool Resize(int32 count);

	void** fItems;
	int32 fCount;
	int32 fCapacity;
	int32 fBlockSize;
};

#endif
