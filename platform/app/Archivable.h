// Objects that store themselves in a message and can be rebuilt from it.
//
// Archive() records the object's class under "class" (B_STRING_TYPE); a
// class adds its own fields first and then calls its base. Instantiate()
// functions check the message with validate_instantiation() before they
// build anything. instantiate_object() finds a class's static
// Instantiate(BMessage*) by the class name in "class" among the loaded
// images and calls it.
#ifndef _ARCHIVABLE_H
#define _ARCHIVABLE_H

#include <SupportDefs.h>

class BMessage;

#define B_CLASS_FIELD "class"

class BArchivable {
public:
	BArchivable();
	BArchivable(BMessage* from);
	virtual ~BArchivable();

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	static BArchivable* Instantiate(BMessage* from);

	virtual status_t Perform(perform_code d, void* arg);

private:
	virtual void _ReservedArchivable1();
	virtual void _ReservedArchivable2();
	virtual void _ReservedArchivable3();
};

typedef BArchivable* (*instantiation_func)(BMessage*);

// True when "class" names className; otherwise false, with errno set to
// B_MISMATCHED_VALUES (or B_BAD_VALUE for a null message).
bool validate_instantiation(BMessage* from, const char* className);
BArchivable* instantiate_object(BMessage* from);
instantiation_func find_instantiation_func(const char* className);

#endif
