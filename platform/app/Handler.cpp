#include <Handler.h>

#include "TokenSpace.h"

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

using BPrivate::TokenSpace;

namespace {
const char* const kNameField = "_name";
}

BHandler::BHandler(const char* name)
    : fToken(B_NULL_TOKEN), fName(name != nullptr ? name : ""),
      fLooper(nullptr), fNextHandler(nullptr)
{
	Register();
}

BHandler::BHandler(BMessage* archive)
    : BArchivable(archive), fToken(B_NULL_TOKEN), fLooper(nullptr),
      fNextHandler(nullptr)
{
	const char* name = nullptr;
	if (archive != nullptr && archive->FindString(kNameField, &name) == B_OK)
		fName = name;
	Register();
}

BHandler::~BHandler()
{
	// A handler deleted while still in a looper leaves it first, so that
	// the looper never dispatches to freed memory. The caller holds that
	// looper's lock, as for any change of its handlers.
	BLooper* looper = Looper();
	if (looper != nullptr && looper != this)
		looper->RemoveHandler(this);

	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	TokenSpace::RemoveHandlerLocked(fToken);
}

void BHandler::Register()
{
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	fToken = TokenSpace::AddHandlerLocked(this);
}

BArchivable* BHandler::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BHandler"))
		return nullptr;
	return new BHandler(archive);
}

status_t BHandler::Archive(BMessage* into, bool deep) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	if (!fName.empty()) {
		status_t status = into->AddString(kNameField, fName.c_str());
		if (status != B_OK)
			return status;
	}
	return BArchivable::Archive(into, deep);
}

void BHandler::MessageReceived(BMessage* message)
{
	if (message == nullptr)
		return;
	if (fNextHandler != nullptr) {
		fNextHandler->MessageReceived(message);
		return;
	}
	if (message->IsSourceWaiting())
		message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const
{
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	return fLooper;
}

status_t BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT);
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = Looper();
	if (looper == nullptr)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved to another looper while we waited.
	if (Looper() != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	BLooper* looper = Looper();
	if (looper != nullptr)
		looper->Unlock();
}

void BHandler::SetName(const char* name)
{
	fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const
{
	return fName.empty() ? nullptr : fName.c_str();
}

void BHandler::SetNextHandler(BHandler* handler)
{
	// Forwarding to oneself would loop for ever on a message nobody wants.
	if (handler == this)
		return;
	fNextHandler = handler;
}
