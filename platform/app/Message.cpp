/*
 * Keeps a command code together with named, typed fields, each holding its items as raw bytes. The
 * typed accessors turn values into bytes and back and pass through AddData(), FindData() and
 * ReplaceData(), which check names, types, indexes and contents; strings, refs and nested messages
 * take the same path as items of varying size. Scripting specifiers are nested messages in one
 * field, with an index marking the current one. A message may also carry a reply target: it takes
 * one successful reply, and the destructor tells the target when none was sent.
 */
#include <Message.h>

#include "MessageData.h"
#include "ReplyTarget.h"

#include <Debug.h>
#include <Entry.h>
#include <String.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

using BPrivate::MessageData;
using BPrivate::ReplyTarget;

namespace {

// Shared by the code that adds specifiers and the code that reads them. A field stored under this
// name through AddMessage() counts as specifiers too.
const char* const kSpecifiersField = "specifiers";

// Finds item `index` of field `name`; B_ANY_TYPE matches any field type.
status_t LookUp(const MessageData& data, const char* name, type_code type,
	int32 index, const MessageData::Field** found)
{
	// Failures are reported in a fixed order: null name, unknown name, wrong type, bad index. The
	// output is written on B_OK alone, so callers must check the status before they use it.
	if (name == nullptr)
		return B_BAD_VALUE;
	const MessageData::Field* field = data.Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && type != field->type)
		return B_BAD_TYPE;
	// The sign is tested before the cast, because -1 as uint32 would be 4294967295. With a count
	// of 3, indexes 0 to 2 pass.
	if (index < 0 || uint32(index) >= field->count)
		return B_BAD_INDEX;
	*found = field;
	return B_OK;
}

// The item is the value's bytes as they lie in memory, so T has to be plain data. The final `true`
// marks a new field as fixed-size; AddData() ignores it when the field exists already.
template <typename T>
status_t AddValue(BMessage* message, const char* name, type_code type,
	const T& value)
{
	return message->AddData(name, type, &value, sizeof(T), true);
}

// Passes the accessor's own type code, so a field of another type gives B_BAD_TYPE and keeps its
// item.
template <typename T>
status_t ReplaceValue(BMessage* message, const char* name, type_code type,
	int32 index, const T& value)
{
	return message->ReplaceData(name, type, index, &value, sizeof(T));
}

// Typed finds read items of exactly the type's size; a field of that type
// holding other sizes (raw data added under a number's type code, as the
// point-set archive does) gives B_BAD_DATA rather than a partial read.
template <typename T>
status_t FindValue(const BMessage* message, const char* name, type_code type,
	int32 index, T* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = message->FindData(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	if (size != ssize_t(sizeof(T)))
		return B_BAD_DATA;
	// Copied rather than read through a cast pointer, since the item is just bytes and may not be
	// aligned for T.
	memcpy(value, data, sizeof(T));
	return B_OK;
}

// A messenger travels as its three numbers, little-endian.
struct PackedMessenger {
	// Four bytes each for team, looper token and handler token, at offsets 0, 4 and 8. An array of
	// bytes has no padding, so the size is exactly the 12 that FindValue() insists on.
	unsigned char bytes[12];
};

PackedMessenger Pack(const BMessenger& messenger)
{
	PackedMessenger packed;
	int32 values[3] = {messenger.Team(), messenger.LooperToken(),
		messenger.HandlerToken()};
	// Shifting gives the same byte order on every host: 0x01020304 is written as 04 03 02 01. The
	// cast to uint32 keeps negative numbers intact, so -1 becomes four bytes of ff.
	for (int v = 0; v < 3; v++) {
		for (int i = 0; i < 4; i++)
			packed.bytes[4 * v + i] = uint8(uint32(values[v]) >> (8 * i));
	}
	return packed;
}

// The inverse of the loop in Pack(). Each byte is widened to uint32 before the shift, because 0x80
// or more moved up by 24 bits would not fit a signed int. Four bytes of ff give -1 again.
int32 Unpack(const unsigned char* bytes)
{
	return int32(uint32(bytes[0]) | uint32(bytes[1]) << 8
		| uint32(bytes[2]) << 16 | uint32(bytes[3]) << 24);
}

}  // namespace

// #pragma mark - Life cycle

BMessage::BMessage() : BMessage(uint32(0)) {}

// The other methods use fData without a null check, so each constructor has to create it.
BMessage::BMessage(uint32 command)
	: what(command), fData(std::make_unique<MessageData>())
{
}

// The fields are copied into a MessageData of the new message's own. The reply target is not taken
// over, so destroying a copy does not tell a waiting sender that no reply will come.
BMessage::BMessage(const BMessage& other)
	: what(other.what), fData(std::make_unique<MessageData>(*other.fData)),
	  fCurrentSpecifier(other.fCurrentSpecifier)
{
}

BMessage::~BMessage()
{
	// A sender that waits must always be woken, answered or not.
	if (fReplyTarget != nullptr && !fReplied)
		fReplyTarget->NoReply();
}

