/*
 * Holds a MIME type string with a status that says whether it may be used. SetTo() passes its
 * argument through the static IsValid(), and later calls test only fInitStatus for the stored
 * string. A stored type therefore has at most one slash with text on both sides, which
 * IsSupertypeOnly() and GetSupertype() depend on.
 */
#include <MimeType.h>

#include <cstring>
#include <strings.h>

namespace {

// Bytes that a MIME token may not hold besides the slash, which separates
// the supertype from the subtype.
const char* const s_specials = "()<>@,;:\"[]?=\\";

bool IsTokenByte(unsigned char c)
{
	// strchr() would also find the terminating NUL, but the range test has ruled that out. Bytes
	// from 0x80 up fail too, so UTF-8 text beyond ASCII is refused.
	return c > ' ' && c < 0x7f && std::strchr(s_specials, c) == nullptr;
}

} // namespace

BMimeType::BMimeType() : fInitStatus(B_NO_INIT) {}

BMimeType::BMimeType(const char* type) : fInitStatus(B_NO_INIT)
{
	SetTo(type);
}

BMimeType::~BMimeType() {}

status_t BMimeType::SetTo(const char* type)
{
	if (!IsValid(type)) {
		fType.clear();
		fInitStatus = B_BAD_VALUE;
		return fInitStatus;
	}
	fType = type;
	fInitStatus = B_OK;
	return fInitStatus;
}

void BMimeType::Unset()
{
	fType.clear();
	fInitStatus = B_NO_INIT;
}

status_t BMimeType::InitCheck() const
{
	return fInitStatus;
}

const char* BMimeType::Type() const
{
	return fInitStatus == B_OK ? fType.c_str() : nullptr;
}

bool BMimeType::IsValid() const
{
	return fInitStatus == B_OK;
}

bool BMimeType::IsSupertypeOnly() const
{
	return fInitStatus == B_OK && fType.find('/') == std::string::npos;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const
{
	if (supertype == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	const size_t slash = fType.find('/');
	if (slash == std::string::npos)
		return B_BAD_VALUE;
	// substr() makes a copy, so an object may be given itself as `supertype`: "text/plain" then
	// becomes "text".
	return supertype->SetTo(fType.substr(0, slash).c_str());
}

bool BMimeType::operator==(const BMimeType& other) const
{
	return fInitStatus == B_OK && other.fInitStatus == B_OK
	       && strcasecmp(fType.c_str(), other.fType.c_str()) == 0;
}

bool BMimeType::operator==(const char* other) const
{
	return fInitStatus == B_OK && IsValid(other)
	       && strcasecmp(fType.c_str(), other) == 0;
}

bool BMimeType::IsValid(const char* type)
{
	if (type == nullptr)
		return false;
	const size_t length = std::strlen(type);
	// The limit counts the NUL, so with 241 the longest type has 240 bytes.
	if (length == 0 || length >= B_MIME_TYPE_LENGTH)
		return false;

	// One pass: token bytes, with at most one slash that neither starts
	// nor ends the type.
	bool sawSlash = false;
	for (size_t i = 0; i < length; i++) {
		const unsigned char c = static_cast<unsigned char>(type[i]);
		if (c == '/') {
			// Refuses "a/b/c", "/plain" and "text/" in that order of tests.
			if (sawSlash || i == 0 || i + 1 == length)
				return false;
			sawSlash = true;
		} else if (!IsTokenByte(c)) {
			return false;
		}
	}
	return true;
}
