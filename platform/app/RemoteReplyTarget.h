// The reply target of a message that came from another program. Private
// to the platform.
//
// When the sender waits, the reply goes back as a frame on the connection
// the message came in on, and a message dropped unanswered sends a
// B_NO_REPLY reply there, so the sender is always answered while it still
// listens. When the sender named a handler for replies instead, the reply
// is sent to that messenger like any other message. Replies to a reply
// are not carried back over a connection: the remote sender cannot answer
// in turn, so a receiver that waits for such an answer times out.
#ifndef _REMOTE_REPLY_TARGET_H
#define _REMOTE_REPLY_TARGET_H

#include <Messenger.h>
#include <ReplyTarget.h>

#include <memory>
#include <mutex>

class BMessage;

namespace BPrivate {

class RemoteConnection;

class RemoteReplyTarget : public ReplyTarget {
public:
	// A sender that waits on `connection` for the answer to `channel`.
	RemoteReplyTarget(
	    std::shared_ptr<RemoteConnection> connection, uint32 channel);
	// A sender that wants replies posted to `returnAddress`.
	explicit RemoteReplyTarget(const BMessenger& returnAddress);

	bool IsSourceWaiting() const override { return fConnection != nullptr; }
	bool IsRemote() const override { return true; }
	BMessenger ReturnAddress() const override { return fReturnAddress; }
	status_t DeliverReply(const BMessage& reply,
	    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t timeout) override;
	void NoReply() override;

	// Attaches `target` to a message received from another program.
	static void Attach(BMessage& message, std::shared_ptr<ReplyTarget> target);
	// Marks a message received from another program as a reply.
	static void MarkAsReceivedReply(BMessage& message);

private:
	status_t _SendFrame(const BMessage& reply, bigtime_t timeout);

	std::shared_ptr<RemoteConnection> fConnection;
	uint32 fChannel = 0;
	BMessenger fReturnAddress;
	std::mutex fLock;
	bool fAnswered = false;
};

} // namespace BPrivate

#endif
