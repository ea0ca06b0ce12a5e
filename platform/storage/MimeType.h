// A MIME type string such as "text/plain": a supertype, optionally followed
// by a slash and a subtype.
//
// A valid type is shorter than B_MIME_TYPE_LENGTH bytes (terminating NUL
// included), has a non-empty supertype, at most one slash, a non-empty
// subtype after it, and no white space, control bytes or other MIME
// specials ("()<>@,;:\"[]?=" and a second "/"). Types compare without
// regard to the case of ASCII letters, as MIME types do; Type() gives the
// string back as it was set. A type that is not valid leaves the object
// unset (InitCheck() says why), and an unset object equals nothing, not
// even another unset one.
//
// The file-type database is not part of this class yet.
#ifndef _MIME_TYPE_H
#define _MIME_TYPE_H

#include <SupportDefs.h>

#include <string>

#ifndef B_MIME_TYPE_LENGTH
#define B_MIME_TYPE_LENGTH 241
#endif

class BMimeType {
public:
	BMimeType();
	BMimeType(const char* type);
	virtual ~BMimeType();

	// B_OK, or B_BAD_VALUE for a null or invalid type, which unsets the
	// object.
	status_t SetTo(const char* type);
	void Unset();
	// B_OK once set to a valid type, B_NO_INIT before, B_BAD_VALUE after a
	// failed SetTo().
	status_t InitCheck() const;

	// The type as set, or null when unset.
	const char* Type() const;
	bool IsValid() const;
	bool IsSupertypeOnly() const;
	// Sets the given object to this type's supertype. B_BAD_VALUE for a
	// null argument or a type that is a supertype already, B_NO_INIT when
	// unset; the argument is left alone then.
	status_t GetSupertype(BMimeType* supertype) const;

	bool operator==(const BMimeType& other) const;
	bool operator==(const char* other) const;
	bool operator!=(const BMimeType& other) const { return !(*this == other); }
	bool operator!=(const char* other) const { return !(*this == other); }

	static bool IsValid(const char* type);

private:
	std::string fType;
	status_t fInitStatus;
};

#endif
