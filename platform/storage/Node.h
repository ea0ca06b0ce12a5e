// A node: an open file, folder or other thing of the file system, with its
// stat data and its attributes.
//
// A node holds an open descriptor, so it keeps describing the same thing
// when its entry is renamed or moved. Opening follows symbolic links. A
// node that is not set up answers every call with B_NO_INIT.
//
// Attributes are small named and typed values stored with the node. They
// live in the file system's extended attributes, in the "user." namespace,
// so "Type" is kept as "user.Type"; the value starts with the type code
// (four bytes, little-endian) and the data follows. A file system without
// extended attributes gives B_UNSUPPORTED. ReadAttr() and WriteAttr()
// return the number of bytes moved or a negative status; the type code
// passed to ReadAttr() is not checked, as GetAttrInfo() reports the stored
// one. WriteAttr() at offset 0 replaces the whole value; at a later offset
// it keeps the bytes around the ones it writes, padding a gap with zeros.
#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <StorageDefs.h>
#include <TypeConstants.h>

class BDirectory;
class BEntry;
struct entry_ref;

struct attr_info {
	uint32 type;
	off_t size;
};

class BNode : public BStatable {
public:
	BNode();
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	BNode(const BDirectory* directory, const char* path);
	virtual ~BNode();

	status_t InitCheck() const { return fStatus; }

	// A relative path is taken from the working folder, or from
	// `directory` in the last form. A failure leaves the node unset with
	// InitCheck() giving the error.
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* directory, const char* path);
	void Unset();

	virtual status_t GetStat(struct stat* st) const override;

	ssize_t ReadAttr(const char* name, type_code type, off_t offset,
	    void* buffer, size_t length) const;
	ssize_t WriteAttr(const char* name, type_code type, off_t offset,
	    const void* buffer, size_t length);
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;

protected:
	// Opens `path` relative to the folder descriptor `base` (AT_FDCWD for
	// the working folder) with open(2) flags, replacing what the node held.
	status_t _Open(int base, const char* path, int flags);
	// The open(2) flags that the public SetTo() forms use.
	virtual int _OpenFlags() const;
	// Called after a successful open, before the node is set up; a kind
	// of node refuses what it cannot be here.
	virtual status_t _Accept(int fd);
	virtual void _Close();

	int fFd;
	status_t fStatus;

private:
	friend class BDirectory;
	friend class BNodeInfo;

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;
};

#endif
