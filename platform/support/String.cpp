// BString keeps its bytes in a std::string. Every entry point turns a null C
// string into "" and clamps offsets and lengths to the string, so no call can
// read or write outside the buffer.

#include <String.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

using std::string_view;

// A view of at most maxLength bytes of a C string, stopping at its NUL.
string_view View(const char* string, int32 maxLength = INT32_MAX)
{
	if (string == nullptr || maxLength <= 0)
		return string_view();
	return string_view(string, strnlen(string, static_cast<size_t>(maxLength)));
}

char LowerASCII(char c)
{
	return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperASCII(char c)
{
	return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSpaceASCII(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'
		|| c == '\v';
}

std::string LowerCopy(string_view text)
{
	std::string lower(text);
	std::transform(lower.begin(), lower.end(), lower.begin(), LowerASCII);
	return lower;
}

// strcmp-like result over unsigned bytes, so that bytes above 0x7f sort
// after ASCII as they do in C.
int CompareBytes(string_view a, string_view b)
{
	size_t common = std::min(a.size(), b.size());
	int result = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
	if (result != 0)
		return result;
	if (a.size() == b.size())
		return 0;
	return a.size() < b.size() ? -1 : 1;
}

int CompareNoCase(string_view a, string_view b)
{
	size_t common = std::min(a.size(), b.size());
	for (size_t i = 0; i < common; i++) {
		auto x = static_cast<unsigned char>(LowerASCII(a[i]));
		auto y = static_cast<unsigned char>(LowerASCII(b[i]));
		if (x != y)
			return x < y ? -1 : 1;
	}
	if (a.size() == b.size())
		return 0;
	return a.size() < b.size() ? -1 : 1;
}

// Clamps a caller's (from, length) range to [0, size): a negative start
// shortens the range by as much, a negative length means nothing.
void ClampRange(int32 size, int32& from, int32& length)
{
	if (from < 0) {
		length = length > INT32_MIN - from ? length + from : 0;
		from = 0;
	}
	if (from > size)
		from = size;
	if (length < 0)
		length = 0;
	if (length > size - from)
		length = size - from;
}

int32 ClampOffset(int32 size, int32 offset)
{
	return std::clamp(offset, int32(0), size);
}

int32 ToIndex(size_t position)
{
	return position == std::string::npos ? B_ERROR
										 : static_cast<int32>(position);
}

// The last match of `pattern` that lies wholly before `beforeOffset`.
int32 FindBefore(string_view text, string_view pattern, int32 beforeOffset)
{
	if (pattern.empty() || beforeOffset <= 0)
		return B_ERROR;
	size_t end = std::min(static_cast<size_t>(beforeOffset), text.size());
	if (pattern.size() > end)
		return B_ERROR;
	return ToIndex(text.rfind(pattern, end - pattern.size()));
}

}  // namespace

BString::BString() = default;

BString::BString(const char* string) : fData(View(string)) {}

BString::BString(const char* string, int32 maxLength)
	: fData(View(string, maxLength))
{
}

BString::BString(const BString& other) : fData(other.fData) {}

BString::BString(BString&& other) noexcept
	: fData(std::move(other.fData)), fLocked(other.fLocked)
{
	other.fData.clear();
	other.fLocked = false;
}

BString::~BString() = default;

int32 BString::CountChars() const
{
	// UTF-8 continuation bytes are 10xxxxxx; every other byte starts a
	// character, so a cut sequence still counts as one.
	return static_cast<int32>(std::count_if(fData.begin(), fData.end(),
		[](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// #pragma mark - Assignment

BString& BString::operator=(const BString& other)
{
	if (this != &other)
		fData = other.fData;
	return *this;
}

BString& BString::operator=(BString&& other) noexcept
{
	if (this != &other) {
		fData = std::move(other.fData);
		fLocked = other.fLocked;
		other.fData.clear();
		other.fLocked = false;
	}
	return *this;
}

BString& BString::operator=(const char* string)
{
	return SetTo(string);
}

BString& BString::operator=(char c)
{
	return SetTo(c, 1);
}

BString& BString::SetTo(const char* string)
{
	// assign() copes with a pointer into our own buffer.
	fData.assign(View(string));
	return *this;
}

BString& BString::SetTo(const char* string, int32 maxLength)
{
	fData.assign(View(string, maxLength));
	return *this;
}

BString& BString::SetTo(const BString& other)
{
	return *this = other;
}

BString& BString::SetTo(char c, int32 count)
{
	fData.assign(static_cast<size_t>(std::max(count, int32(0))), c);
	return *this;
}

BString& BString::Adopt(BString& from)
{
	if (this != &from) {
		fData = std::move(from.fData);
		from.fData.clear();
	}
	return *this;
}

// #pragma mark - Appending and inserting

BString& BString::operator+=(const BString& other)
{
	return Append(other);
}

BString& BString::operator+=(const char* string)
{
	return Append(string);
}

BString& BString::operator+=(char c)
{
	return Append(c, 1);
}

BString& BString::Append(const BString& other)
{
	// Appending a string to itself must read the old bytes: copy first.
	fData.append(std::string(other.fData));
	return *this;
}

BString& BString::Append(const char* string)
{
	return Append(string, INT32_MAX);
}

BString& BString::Append(const char* string, int32 length)
{
	fData.append(std::string(View(string, length)));
	return *this;
}

BString& BString::Append(char c, int32 count)
{
	fData.append(static_cast<size_t>(std::max(count, int32(0))), c);
	return *this;
}

BString& BString::Prepend(const char* string)
{
	return Insert(string, 0);
}

BString& BString::Prepend(const BString& other)
{
	fData.insert(0, std::string(other.fData));
	return *this;
}

BString& BString::Prepend(char c, int32 count)
{
	return Insert(c, count, 0);
}

BString& BString::Insert(const char* string, int32 position)
{
	fData.insert(static_cast<size_t>(ClampOffset(Length(), position)),
		std::string(View(string)));
	return *this;
}

BString& BString::Insert(char c, int32 count, int32 position)
{
	fData.insert(static_cast<size_t>(ClampOffset(Length(), position)),
		static_cast<size_t>(std::max(count, int32(0))), c);
	return *this;
}

// #pragma mark - Removing

BString& BString::Truncate(int32 newLength, bool lazy)
{
	if (newLength < Length())
		fData.resize(static_cast<size_t>(std::max(newLength, int32(0))));
	if (!lazy)
		fData.shrink_to_fit();
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	ClampRange(Length(), from, length);
	fData.erase(static_cast<size_t>(from), static_cast<size_t>(length));
	return *this;
}

BString& BString::RemoveFirst(const char* string)
{
	return ReplaceFirst(string, "");
}

BString& BString::RemoveLast(const char* string)
{
	return ReplaceLast(string, "");
}

BString& BString::RemoveAll(const char* string)
{
	return ReplaceAll(string, "", 0);
}

BString& BString::RemoveSet(const char* setOfCharsToRemove)
{
	string_view set = View(setOfCharsToRemove);
	if (set.empty())
		return *this;
	std::erase_if(fData,
		[set](char c) { return set.find(c) != string_view::npos; });
	return *this;
}

BString& BString::MoveInto(BString& into, int32 from, int32 length)
{
	ClampRange(Length(), from, length);
	std::string moved = fData.substr(static_cast<size_t>(from),
		static_cast<size_t>(length));
	fData.erase(static_cast<size_t>(from), static_cast<size_t>(length));
	// Moving into ourselves leaves just the moved part, like a copy would.
	into.fData = std::move(moved);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 from, int32 length) const
{
	ClampRange(Length(), from, length);
	into.fData = fData.substr(static_cast<size_t>(from),
		static_cast<size_t>(length));
	return into;
}

void BString::CopyInto(char* into, int32 from, int32 length) const
{
	if (into == nullptr)
		return;
	ClampRange(Length(), from, length);
	std::memcpy(into, fData.data() + from, static_cast<size_t>(length));
}

// #pragma mark - Comparing

int BString::Compare(const BString& other) const
{
	return CompareBytes(fData, other.fData);
}

int BString::Compare(const char* string) const
{
	return CompareBytes(fData, View(string));
}

int BString::Compare(const char* string, int32 length) const
{
	if (length <= 0)
		return 0;
	string_view mine(fData);
	return CompareBytes(mine.substr(0, static_cast<size_t>(length)),
		View(string, length));
}

int BString::ICompare(const BString& other) const
{
	return CompareNoCase(fData, other.fData);
}

int BString::ICompare(const char* string) const
{
	return CompareNoCase(fData, View(string));
}

int BString::ICompare(const char* string, int32 length) const
{
	if (length <= 0)
		return 0;
	string_view mine(fData);
	return CompareNoCase(mine.substr(0, static_cast<size_t>(length)),
		View(string, length));
}

bool BString::operator==(const char* string) const
{
	return string_view(fData) == View(string);
}

bool operator==(const char* a, const BString& b)
{
	return b == a;
}

bool operator!=(const char* a, const BString& b)
{
	return b != a;
}

int Compare(const BString& a, const BString& b)
{
	return a.Compare(b);
}

int ICompare(const BString& a, const BString& b)
{
	return a.ICompare(b);
}

// #pragma mark - Searching

int32 BString::FindFirst(const BString& string, int32 fromOffset) const
{
	return FindFirst(string.String(), fromOffset);
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
	string_view pattern = View(string);
	if (pattern.empty() || fromOffset > Length())
		return B_ERROR;
	return ToIndex(fData.find(pattern,
		static_cast<size_t>(std::max(fromOffset, int32(0)))));
}

int32 BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset >= Length())
		return B_ERROR;
	return ToIndex(
		fData.find(c, static_cast<size_t>(std::max(fromOffset, int32(0)))));
}

int32 BString::FindLast(const BString& string) const
{
	return FindLast(string.String());
}

int32 BString::FindLast(const char* string) const
{
	return FindLast(string, Length());
}

int32 BString::FindLast(const char* string, int32 beforeOffset) const
{
	return FindBefore(fData, View(string), beforeOffset);
}

int32 BString::FindLast(char c) const
{
	return FindLast(c, Length());
}

int32 BString::FindLast(char c, int32 beforeOffset) const
{
	return FindBefore(fData, string_view(&c, 1), beforeOffset);
}

int32 BString::IFindFirst(const char* string, int32 fromOffset) const
{
	std::string pattern = LowerCopy(View(string));
	if (pattern.empty() || fromOffset > Length())
		return B_ERROR;
	return ToIndex(LowerCopy(fData).find(pattern,
		static_cast<size_t>(std::max(fromOffset, int32(0)))));
}

int32 BString::IFindLast(const char* string) const
{
	return FindBefore(LowerCopy(fData), LowerCopy(View(string)), Length());
}

bool BString::StartsWith(const char* string) const
{
	return string_view(fData).starts_with(View(string));
}

bool BString::EndsWith(const char* string) const
{
	return string_view(fData).ends_with(View(string));
}

// #pragma mark - Replacing

BString& BString::ReplaceFirst(char replaceThis, char withThis)
{
	size_t at = fData.find(replaceThis);
	if (at != std::string::npos)
		fData[at] = withThis;
	return *this;
}

BString& BString::ReplaceLast(char replaceThis, char withThis)
{
	size_t at = fData.rfind(replaceThis);
	if (at != std::string::npos)
		fData[at] = withThis;
	return *this;
}

BString& BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
	auto start = fData.begin() + ClampOffset(Length(), fromOffset);
	std::replace(start, fData.end(), replaceThis, withThis);
	return *this;
}

BString& BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
	int32 at = FindFirst(replaceThis);
	if (at >= 0) {
		std::string with(View(withThis));
		fData.replace(static_cast<size_t>(at), View(replaceThis).size(), with);
	}
	return *this;
}

BString& BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
	int32 at = FindLast(replaceThis);
	if (at >= 0) {
		std::string with(View(withThis));
		fData.replace(static_cast<size_t>(at), View(replaceThis).size(), with);
	}
	return *this;
}