BMessage& BMessage::operator=(const BMessage& other)
{
	// The copy is made before anything changes, so a failure leaves this
	// message whole; the delivery state belongs to this message and stays.
	if (this != &other) {
		auto data = std::make_unique<MessageData>(*other.fData);
		what = other.what;
		fData = std::move(data);
		fCurrentSpecifier = other.fCurrentSpecifier;
	}
	return *this;
}

// #pragma mark - Enumerating

status_t BMessage::GetInfo(type_code typeRequested, int32 index,
	char** nameFound, type_code* typeFound, int32* countFound) const
{
	// The work is done by the const overload below. The cast only suits callers with a plain
	// char*; the name still belongs to the message and must not be written to.
	const char* name;
	status_t status
		= GetInfo(typeRequested, index, &name, typeFound, countFound);
	if (status == B_OK && nameFound != nullptr)
		*nameFound = const_cast<char*>(name);
	return status;
}

status_t BMessage::GetInfo(type_code typeRequested, int32 index,
	const char** nameFound, type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	for (const MessageData::Field& field : fData->fields) {
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		// Counts down over the matching fields only. With index 1, the first match sees 1 and is
		// skipped, leaving 0; the second match sees 0 and is reported.
		if (index-- > 0)
			continue;
		// Each output is optional. The name points into the field itself, so it must not be used
		// after the field is renamed or the list of fields changes.
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = int32(field.count);
		return B_OK;
	}
	return B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound,
	int32* countFound) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const MessageData::Field* field = fData->Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = int32(field->count);
	return B_OK;
}

// Reports the flag kept with the field; the sizes of its items are not looked at here.
status_t BMessage::GetInfo(const char* name, type_code* typeFound,
	bool* fixedSize) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const MessageData::Field* field = fData->Find(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}

// Counts fields, not items: a name with five items adds one.
int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const MessageData::Field& field : fData->fields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	return fData->fields.empty();
}

namespace {

// Unflattens both sides and compares them as messages, so that ignoreFieldOrder also reaches into
// nested ones. An item that cannot be unflattened makes the fields differ, even if its bytes are
// equal on both sides.
bool SameNestedMessages(const MessageData::Field& a,
	const MessageData::Field& b, bool ignoreFieldOrder)
{
	if (a.type != b.type || a.count != b.count)
		return false;
	for (uint32 i = 0; i < a.count; i++) {
		uint32 sizeA;
		uint32 sizeB;
		const char* dataA = a.ItemData(i, &sizeA);
		const char* dataB = b.ItemData(i, &sizeB);
		BMessage nestedA;
		BMessage nestedB;
		// The last argument keeps the comparison deep, so messages nested further down are treated
		// alike.
		if (nestedA.Unflatten(dataA, sizeA) != B_OK
			|| nestedB.Unflatten(dataB, sizeB) != B_OK
			|| !nestedA.HasSameData(nestedB, ignoreFieldOrder, true)) {
			return false;
		}
	}
	return true;
}

}  // namespace

bool BMessage::HasSameData(const BMessage& other, bool ignoreFieldOrder,
	bool deep) const
{
	// The equal number of fields is what lets the loop below look in one direction only. Names are
	// unique within a message, so if each of three fields here has its partner among three there,
	// none is left over.
	if (what != other.what
		|| fData->fields.size() != other.fData->fields.size()) {
		return false;
	}
	for (size_t i = 0; i < fData->fields.size(); i++) {
		const MessageData::Field& field = fData->fields[i];
		const MessageData::Field* otherField = ignoreFieldOrder
			? other.fData->Find(field.name.c_str())
			: &other.fData->fields[i];
		// The name test matters when order counts, since the partner was then picked by position
		// alone.
		if (otherField == nullptr || otherField->name != field.name)
			return false;
		bool same = deep && field.type == B_MESSAGE_TYPE
			? SameNestedMessages(field, *otherField, ignoreFieldOrder)
			: field.SameItems(*otherField);
		if (!same)
			return false;
	}
	return true;
}

