/*
 * Stores a target as three numbers and resolves them again when the target is used, so no pointer
 * is kept between calls. A target in this process is looked up through TokenSpace under its mutex
 * and is posted a copy of the message; one in another process is reached through RemotePort. Both
 * SetTo() lookups clear the numbers first, so a failed lookup leaves a messenger without a target.
 * Sends either return after delivery, with a return address for later replies, or block until the
 * reply arrives.
 */
#include <Messenger.h>

#include "AppRegistry.h"
#include "LocalReplyTarget.h"
#include "LooperLock.h"
#include "RemotePort.h"
#include "TokenSpace.h"

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <ReplyTarget.h>

#include <cerrno>
#include <csignal>
#include <strings.h>
#include <tuple>
#include <unistd.h>

using BPrivate::LocalReplyTarget;
using BPrivate::LooperLock;
using BPrivate::RemotePort;
using BPrivate::ReplyTarget;
using BPrivate::TokenSpace;

// Team -1 matches no process: IsValid() is false, and sends fail with B_BAD_PORT_ID before the
// tokens are looked at.
BMessenger::BMessenger()
    : fTeam(-1), fLooperToken(B_NULL_TOKEN), fHandlerToken(B_NULL_TOKEN)
{
}

BMessenger::BMessenger(const char* signature, team_id team, status_t* result)
    : BMessenger()
{
	status_t status = SetTo(signature, team);
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(
    const BHandler* handler, const BLooper* looper, status_t* result)
    : BMessenger()
{
	status_t status = SetTo(handler, looper);
	if (result != nullptr)
		*result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;

BMessenger::~BMessenger() = default;

BMessenger& BMessenger::operator=(const BMessenger& other) = default;

bool BMessenger::operator==(const BMessenger& other) const
{
	return fTeam == other.fTeam && fLooperToken == other.fLooperToken
	       && fHandlerToken == other.fHandlerToken;
}

// Compares the team first, then the looper token, then the handler token: (5, 9, 1) sorts before
// (5, 10, 0). It uses the same fields as operator==, so equal messengers are one key in an ordered
// container.
bool BMessenger::operator<(const BMessenger& other) const
{
	return std::tie(fTeam, fLooperToken, fHandlerToken)
	       < std::tie(other.fTeam, other.fLooperToken, other.fHandlerToken);
}

status_t BMessenger::SetTo(const char* signature, team_id team)
{
	SetTo(-1, B_NULL_TOKEN, B_NULL_TOKEN);
	if (signature == nullptr)
		return B_BAD_VALUE;
	// This program's own application is found without the registry.
	status_t own = BApplication::_FindBySignature(signature, this);
	// Statuses other than this one and B_OK fall through to the registry search.
	if (own == B_BAD_VALUE)
		return own;
	if (own == B_OK) {
		// A negative team accepts any instance, so this program wins over others running with the
		// same signature.
		if (team < 0 || team == current_team())
			return B_OK;
		// This program matched but another team was asked for, so whatever the lookup stored is
		// cleared before the registry is searched.
		SetTo(-1, B_NULL_TOKEN, B_NULL_TOKEN);
	}
	if (team == current_team())
		return B_BAD_TEAM_ID;
	BPrivate::AppRegistry::Running running;
	status_t status = team < 0
	                      ? BPrivate::AppRegistry::FindRunning(
	                          signature, &running, current_team())
	                      : BPrivate::AppRegistry::FindRunning(team, &running);
	// The lookup by team does not take the signature, so it is compared here, ignoring case.
	if (status != B_OK
	    || strcasecmp(running.signature.c_str(), signature) != 0)
		return B_BAD_TEAM_ID;
	SetTo(running.team, running.looperToken, running.handlerToken);
	return B_OK;
}

status_t BMessenger::SetTo(const BHandler* handler, const BLooper* looper)
{
	SetTo(-1, B_NULL_TOKEN, B_NULL_TOKEN);
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	if (handler != nullptr) {
		BLooper* owner = handler->fLooper;
		if (owner == nullptr)
			return B_BAD_HANDLER;
		if (looper != nullptr && looper != owner)
			return B_MISMATCHED_VALUES;
		SetTo(current_team(), owner->fLooperToken, handler->fToken);
		return B_OK;
	}
	if (looper == nullptr || !TokenSpace::IsLooperLocked(looper))
		return B_BAD_VALUE;
	// The marker is stored instead of a handler's token, so the messenger is not tied to the
	// handler that is preferred now.
	SetTo(current_team(), looper->fLooperToken, B_PREFERRED_TOKEN);
	return B_OK;
}

void BMessenger::SetTo(team_id team, int32 looperToken, int32 handlerToken)
{
	fTeam = team;
	fLooperToken = looperToken;
	fHandlerToken = handlerToken;
}

bool BMessenger::IsTargetLocal() const
{
	return fTeam == current_team();
}

bool BMessenger::IsValid() const
{
	// Zero and negative teams are ruled out before kill(), which would read them as process
	// groups.
	if (!IsTargetLocal()) {
		// A cheap check for another program: its process lives and its
		// socket takes a connection (or is too busy to, which also means
		// it lives). The tokens are not asked about; a target looper that
		// is gone shows when a message is sent.
		if (fTeam <= 0 || (kill(fTeam, 0) != 0 && errno == ESRCH))
			return false;
		int fd = -1;
		status_t status = RemotePort::Connect(fTeam, &fd, 0);
		if (status == B_OK)
			close(fd);
		return status == B_OK || status == B_TIMED_OUT;
	}
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	return TokenSpace::ResolveLocked(
	           fLooperToken, fHandlerToken, nullptr, nullptr)
	       == B_OK;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	// Both stay null for a remote or vanished target, and the caller's looper is then set to null
	// too. The mutex is released before returning, so the pointers do not keep the objects alive.
	BLooper* targetLooper = nullptr;
	BHandler* targetHandler = nullptr;
	if (IsTargetLocal()) {
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		TokenSpace::ResolveLocked(
		    fLooperToken, fHandlerToken, &targetLooper, &targetHandler);
	}
	if (looper != nullptr)
		*looper = targetLooper;
	return targetHandler;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (!IsTargetLocal())
		return B_BAD_PORT_ID;
	// The shared pointer keeps the lock object alive once the token mutex is released. The wait
	// below must happen outside that mutex, or it would hold up other token lookups for as long as
	// the timeout.
	std::shared_ptr<LooperLock> lock;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		if (TokenSpace::ResolveLocked(
		        fLooperToken, fHandlerToken, nullptr, nullptr)
		    != B_OK)
			return B_BAD_PORT_ID;
		// Fetched under the same hold as the check above, so the looper cannot go away in between.
		lock = TokenSpace::LockLocked(fLooperToken);
	}
	// A looper deleted meanwhile marks its lock dead, which fails here.
	status_t status = lock->Acquire(find_thread(nullptr), timeout);
	// A looper that died during the wait reports the same error as one already gone; other results
	// pass through.
	return status == B_BAD_VALUE ? B_BAD_PORT_ID : status;
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}

status_t BMessenger::SendMessage(
    BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	// Replies go to replyTo or, without one, to the application.
	BMessenger returnAddress = replyTo != nullptr
	                               ? BMessenger(replyTo)
	                               : BApplication::_DefaultReplyTo();
	return SendMessage(message, returnAddress, timeout);
}

status_t BMessenger::SendMessage(
    BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Other programs are reached over their socket; the delivery time-out
	// bounds the write there.
	if (!IsTargetLocal()) {
		if (fTeam <= 0)
			return B_BAD_PORT_ID;
		return RemotePort::Send(*this, *message, replyTo, 0, timeout);
	}
	// The target gets its own copy, so the caller keeps its message and may reuse it at once.
	auto copy = std::make_unique<BMessage>(*message);
	if (replyTo.IsValid())
		copy->fReplyTarget = ReplyTarget::ForMessenger(replyTo);
	// Local queues never fill up, so there is no delivery to time out.
	return TokenSpace::Post(fLooperToken, fHandlerToken, std::move(copy));
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply,
    bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
	if (message == nullptr || reply == nullptr)
		return B_BAD_VALUE;
	if (!IsTargetLocal()) {
		if (fTeam <= 0)
			return B_BAD_PORT_ID;
		return RemotePort::SendAndWait(
		    *this, *message, reply, deliveryTimeout, replyTimeout);
	}
	// The waiter is shared by this call and the queued copy. If Wait() times out first, the copy
	// still holds it, and a late reply does not reach freed memory.
	auto waiter = std::make_shared<LocalReplyTarget>();
	auto copy = std::make_unique<BMessage>(*message);
	copy->fReplyTarget = waiter;
	status_t status
	    = TokenSpace::Post(fLooperToken, fHandlerToken, std::move(copy), true);
	// Nothing was queued, so no reply could come and waiting would be pointless.
	if (status != B_OK)
		return status;
	// For a local target only the reply time-out counts; the delivery time-out is used on the
	// remote path alone.
	return waiter->Wait(replyTimeout, reply);
}