BString& BString::ReplaceAll(const char* replaceThis, const char* withThis,
	int32 fromOffset)
{
	// Copies first: either argument may point into this string.
	std::string pattern(View(replaceThis));
	std::string with(View(withThis));
	if (pattern.empty())
		return *this;

	// Matches are taken left to right and never overlap; replaced text is
	// not searched again, so a replacement containing the pattern is safe.
	size_t start = static_cast<size_t>(ClampOffset(Length(), fromOffset));
	std::string result(fData, 0, start);
	size_t at;
	while ((at = fData.find(pattern, start)) != std::string::npos) {
		result.append(fData, start, at - start);
		result.append(with);
		start = at + pattern.size();
	}
	result.append(fData, start, std::string::npos);
	fData = std::move(result);
	return *this;
}

BString& BString::ReplaceSet(const char* setOfChars, char with)
{
	string_view set = View(setOfChars);
	std::replace_if(fData.begin(), fData.end(),
		[set](char c) { return set.find(c) != string_view::npos; }, with);
	return *this;
}

// #pragma mark - Case, escapes and white space

BString& BString::ToLower()
{
	std::transform(fData.begin(), fData.end(), fData.begin(), LowerASCII);
	return *this;
}

BString& BString::ToUpper()
{
	std::transform(fData.begin(), fData.end(), fData.begin(), UpperASCII);
	return *this;
}