namespace {

// Shows the code as four characters, high byte first, when it can: 0x41424344 prints as 'ABCD',
// while 5 holds zero bytes and prints as 0x00000005.
void PrintCode(uint32 code)
{
	char chars[4] = {char(code >> 24), char(code >> 16), char(code >> 8),
		char(code)};
	bool printable = true;
	// Bytes from 0x80 up fail whether char is signed or not: they are either negative, and so
	// below 0x20, or above 0x7f.
	for (char c : chars)
		printable = printable && c >= 0x20 && c < 0x7f;
	// The precision of 4 keeps printf() within the array, which has no NUL at its end.
	if (printable)
		std::printf("'%.4s'", chars);
	else
		std::printf("0x%08" PRIx32, code);
}

// Declared early because PrintItem() and PrintMessage() call each other, one level deeper for each
// nested message.
void PrintMessage(const BMessage& message, int indent);

// Numbers, points and rectangles are decoded only if the size fits the type as well. Raw data of
// another size under such a type code falls through to the last branch and is shown as a byte
// count.
void PrintItem(type_code type, const void* data, ssize_t size, int indent)
{
	auto is = [size](size_t bytes) { return size == ssize_t(bytes); };
	// Copies the bytes out, since the item may not be aligned for the type read. The is() test in
	// each condition has to come first, as this copies the full size of the target.
	auto get = [data](auto* value) { memcpy(value, data, sizeof(*value)); };
	int8 i8;
	int16 i16;
	int32 i32;
	int64 i64;
	uint8 u8;
	uint16 u16;
	uint32 u32;
	uint64 u64;
	float f;
	double d;
	BPoint point;
	BRect rect;
	if (type == B_STRING_TYPE) {
		std::printf("\"%s\"\n", static_cast<const char*>(data));
	} else if (type == B_REF_TYPE) {
		// Stored refs are checked: a folder and a name, each with its NUL.
		const char* folder = static_cast<const char*>(data);
		const char* leaf = folder + strlen(folder) + 1;
		std::printf("entry_ref(\"%s\", \"%s\")\n", folder, leaf);
	} else if ((type == B_INT8_TYPE || type == B_CHAR_TYPE) && is(1)) {
		get(&i8);
		// A B_CHAR_TYPE item is shown as a number too: the character A prints as 65.
		std::printf("%d\n", int(i8));
	} else if (type == B_UINT8_TYPE && is(1)) {
		get(&u8);
		std::printf("%u\n", unsigned(u8));
	} else if (type == B_BOOL_TYPE && is(1)) {
		get(&u8);
		std::printf("%s\n", u8 != 0 ? "true" : "false");
	} else if (type == B_INT16_TYPE && is(2)) {
		get(&i16);
		std::printf("%d\n", int(i16));
	} else if (type == B_UINT16_TYPE && is(2)) {
		get(&u16);
		std::printf("%u\n", unsigned(u16));
	} else if (type == B_INT32_TYPE && is(4)) {
		get(&i32);
		std::printf("%" PRId32 "\n", i32);
	} else if (type == B_UINT32_TYPE && is(4)) {
		get(&u32);
		std::printf("%" PRIu32 "\n", u32);
	} else if (type == B_INT64_TYPE && is(8)) {
		get(&i64);
		std::printf("%" PRId64 "\n", i64);
	} else if (type == B_UINT64_TYPE && is(8)) {
		get(&u64);
		std::printf("%" PRIu64 "\n", u64);
	} else if (type == B_FLOAT_TYPE && is(4)) {
		get(&f);
		std::printf("%g\n", double(f));
	} else if (type == B_DOUBLE_TYPE && is(8)) {
		get(&d);
		std::printf("%g\n", d);
	} else if (type == B_POINT_TYPE && is(sizeof(BPoint))) {
		get(&point);
		std::printf("BPoint(%g, %g)\n", double(point.x), double(point.y));
	} else if (type == B_RECT_TYPE && is(sizeof(BRect))) {
		get(&rect);
		std::printf("BRect(%g, %g, %g, %g)\n", double(rect.left),
			double(rect.top), double(rect.right), double(rect.bottom));
	} else if (type == B_MESSAGE_TYPE) {
		// The nested message is printed at the indent of its own item, so its closing brace lines
		// up with the line that names the field.
		BMessage nested;
		if (nested.Unflatten(static_cast<const char*>(data), size) == B_OK)
			PrintMessage(nested, indent);
	} else {
		std::printf("%zd bytes\n", size);
	}
}

void PrintMessage(const BMessage& message, int indent)
{
	std::printf("BMessage(");
	PrintCode(message.what);
	std::printf(") {\n");
	const char* name;
	type_code type;
	int32 count;
	// GetInfo() ends the loop by failing with B_BAD_INDEX once the index passes the last field.
	for (int32 i = 0;
		 message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		// A field of empty fixed-size items may hold millions of them.
		constexpr int32 kMaxItemsShown = 100;
		// A field of 250 items gets a heading that gives the 250, then items 0 to 99.
		if (count > kMaxItemsShown) {
			std::printf("%*s%s (", indent + 4, "", name);
			PrintCode(type);
			std::printf("): %" PRId32 " items, the first %" PRId32 ":\n", count,
				kMaxItemsShown);
			count = kMaxItemsShown;
		}
		for (int32 item = 0; item < count; item++) {
			const void* data;
			ssize_t size;
			// The status can be ignored: name, type and count have just come from GetInfo(), and
			// lowering the count keeps the item index in range.
			message.FindData(name, type, item, &data, &size);
			std::printf("%*s%s[%" PRId32 "] (", indent + 4, "", name, item);
			PrintCode(type);
			std::printf("): ");
			PrintItem(type, data, size, indent + 4);
		}
	}
	std::printf("%*s}\n", indent, "");
}

}  // namespace

