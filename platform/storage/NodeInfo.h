// The file-type information of a node: its MIME type.
//
// A node's type is the one recorded with it, if any: the extended attribute
// "user.mime_type" holding the type as a plain string, as the freedesktop
// convention has it (not the typed layout of BNode's own attributes). A
// node with no recorded type gets one from what it is: an ELF executable or
// shared object is "application/x-vnd.Be-elfexecutable", and anything else
// is looked up in the shared MIME database by its name and its first bytes.
// A node the database knows nothing about ("application/octet-stream") has
// no type, and GetType() then says B_ENTRY_NOT_FOUND.
//
// A BNodeInfo does not own its node; the node must outlive it.
#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <MimeType.h>
#include <SupportDefs.h>

class BNode;

class BNodeInfo {
public:
	BNodeInfo();
	BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	// B_BAD_VALUE for null, otherwise the node's own InitCheck(). A
	// failure leaves the object unset.
	status_t SetTo(BNode* node);
	// B_NO_INIT until set to a node that is set up.
	status_t InitCheck() const;

	// Copies the type, NUL included, into `type`, which holds at least
	// B_MIME_TYPE_LENGTH bytes. B_ENTRY_NOT_FOUND when the node has no
	// type; the buffer is left alone on every failure.
	status_t GetType(char* type) const;
	// Records `type` with the node; null removes the recorded type.
	// B_BAD_VALUE for a type that is not a valid MIME type, or the error of
	// the file system (B_UNSUPPORTED without extended attributes).
	status_t SetType(const char* type);

private:
	BNodeInfo(const BNodeInfo&) = delete;
	BNodeInfo& operator=(const BNodeInfo&) = delete;

	BNode* fNode;
	status_t fStatus;
};

#endif