BString& BString::Capitalize()
{
	ToLower();
	if (!fData.empty())
		fData[0] = UpperASCII(fData[0]);
	return *this;
}

BString& BString::CharacterEscape(const char* setOfCharsToEscape,
	char escapeWith)
{
	std::string set(View(setOfCharsToEscape));
	if (set.empty())
		return *this;
	std::string result;
	result.reserve(fData.size());
	for (char c : fData) {
		if (set.find(c) != std::string::npos)
			result.push_back(escapeWith);
		result.push_back(c);
	}
	fData = std::move(result);
	return *this;
}

BString& BString::CharacterDeescape(char escapeChar)
{
	// An escape character stands for the byte after it, so a doubled one
	// gives one; a lone escape at the very end has nothing to escape and
	// goes.
	std::string result;
	result.reserve(fData.size());
	for (size_t i = 0; i < fData.size(); i++) {
		if (fData[i] == escapeChar) {
			if (++i == fData.size())
				break;
		}
		result.push_back(fData[i]);
	}
	fData = std::move(result);
	return *this;
}

BString& BString::Trim()
{
	auto first = std::find_if_not(fData.begin(), fData.end(), IsSpaceASCII);
	auto last = std::find_if_not(fData.rbegin(), fData.rend(), IsSpaceASCII);
	if (first == fData.end()) {
		fData.clear();
		return *this;
	}
	fData = std::string(first, last.base());
	return *this;
}