void BMessage::PrintToStream() const
{
	PrintMessage(*this, 0);
}

// Changes the name in place, so the field keeps its type, its items and its position in the order
// of fields. On failure the old name stays.
status_t BMessage::Rename(const char* oldEntry, const char* newEntry)
{
	if (!BPrivate::IsValidFieldName(oldEntry)
		|| !BPrivate::IsValidFieldName(newEntry)) {
		return B_BAD_VALUE;
	}
	MessageData::Field* field = fData->Find(oldEntry);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// Has to come before the next test, which would find this very field and report B_NAME_IN_USE.
	// It comes after the lookup, so renaming an absent field to itself still fails.
	if (strcmp(oldEntry, newEntry) == 0)
		return B_OK;
	// Keeps names unique, which lookups by name and HasSameData() depend on.
	if (fData->Find(newEntry) != nullptr)
		return B_NAME_IN_USE;
	try {
		field->name = newEntry;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

// #pragma mark - Replies

bool BMessage::WasDelivered() const
{
	return fDelivered;
}

// Turns false as soon as a reply has been sent through this message, without asking the target
// again.
bool BMessage::IsSourceWaiting() const
{
	return fReplyTarget != nullptr && !fReplied
		&& fReplyTarget->IsSourceWaiting();
}

bool BMessage::IsSourceRemote() const
{
	return fReplyTarget != nullptr && fReplyTarget->IsRemote();
}

bool BMessage::IsReply() const
{
	return fIsReply;
}

// A message without a reply target gives a default-made messenger; callers have to test whether it
// is valid.
BMessenger BMessage::ReturnAddress() const
{
	if (fReplyTarget == nullptr)
		return BMessenger();
	return fReplyTarget->ReturnAddress();
}

// The gate the SendReply() forms pass before they use fReplyTarget. The order decides which error
// shows: a message with no target gives B_BAD_REPLY even if the reply is null, and a second reply
// gives B_DUPLICATE_REPLY.
status_t BMessage::_CheckReply(const BMessage* reply) const
{
	if (fReplyTarget == nullptr)
		return B_BAD_REPLY;
	if (fReplied)
		return B_DUPLICATE_REPLY;
	if (reply == nullptr)
		return B_BAD_VALUE;
	return B_OK;
}

// Needs a reply target, so _CheckReply() must have passed. Only success sets fReplied: after a
// failure the caller may try again, and if nobody does, the destructor still calls NoReply(). The
// channel, which may be null, is where an answer to the reply would go.
status_t BMessage::_DeliverReply(const BMessage& reply,
	std::shared_ptr<ReplyTarget> channel, bigtime_t timeout)
{
	status_t status = fReplyTarget->DeliverReply(reply, std::move(channel),
		timeout);
	if (status == B_OK)
		fReplied = true;
	return status;
}

status_t BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}

status_t BMessage::SendReply(BMessage* reply, BHandler* replyTo,
	bigtime_t timeout)
{
	status_t status = _CheckReply(reply);
	if (status != B_OK)
		return status;
	std::shared_ptr<ReplyTarget> channel;
	// A handler is wrapped in a messenger and passed to the next overload. That one runs
	// _CheckReply() again, with the same outcome, as nothing has changed in between.
	if (replyTo != nullptr)
		return SendReply(reply, BMessenger(replyTo), timeout);
	return _DeliverReply(*reply, nullptr, timeout);
}

status_t BMessage::SendReply(BMessage* reply, BMessenger replyTo,
	bigtime_t timeout)
{
	status_t status = _CheckReply(reply);
	if (status != B_OK)
		return status;
	std::shared_ptr<ReplyTarget> channel;
	// An invalid messenger is not an error: the reply is still sent, just without a channel for an
	// answer.
	if (replyTo.IsValid())
		channel = ReplyTarget::ForMessenger(replyTo);
	return _DeliverReply(*reply, std::move(channel), timeout);
}

status_t BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}

// Sends the reply and waits for an answer to it, with separate limits for the sending and for the
// wait.
status_t BMessage::SendReply(BMessage* reply, BMessage* replyToReply,
	bigtime_t sendTimeout, bigtime_t replyTimeout)
{
	status_t status = _CheckReply(reply);
	if (status != B_OK)
		return status;
	// Checked before anything is sent, because a delivered reply uses up the one this message may
	// give.
	if (replyToReply == nullptr)
		return B_BAD_VALUE;
	status = ReplyTarget::DeliverAndWait(*fReplyTarget, *reply, replyToReply,
		sendTimeout, replyTimeout);
	// Only B_OK proves the reply went. After a time-out the destructor's
	// NoReply() may reach a target that has had its reply; it ignores it,
	// whereas a reply wrongly taken as sent would leave a sender waiting.
	if (status == B_OK)
		fReplied = true;
	return status;
}

