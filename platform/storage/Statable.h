// Something whose stat(2) data can be asked for: an entry (BEntry, which
// describes a name and never follows it when asked) or an open node
// (BNode and its kinds, which describe what they opened).
//
// Every query goes through GetStat(), so each answer reflects the file
// system at the moment of the call. A query on an object that was never
// set up gives B_NO_INIT and leaves its output alone.
#ifndef _STATABLE_H
#define _STATABLE_H

#include <SupportDefs.h>

#include <ctime>

struct stat;

class BStatable {
public:
	virtual ~BStatable();

	virtual status_t GetStat(struct stat* st) const = 0;

	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;

	// Virtual so that a class that is also a stream (BFile) answers both
	// bases with one definition.
	virtual status_t GetSize(off_t* size) const;
	status_t GetModificationTime(time_t* mtime) const;
};

#endif