// #pragma mark - Byte access

char BString::operator[](int32 index) const
{
	return ByteAt(index);
}

char& BString::operator[](int32 index)
{
	if (index >= 0 && index < Length())
		return fData[static_cast<size_t>(index)];
	// Out of range: hand out a scratch byte so a write goes nowhere and a
	// read sees NUL. It is per thread, so strangers never share it.
	thread_local char scratch;
	scratch = '\0';
	return scratch;
}

char BString::ByteAt(int32 index) const
{
	if (index < 0 || index >= Length())
		return '\0';
	return fData[static_cast<size_t>(index)];
}

char* BString::LockBuffer(int32 maxLength)
{
	if (fLocked)
		return nullptr;
	// Bytes beyond the current text are zero, so that UnlockBuffer() can
	// find the end with strlen when the caller wrote a shorter text.
	if (maxLength > Length())
		fData.resize(static_cast<size_t>(maxLength), '\0');
	fLocked = true;
	return fData.data();
}

BString& BString::UnlockBuffer(int32 length)
{
	if (!fLocked)
		return *this;
	fLocked = false;
	if (length < 0)
		length = static_cast<int32>(strnlen(fData.data(), fData.size()));
	fData.resize(static_cast<size_t>(std::min(length, Length())));
	return *this;
}

// #pragma mark - Formatting

BString& BString::operator<<(const char* string)
{
	return Append(string);
}

BString& BString::operator<<(const BString& string)
{
	return Append(string);
}

BString& BString::operator<<(char c)
{
	return Append(c, 1);
}

BString& BString::operator<<(int value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(unsigned int value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(unsigned long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(unsigned long long value)
{
	fData += std::to_string(value);
	return *this;
}

BString& BString::operator<<(float value)
{
	return *this << static_cast<double>(value);
}

BString& BString::operator<<(double value)
{
	// Two decimals, as the platform prints numbers into strings. A double
	// near its limit needs more than 300 digits, so ask for the size.
	int size = std::snprintf(nullptr, 0, "%.2f", value);
	if (size <= 0)
		return *this;
	std::string text(static_cast<size_t>(size) + 1, '\0');
	std::snprintf(text.data(), text.size(), "%.2f", value);
	text.resize(static_cast<size_t>(size));
	fData += text;
	return *this;
}