namespace BPrivate {

// Called with the reply that is being delivered. The channel becomes that reply's own reply
// target, which is how its receiver can answer in turn through SendReply().
void ReplyTarget::MarkAsReply(BMessage& reply,
	std::shared_ptr<ReplyTarget> channel)
{
	reply.fIsReply = true;
	AttachTarget(reply, std::move(channel));
}

// Clears fReplied along with the new target; otherwise a message answered earlier would refuse the
// reply with B_DUPLICATE_REPLY.
void ReplyTarget::AttachTarget(BMessage& message,
	std::shared_ptr<ReplyTarget> target)
{
	message.fReplyTarget = std::move(target);
	message.fReplied = false;
}

}  // namespace BPrivate

// #pragma mark - Specifiers

int32 BMessage::_CurrentSpecifier() const
{
	// The index is checked on each use because it can go stale: RemoveName() and RemoveData()
	// leave it as it is. With index 2 and three specifiers, removing one leaves a count of 2, and
	// the result is -1, meaning no current specifier.
	const MessageData::Field* field = fData->Find(kSpecifiersField);
	if (fCurrentSpecifier < 0 || field == nullptr
		|| field->type != B_MESSAGE_TYPE
		|| uint32(fCurrentSpecifier) >= field->count) {
		return -1;
	}
	return fCurrentSpecifier;
}

