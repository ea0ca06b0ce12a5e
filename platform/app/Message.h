// A message: a 32-bit command (`what`) and named fields of typed items.
//
// Each field has a name, a type code and one or more items of that type,
// kept in the order they were added; fields keep the order in which they
// were first added too. A field created with isFixedSize holds items of
// one size only. Messages copy deeply; a copy is never "delivered": it
// carries no reply channel.
//
// Find* of a missing field gives B_NAME_NOT_FOUND, of a field of another
// type B_BAD_TYPE, and of an index past the end B_BAD_INDEX; the output
// argument is then left as it was. The typed finds read items of their
// type's exact size: an item of another size (raw data added under a
// number's type code) gives B_BAD_DATA. Data items may hold zero bytes;
// FindData then gives B_OK, a size of 0 and a valid pointer to no bytes.
// Items found by pointer are aligned for any number type.
//
// Names are 1 to B_FIELD_NAME_LENGTH bytes, else B_BAD_VALUE. String items
// are stored with their NUL, and raw B_STRING_TYPE items must end with
// one; raw B_MESSAGE_TYPE items must be flattened messages. Nested
// messages are stored flattened, at most 32 levels deep.
//
// Copying and assigning take `what`, the fields and the current specifier
// but never the delivery state: a copy has no reply target, and a message
// assigned to keeps its own, as does one that Unflatten() or FindMessage()
// fills. A message with a reply target that is
// destroyed unanswered tells the target NoReply().
//
// The current specifier is the last one added until PopSpecifier() moves
// back; HasSpecifiers() is true while there is a current one. It is
// flattened with the message, so it survives a trip to another program.
//
// An entry_ref is stored as B_REF_TYPE data: its folder path and its leaf
// name, each ending with a NUL. Raw B_REF_TYPE items must have that form,
// with an absolute folder and a name without slashes, like any ref.
//
// The flattened form is described in MessageFormat.h. Flatten(char*, size)
// needs size >= FlattenedSize() (else B_BAD_VALUE) and writes exactly
// FlattenedSize() bytes; Unflatten(const char*, size) reads one form from
// the start of the buffer and ignores any bytes after it.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <AppDefs.h>
#include <Messenger.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <TypeConstants.h>

#include <memory>

class BDataIO;
class BHandler;
class BString;
struct entry_ref;

namespace BPrivate {
class MessageData;
class ReplyTarget;
}

// Specifier kinds for scripting.
enum {
	B_NO_SPECIFIER = 0,
	B_DIRECT_SPECIFIER = 1,
	B_INDEX_SPECIFIER,
	B_REVERSE_INDEX_SPECIFIER,
	B_RANGE_SPECIFIER,
	B_REVERSE_RANGE_SPECIFIER,
	B_NAME_SPECIFIER,
	B_ID_SPECIFIER,
	B_SPECIFIERS_END = 128,
};

// Limits of what a message will accept, from a caller or from bytes.
#define B_FIELD_NAME_LENGTH 255

class BMessage {
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);

	// Enumerating fields.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound,
		type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(type_code typeRequested, int32 index,
		const char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound,
		bool* fixedSize) const;
	int32 CountNames(type_code type) const;  // B_ANY_TYPE counts all
	bool IsEmpty() const;
	bool HasSameData(const BMessage& other, bool ignoreFieldOrder = true,
		bool deep = false) const;
	void PrintToStream() const;
	status_t Rename(const char* oldEntry, const char* newEntry);

	// Delivery and replies.
	bool WasDelivered() const;
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const;
	bool IsReply() const;
	BMessenger ReturnAddress() const;
	status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
	status_t SendReply(BMessage* reply, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessenger replyTo,
		bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(uint32 command, BMessage* replyToReply);
	status_t SendReply(BMessage* reply, BMessage* replyToReply,
		bigtime_t sendTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// Flattening. Unflatten reads untrusted bytes: it checks every length
	// against what is there and fails with B_BAD_DATA (or B_NOT_A_MESSAGE
	// for a wrong magic) leaving the message as it was.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	status_t Unflatten(const char* buffer, ssize_t size);
	status_t Unflatten(BDataIO* stream);

	// Scripting specifiers, kept in the "specifiers" field.
	status_t AddSpecifier(const char* property);
	status_t AddSpecifier(const char* property, int32 index);
	status_t AddSpecifier(const char* property, int32 index, int32 range);
	status_t AddSpecifier(const char* property, const char* name);
	status_t AddSpecifier(const BMessage* specifier);
	status_t SetCurrentSpecifier(int32 index);
	status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr,
		int32* what = nullptr, const char** property = nullptr) const;
	bool HasSpecifiers() const;
	status_t PopSpecifier();

	// Adding items; a new field is created on first use.
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, BMessenger messenger);
	status_t AddMessage(const char* name, const BMessage* message);
	// A ref must be set (both its folder and its name).
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddData(const char* name, type_code type, const void* data,
		ssize_t numBytes, bool isFixedSize = true, int32 count = 1);

	// Removing.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Finding. The pointer forms point into the message and stay valid
	// until the field changes or the message is destroyed.
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index,
		const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, int32 index,
		BMessenger* messenger) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index,
		BMessage* message) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindData(const char* name, type_code type, const void** data,
		ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index,
		const void** data, ssize_t* numBytes) const;

	// Replacing item `index` (0 by default) of an existing field.
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index,
		const BString& string);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index,
		const void* pointer);
	status_t ReplaceMessenger(const char* name, BMessenger messenger);
	status_t ReplaceMessenger(const char* name, int32 index,
		BMessenger messenger);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index,
		const BMessage* message);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceData(const char* name, type_code type, const void* data,
		ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, int32 index,
		const void* data, ssize_t numBytes);

	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;

	// Convenience getters that fall back to a default.
	int32 GetInt32(const char* name, int32 defaultValue) const;
	const char* GetString(const char* name,
		const char* defaultValue = nullptr) const;
	bool GetBool(const char* name, bool defaultValue = false) const;
	float GetFloat(const char* name, float defaultValue) const;

private:
	// The current specifier, or -1 when there is none or the "specifiers"
	// field no longer holds it.
	int32 _CurrentSpecifier() const;
	// Checks that a reply may be sent: B_BAD_REPLY without a reply target,
	// B_DUPLICATE_REPLY after one reply, B_BAD_VALUE for a null reply.
	status_t _CheckReply(const BMessage* reply) const;
	status_t _DeliverReply(const BMessage& reply,
		std::shared_ptr<BPrivate::ReplyTarget> channel, bigtime_t timeout);

	friend class BLooper;
	friend class BMessenger;
	friend class BPrivate::ReplyTarget;

	std::unique_ptr<BPrivate::MessageData> fData;

	// Set by the delivering side; never copied or flattened.
	std::shared_ptr<BPrivate::ReplyTarget> fReplyTarget;
	int32 fCurrentSpecifier = -1;
	bool fDelivered = false;
	bool fIsReply = false;
	bool fReplied = false;
};

#endif
