/*
 * Pairs an owned message with a messenger and sends through it on Invoke(), passing along the
 * stored reply handler and timeout. The setters only replace this state. SetMessage() and the
 * destructor free the kept message, while the reply handler is never deleted here.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker()
    : fMessage(nullptr), fReplyTo(nullptr), fTimeout(B_INFINITE_TIMEOUT)
{
}

BInvoker::BInvoker(
    BMessage* message, const BHandler* handler, const BLooper* looper)
    : BInvoker()
{
	SetMessage(message);
	// A refused handler or looper leaves the default-constructed messenger in place.
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : BInvoker()
{
	SetMessage(message);
	SetTarget(target);
}

BInvoker::~BInvoker()
{
	delete fMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the kept message again must skip the delete, or fMessage would point to freed
	// memory.
	if (message == fMessage)
		return B_OK;
	delete fMessage;
	fMessage = message;
	return B_OK;
}

uint32 BInvoker::Command() const
{
	return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	if (handler == nullptr && looper == nullptr) {
		fMessenger = BMessenger();
		return B_OK;
	}
	status_t status;
	BMessenger messenger(handler, looper, &status);
	// Checked before fMessenger is assigned, so a failed call keeps the previous target.
	if (status != B_OK)
		return status == B_BAD_HANDLER ? B_BAD_VALUE : status;
	fMessenger = messenger;
	return B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	fMessenger = messenger;
	return B_OK;
}

bool BInvoker::IsTargetLocal() const
{
	return fMessenger.IsTargetLocal();
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return fMessenger.Target(looper);
}

status_t BInvoker::SetHandlerForReply(BHandler* handler)
{
	fReplyTo = handler;
	return B_OK;
}

status_t BInvoker::Invoke(BMessage* message)
{
	// An argument takes precedence for this call only; fMessage is not replaced.
	BMessage* toSend = message != nullptr ? message : fMessage;
	if (toSend == nullptr)
		return B_BAD_VALUE;
	// A messenger without a target, or whose target is gone, reports
	// B_BAD_PORT_ID itself.
	return fMessenger.SendMessage(toSend, fReplyTo, fTimeout);
}

status_t BInvoker::SetTimeout(bigtime_t timeout)
{
	fTimeout = timeout;
	return B_OK;
}
