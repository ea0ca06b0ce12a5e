#include "MessengerReplyTarget.h"

#include "RemotePort.h"
#include "TokenSpace.h"

#include <Message.h>

namespace BPrivate {

MessengerReplyTarget::MessengerReplyTarget(const BMessenger& target)
    : fTarget(target)
{
}

status_t MessengerReplyTarget::DeliverReply(const BMessage& reply,
    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t timeout)
{
	// A handler in another program gets the reply over its socket; it
	// cannot answer in turn there, so the channel is not passed on.
	if (!fTarget.IsTargetLocal()) {
		return RemotePort::Send(fTarget, reply, BMessenger(),
		    RemotePort::kIsReply, timeout);
	}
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
