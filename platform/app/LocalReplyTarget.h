// The reply target of a sender in this process that waits for the reply.
//
// The sender attaches it to the message it posts and blocks in Wait().
// The receiver's reply, or the message's destruction without one, ends the
// wait. A sender that gave up (B_TIMED_OUT) is not told about a reply that
// comes later; the target simply keeps it until the last reference goes.
// Private to the platform.
#ifndef _LOCAL_REPLY_TARGET_H
#define _LOCAL_REPLY_TARGET_H

#include <Message.h>
#include <ReplyTarget.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

class LocalReplyTarget : public ReplyTarget {
public:
	LocalReplyTarget() = default;

	bool IsSourceWaiting() const override { return true; }
	status_t DeliverReply(const BMessage& reply,
	    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t timeout) override;
	void NoReply() override;

	// Waits up to `timeout` microseconds. On B_OK `reply` holds the reply,
	// or a B_NO_REPLY message; on B_TIMED_OUT it is left untouched.
	status_t Wait(bigtime_t timeout, BMessage* reply);

private:
	std::mutex fMutex;
	std::condition_variable fAnswered;
	bool fDone = false;
	BMessage fReply;
	std::shared_ptr<ReplyTarget> fReplyChannel;
};

} // namespace BPrivate

#endif
