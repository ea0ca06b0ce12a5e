#include "MessengerReplyTarget.h"

#include "TokenSpace.h"

#include <Message.h>

namespace BPrivate {

MessengerReplyTarget::MessengerReplyTarget(const BMessenger& target)
    : fTarget(target)
{
}

status_t MessengerReplyTarget::DeliverReply(const BMessage& reply,
    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t /*timeout*/)
{
	// Other programs are reached in a later step of the platform.
	if (!fTarget.IsTargetLocal())
		return B_BAD_PORT_ID;
	auto copy = std::make_unique<BMessage>(reply);
	MarkAsReply(*copy, std::move(replyChannel));
	return TokenSpace::Post(
	    fTarget.LooperToken(), fTarget.HandlerToken(), std::move(copy));
}

void MessengerReplyTarget::NoReply()
{
	// Nobody waits for an answer that goes to a handler.
}

std::shared_ptr<ReplyTarget> ReplyTarget::ForMessenger(
    const BMessenger& messenger)
{
	return std::make_shared<MessengerReplyTarget>(messenger);
}

} // namespace BPrivate
