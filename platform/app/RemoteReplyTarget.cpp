#include "RemoteReplyTarget.h"

#include "RemoteConnection.h"
#include "RemotePort.h"

#include <AppDefs.h>
#include <Message.h>

#include <vector>

namespace BPrivate {

namespace {
// A looper never waits longer than this for a sender to take its reply.
const bigtime_t kReplyWriteTimeout = RemotePort::kFrameTimeout;
} // namespace

RemoteReplyTarget::RemoteReplyTarget(
    std::shared_ptr<RemoteConnection> connection, uint32 channel)
    : fConnection(std::move(connection)), fChannel(channel)
{
}

RemoteReplyTarget::RemoteReplyTarget(const BMessenger& returnAddress)
    : fReturnAddress(returnAddress)
{
}

status_t RemoteReplyTarget::DeliverReply(const BMessage& reply,
    std::shared_ptr<ReplyTarget> /*replyChannel*/, bigtime_t timeout)
{
	if (fConnection == nullptr) {
		// Nobody waits: the reply is an ordinary message to the handler
		// the sender named, marked as a reply on arrival.
		return ReplyTarget::ForMessenger(fReturnAddress)
		    ->DeliverReply(reply, nullptr, timeout);
	}
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fAnswered)
			return B_DUPLICATE_REPLY;
		fAnswered = true;
	}
	return _SendFrame(reply, timeout);
}

void RemoteReplyTarget::NoReply()
{
	if (fConnection == nullptr)
		return;
	{
		std::lock_guard<std::mutex> guard(fLock);
		if (fAnswered)
			return;
		fAnswered = true;
	}
	_SendFrame(BMessage(B_NO_REPLY), kReplyWriteTimeout);
}

status_t RemoteReplyTarget::_SendFrame(const BMessage& reply, bigtime_t timeout)
{
	RemotePort::Header header;
	header.kind = RemotePort::kReply;
	header.replyChannel = fChannel;
	std::vector<char> frame;
	status_t status = RemotePort::BuildFrame(header, &reply, &frame);
	if (status != B_OK)
		return status;
	if (timeout > kReplyWriteTimeout)
		timeout = kReplyWriteTimeout;
	return fConnection->Write(
	    frame.data(), frame.size(), RemotePort::Deadline(timeout));
}

void RemoteReplyTarget::Attach(
    BMessage& message, std::shared_ptr<ReplyTarget> target)
{
	AttachTarget(message, std::move(target));
}

void RemoteReplyTarget::MarkAsReceivedReply(BMessage& message)
{
	MarkAsReply(message, nullptr);
}

} // namespace BPrivate