// A null property makes AddString() fail, and then nothing is added to this message.
status_t BMessage::AddSpecifier(const char* property)
{
	BMessage specifier(B_DIRECT_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

// Each step runs only if the one before it worked, so a half-built specifier is not stored. The
// same holds for the range and name forms below.
status_t BMessage::AddSpecifier(const char* property, int32 index)
{
	BMessage specifier(B_INDEX_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const char* property, int32 index,
	int32 range)
{
	BMessage specifier(B_RANGE_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	if (status == B_OK)
		status = specifier.AddInt32("range", range);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

// With a string as second argument this picks an item by name, where the int32 form above picks it
// by position.
status_t BMessage::AddSpecifier(const char* property, const char* name)
{
	BMessage specifier(B_NAME_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddString("name", name);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}

status_t BMessage::AddSpecifier(const BMessage* specifier)
{
	if (specifier == nullptr)
		return B_BAD_VALUE;
	// Stores a flattened copy, so the caller keeps its specifier and may change or destroy it
	// afterwards.
	status_t status = AddMessage(kSpecifiersField, specifier);
	if (status != B_OK)
		return status;
	// The new specifier becomes the current one. The index comes from the count because popped
	// specifiers stay stored: with three stored and one popped the current index is 1, and adding
	// another makes the count 4 and the index 3.
	fCurrentSpecifier = int32(fData->Find(kSpecifiersField)->count) - 1;
	return B_OK;
}

// Can also move forward again to a popped specifier, as PopSpecifier() leaves it in the field. A
// refused index leaves the current one alone.
status_t BMessage::SetCurrentSpecifier(int32 index)
{
	const MessageData::Field* field = fData->Find(kSpecifiersField);
	if (field == nullptr || field->type != B_MESSAGE_TYPE || index < 0
		|| uint32(index) >= field->count) {
		return B_BAD_INDEX;
	}
	fCurrentSpecifier = index;
	return B_OK;
}

status_t BMessage::GetCurrentSpecifier(int32* index, BMessage* specifier,
	int32* what, const char** property) const
{
	// A result of 0 or more also proves that the specifier field exists and holds messages, so the
	// Find() below needs no null check.
	int32 current = _CurrentSpecifier();
	if (current < 0)
		return B_BAD_SCRIPT_SYNTAX;
	uint32 size;
	const char* data
		= fData->Find(kSpecifiersField)->ItemData(uint32(current), &size);

	// A specifier names a property; one without is malformed. The property
	// is read from the stored form so that the pointer stays valid.
	const char* name
		= BPrivate::FindFlattenedString(data, size, "property");
	if (name == nullptr)
		return B_BAD_SCRIPT_SYNTAX;
	// Done before the other outputs are written, so if unflattening fails, index, what and
	// property are left as they were.
	if (specifier != nullptr) {
		status_t status = specifier->Unflatten(data, size);
		if (status != B_OK)
			return status;
	}
	if (index != nullptr)
		*index = current;
	if (what != nullptr)
		*what = int32(BPrivate::FlattenedWhat(data));
	if (property != nullptr)
		*property = name;
	return B_OK;
}

bool BMessage::HasSpecifiers() const
{
	return _CurrentSpecifier() >= 0;
}

// Steps back without removing anything. From index 0 it goes to -1, after which HasSpecifiers() is
// false and another pop gives B_BAD_VALUE.
status_t BMessage::PopSpecifier()
{
	int32 current = _CurrentSpecifier();
	if (current < 0)
		return B_BAD_VALUE;
	fCurrentSpecifier = current - 1;
	return B_OK;
}

// #pragma mark - Adding, removing, finding and replacing raw data

status_t BMessage::AddData(const char* name, type_code type, const void* data,
	ssize_t numBytes, bool isFixedSize, int32 count)
{
	// An empty item is allowed, and its data may then be null. B_ANY_TYPE is refused because
	// lookups use it as a wildcard, so no field may have it as its real type.
	if (!BPrivate::IsValidFieldName(name) || type == B_ANY_TYPE
		|| numBytes < 0 || numBytes > INT32_MAX
		|| (data == nullptr && numBytes > 0)) {
		return B_BAD_VALUE;
	}
	// Checks the content against its type before it is stored. FindRef() and PrintItem() later run
	// strlen() over stored items and depend on this.
	if (BPrivate::ValidateItem(type, data, size_t(numBytes), 0) != B_OK)
		return B_BAD_VALUE;
	try {
		MessageData::Field* field = fData->Find(name);
		// A field has one type for all its items, so another type is refused. For an existing
		// field isFixedSize and count have no effect; they matter only to the call that creates
		// it.
		if (field != nullptr) {
			if (field->type != type)
				return B_BAD_TYPE;
			return field->Append(data, uint32(numBytes));
		}
		MessageData::Field newField;
		newField.name = name;
		newField.type = type;
		newField.fixedSize = isFixedSize;
		// The count is a hint of how many items will follow.
		if (!isFixedSize && count > 1)
			newField.items.reserve(size_t(std::min(count, int32(64))));
		// The field gets its first item before it joins the list, so a failure or an exception
		// here does not leave an empty field in the message.
		status_t status = newField.Append(data, uint32(numBytes));
		if (status != B_OK)
			return status;
		fData->fields.push_back(std::move(newField));
		return B_OK;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t BMessage::RemoveData(const char* name, int32 index)
{
	const MessageData::Field* found;
	status_t status = LookUp(*fData, name, B_ANY_TYPE, index, &found);
	if (status != B_OK)
		return status;
	// LookUp() gives a const pointer because the const finders share it. The field belongs to this
	// message, which is not const here, so it may be changed.
	MessageData::Field* field = const_cast<MessageData::Field*>(found);
	// Removing the last item removes the name as well, so no field with zero items stays behind to
	// be counted or listed.
	if (field->count == 1)
		return RemoveName(name);
	field->Remove(uint32(index));
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	int32 index = fData->IndexOf(name);
	if (index < 0)
		return B_NAME_NOT_FOUND;
	// Later fields move down by one, so field pointers and indexes obtained before are no longer
	// good. The current specifier is not reset here; _CurrentSpecifier() copes with a missing
	// field.
	fData->fields.erase(fData->fields.begin() + index);
	return B_OK;
}

// Drops the fields and the current specifier, but keeps `what` and the reply target, so an emptied
// message can still be answered.
status_t BMessage::MakeEmpty()
{
	fData->fields.clear();
	fCurrentSpecifier = -1;
	return B_OK;
}

status_t BMessage::FindData(const char* name, type_code type,
	const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index,
	const void** data, ssize_t* numBytes) const
{
	// The data pointer is required, while numBytes may be null. On success the caller borrows the
	// message's own bytes: they are not to be freed, nor used after the field changes.
	if (data == nullptr)
		return B_BAD_VALUE;
	const MessageData::Field* field;
	status_t status = LookUp(*fData, name, type, index, &field);
	if (status != B_OK)
		return status;
	uint32 size;
	*data = field->ItemData(uint32(index), &size);
	if (numBytes != nullptr)
		*numBytes = ssize_t(size);
	return B_OK;
}

status_t BMessage::ReplaceData(const char* name, type_code type,
	const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index,
	const void* data, ssize_t numBytes)
{
	const MessageData::Field* found;
	status_t status = LookUp(*fData, name, type, index, &found);
	if (status != B_OK)
		return status;
	// The new content is checked against the field's real type, not the type passed in, which may
	// be B_ANY_TYPE. A refused item leaves the old one in place.
	if (numBytes < 0 || numBytes > INT32_MAX
		|| (data == nullptr && numBytes > 0)
		|| BPrivate::ValidateItem(found->type, data, size_t(numBytes), 0)
			!= B_OK) {
		return B_BAD_VALUE;
	}
	try {
		return const_cast<MessageData::Field*>(found)->Replace(uint32(index),
			data, uint32(numBytes));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

// With B_ANY_TYPE this asks only whether the name exists and has an item at that index.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	const MessageData::Field* field;
	return LookUp(*fData, name, type, index, &field) == B_OK;
}

bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}

// #pragma mark - Typed items

// Numbers, points and rectangles are stored as their bytes, one fixed-size
// field per name; these accessors differ only in type and type code.
#define VT_VALUE_ACCESSORS(Name, Type, TypeCode)                              \
	status_t BMessage::Add##Name(const char* name, Type value)                \
	{                                                                         \
		return AddValue(this, name, TypeCode, value);                         \
	}                                                                         \
	status_t BMessage::Find##Name(const char* name, Type* value) const       \
	{                                                                         \
		return FindValue(this, name, TypeCode, 0, value);                     \
	}                                                                         \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) \
		const                                                                 \
	{                                                                         \
		return FindValue(this, name, TypeCode, index, value);                 \
	}                                                                         \
	status_t BMessage::Replace##Name(const char* name, Type value)            \
	{                                                                         \
		return ReplaceValue(this, name, TypeCode, 0, value);                  \
	}                                                                         \
	status_t BMessage::Replace##Name(const char* name, int32 index,           \
		Type value)                                                           \
	{                                                                         \
		return ReplaceValue(this, name, TypeCode, index, value);              \
	}

// Each line defines five methods: one to add, two to find and two to replace. The forms without an
// index work on item 0. No semicolon follows, as the macro expands to complete function
// definitions.
VT_VALUE_ACCESSORS(Rect, BRect, B_RECT_TYPE)
VT_VALUE_ACCESSORS(Point, BPoint, B_POINT_TYPE)
VT_VALUE_ACCESSORS(Int8, int8, B_INT8_TYPE)
VT_VALUE_ACCESSORS(UInt8, uint8, B_UINT8_TYPE)
VT_VALUE_ACCESSORS(Int16, int16, B_INT16_TYPE)
VT_VALUE_ACCESSORS(UInt16, uint16, B_UINT16_TYPE)
VT_VALUE_ACCESSORS(Int32, int32, B_INT32_TYPE)
VT_VALUE_ACCESSORS(UInt32, uint32, B_UINT32_TYPE)
VT_VALUE_ACCESSORS(Int64, int64, B_INT64_TYPE)
VT_VALUE_ACCESSORS(UInt64, uint64, B_UINT64_TYPE)
VT_VALUE_ACCESSORS(Float, float, B_FLOAT_TYPE)
VT_VALUE_ACCESSORS(Double, double, B_DOUBLE_TYPE)

#undef VT_VALUE_ACCESSORS

// A bool is one byte, 1 or 0; any non-zero byte reads as true.
status_t BMessage::AddBool(const char* name, bool value)
{
	// Stored as uint8 so that the item is one byte whatever the size of bool is, matching what
	// FindBool() reads.
	return AddValue(this, name, B_BOOL_TYPE, uint8(value ? 1 : 0));
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Read as a byte first: copying a stored 2 straight into a bool would give it an invalid
	// value. The caller's bool is set only on B_OK.
	uint8 byte;
	status_t status = FindValue(this, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	return ReplaceValue(this, name, B_BOOL_TYPE, index, uint8(value ? 1 : 0));
}

status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	// Stores the address, not what it points to. It means something only within this process, and
	// the caller has to keep the object alive for as long as a receiver may use it.
	return AddValue(this, name, B_POINTER_TYPE, pointer);
}

status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index,
	void** pointer) const
{
	// Here T is void*, while AddPointer() stores a const void*. Both have the same size, so the
	// size check in FindValue() passes.
	return FindValue(this, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return ReplacePointer(name, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index,
	const void* pointer)
{
	return ReplaceValue(this, name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	return AddValue(this, name, B_MESSENGER_TYPE, Pack(messenger));
}

status_t BMessage::FindMessenger(const char* name,
	BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}

status_t BMessage::FindMessenger(const char* name, int32 index,
	BMessenger* messenger) const
{
	if (messenger == nullptr)
		return B_BAD_VALUE;
	PackedMessenger packed;
	status_t status
		= FindValue(this, name, B_MESSENGER_TYPE, index, &packed);
	if (status == B_OK) {
		// The offsets match the order used in Pack(). The caller's messenger is changed only if an
		// item of exactly 12 bytes was found.
		messenger->SetTo(team_id(Unpack(packed.bytes)),
			Unpack(packed.bytes + 4), Unpack(packed.bytes + 8));
	}
	return status;
}

status_t BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
	return ReplaceMessenger(name, 0, messenger);
}

status_t BMessage::ReplaceMessenger(const char* name, int32 index,
	BMessenger messenger)
{
	return ReplaceValue(this, name, B_MESSENGER_TYPE, index, Pack(messenger));
}

// #pragma mark - Strings

status_t BMessage::AddString(const char* name, const char* string)
{
	// Tested here because strlen() below cannot take a null pointer.
	if (string == nullptr)
		return B_BAD_VALUE;
	// The NUL is stored too, so "abc" takes 4 bytes and FindString() can hand out the stored bytes
	// as a C string. Lengths vary from item to item, hence a field that is not fixed-size.
	return AddData(name, B_STRING_TYPE, string, ssize_t(strlen(string) + 1),
		false);
}

status_t BMessage::AddString(const char* name, const BString& string)
{
	// Goes through the C string, so text after a NUL inside the BString is not stored.
	return AddString(name, string.String());
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index,
	const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	// The size is not asked for, as the stored NUL marks the end. The string is borrowed from the
	// message, unlike in the BString form below, which sets the caller's own string.
	status_t status = FindData(name, B_STRING_TYPE, index, &data, nullptr);
	if (status == B_OK)
		*string = static_cast<const char*>(data);
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index,
	BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* value;
	status_t status = FindString(name, index, &value);
	// The caller's string keeps its old text when the item is not found.
	if (status == B_OK)
		string->SetTo(value);
	return status;
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index,
	const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return ReplaceData(name, B_STRING_TYPE, index, string,
		ssize_t(strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index,
	const BString& string)
{
	return ReplaceString(name, index, string.String());
}

// #pragma mark - Nested messages

namespace {

// Sizes the buffer from FlattenedSize(), then writes into it. A failed allocation comes back as a
// status, so callers need no handler of their own.
status_t FlattenToVector(const BMessage* message, std::vector<char>* bytes)
{
	try {
		bytes->resize(size_t(message->FlattenedSize()));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return message->Flatten(bytes->data(), ssize_t(bytes->size()));
}

}  // namespace

status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	// The bytes are complete before this message is touched, so a message can even be added to
	// itself: the stored item is its state before the call.
	status_t status = FlattenToVector(message, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, bytes.data(), ssize_t(bytes.size()),
		false);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index,
	BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// An item can be found and still fail to unflatten, so B_OK from the lookup is not the end;
	// the caller gets this status.
	return message->Unflatten(static_cast<const char*>(data), size);
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index,
	const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	// As in AddMessage(), flattening comes first, so if it fails the old item stays.
	status_t status = FlattenToVector(message, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_MESSAGE_TYPE, index, bytes.data(),
		ssize_t(bytes.size()));
}

// #pragma mark - Entry refs

namespace {

// A ref travels as its folder path and its name, each with its NUL.
status_t PackRef(const entry_ref* ref, std::vector<char>* bytes)
{
	// An unset ref is refused before strlen() runs on its two strings.
	if (ref == nullptr || !ref->IsSet())
		return B_BAD_VALUE;
	size_t folder = strlen(ref->directory) + 1;
	size_t name = strlen(ref->name) + 1;
	try {
		// A folder "/tmp" and a name "a" take 5 + 2 = 7 bytes, with the name starting at offset 5.
		bytes->resize(folder + name);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	memcpy(bytes->data(), ref->directory, folder);
	memcpy(bytes->data() + folder, ref->name, name);
	return B_OK;
}

}  // namespace

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	std::vector<char> bytes;
	status_t status = PackRef(ref, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_REF_TYPE, bytes.data(), ssize_t(bytes.size()),
		false);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data;
	status_t status = FindData(name, B_REF_TYPE, index, &data, nullptr);
	if (status != B_OK)
		return status;
	// Every stored item was checked on its way in, so both strings are
	// there and end with their NUL.
	const char* folder = static_cast<const char*>(data);
	// The second string starts just past the first one's NUL, at offset 5 for a folder "/tmp". The
	// ref is built in a local first, so the caller's ref is untouched if that fails.
	entry_ref found(folder, folder + strlen(folder) + 1);
	if (!found.IsSet())
		return B_NO_MEMORY;
	*ref = found;
	// Assignment returns no status, so comparing the two shows whether the strings were really
	// copied.
	return *ref == found ? B_OK : B_NO_MEMORY;
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index,
	const entry_ref* ref)
{
	std::vector<char> bytes;
	// The ref is packed before the field is looked up, so an unset ref gives B_BAD_VALUE even when
	// the name does not exist.
	status_t status = PackRef(ref, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_REF_TYPE, index, bytes.data(),
		ssize_t(bytes.size()));
}

bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

// #pragma mark - Convenience getters

int32 BMessage::GetInt32(const char* name, int32 defaultValue) const
{
	// The default is returned for any failed find: a missing name, another type or an item of the
	// wrong size. Only item 0 is read, and a stored value equal to the default cannot be told
	// apart from a failure.
	int32 value;
	return FindInt32(name, &value) == B_OK ? value : defaultValue;
}

const char* BMessage::GetString(const char* name,
	const char* defaultValue) const
{
	const char* value;
	// The result is either borrowed from the message or the caller's own default, which may be
	// null. It is not to be freed, and a stored string is good only until the field changes.
	return FindString(name, &value) == B_OK ? value : defaultValue;
}

bool BMessage::GetBool(const char* name, bool defaultValue) const
{
	// Left unset on purpose: it is read only when FindBool() has returned B_OK and so has filled
	// it. The other getters work the same way.
	bool value;
	return FindBool(name, &value) == B_OK ? value : defaultValue;
}

float BMessage::GetFloat(const char* name, float defaultValue) const
{
	float value;
	// Numbers are not converted: a field added with AddInt32() or AddDouble() has another type, so
	// the default comes back.
	return FindFloat(name, &value) == B_OK ? value : defaultValue;
}
