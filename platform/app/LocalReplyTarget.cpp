#include "LocalReplyTarget.h"

#include "TokenSpace.h"

#include <AppDefs.h>
#include <Looper.h>

#include <chrono>

namespace BPrivate {

namespace {
// Past a century a deadline would overflow the clock: wait for ever.
const bigtime_t kForever = 100LL * 365 * 24 * 3600 * 1000000;
} // namespace

status_t LocalReplyTarget::DeliverReply(const BMessage& reply,
    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t /*timeout*/)
{
	// Copy outside the mutex; the waiter only ever reads under it.
	BMessage copy(reply);
	std::lock_guard<std::mutex> guard(fMutex);
	if (fDone)
		return B_DUPLICATE_REPLY;
	fReply = copy;
	fReplyChannel = std::move(replyChannel);
	fDone = true;
	fAnswered.notify_all();
	return B_OK;
}

void LocalReplyTarget::NoReply()
{
	std::lock_guard<std::mutex> guard(fMutex);
	if (fDone)
		return;
	fReply = BMessage(B_NO_REPLY);
	fReplyChannel = nullptr;
	fDone = true;
	fAnswered.notify_all();
}

status_t LocalReplyTarget::Wait(bigtime_t timeout, BMessage* reply)
{
	if (reply == nullptr)
		return B_BAD_VALUE;
	std::unique_lock<std::mutex> guard(fMutex);
	auto done = [this] { return fDone; };
	if (timeout >= kForever)
		fAnswered.wait(guard, done);
	else if (!fAnswered.wait_for(guard,
	             std::chrono::microseconds(timeout > 0 ? timeout : 0), done))
		return B_TIMED_OUT;
	*reply = fReply;
	MarkAsReply(*reply, fReplyChannel);
	return B_OK;
}

status_t ReplyTarget::DeliverAndWait(ReplyTarget& target, const BMessage& reply,
    BMessage* replyToReply, bigtime_t sendTimeout, bigtime_t replyTimeout)
{
	if (replyToReply == nullptr)
		return B_BAD_VALUE;
	// Answering a looper that runs on this very thread, and waiting for
	// its answer, would wait for ever.
	BMessenger returnAddress = target.ReturnAddress();
	if (returnAddress.IsTargetLocal()) {
		thread_id self = find_thread(nullptr);
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		BLooper* looper = nullptr;
		if (TokenSpace::ResolveLocked(returnAddress.LooperToken(),
		        returnAddress.HandlerToken(), &looper, nullptr)
		        == B_OK
		    && looper->Thread() == self) {
			return B_MESSAGE_TO_SELF;
		}
	}
	auto waiter = std::make_shared<LocalReplyTarget>();
	status_t status = target.DeliverReply(reply, waiter, sendTimeout);
	if (status != B_OK)
		return status;
	return waiter->Wait(replyTimeout, replyToReply);
}

} // namespace BPrivate
