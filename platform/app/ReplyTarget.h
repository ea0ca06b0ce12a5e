// Where the replies to a delivered message go. Private to the platform.
//
// The sending side attaches a ReplyTarget to the copy it delivers. The
// receiver's BMessage::SendReply() hands its reply to it, and a message
// that is destroyed without a reply tells it NoReply(), so a sender that
// waits is always woken. Subclasses: a waiting sender in this process, a
// handler or messenger to post replies to, and a peer in another process.
#ifndef _REPLY_TARGET_H
#define _REPLY_TARGET_H

#include <Messenger.h>

#include <memory>

class BMessage;

namespace BPrivate {

class ReplyTarget {
public:
	virtual ~ReplyTarget() = default;

	// True when the sender blocks until the reply arrives.
	virtual bool IsSourceWaiting() const = 0;
	virtual bool IsRemote() const { return false; }
	// The messenger replies go to, when there is one.
	virtual BMessenger ReturnAddress() const { return BMessenger(); }

	// Delivers a copy of `reply`. `replyChannel` is attached to that copy
	// so that its receiver can answer in turn (null when no answer is
	// wanted). Called at most once per delivered message.
	virtual status_t DeliverReply(const BMessage& reply,
		std::shared_ptr<ReplyTarget> replyChannel, bigtime_t timeout) = 0;
	// The message was destroyed unanswered. It may also follow a reply
	// that was delivered but whose own answer never came in time (see
	// DeliverAndWait); a target that has had its reply ignores it then.
	virtual void NoReply() = 0;

	// A channel that posts replies to `messenger`, for replies whose
	// answers go to a handler. Defined with the messengers.
	static std::shared_ptr<ReplyTarget> ForMessenger(
		const BMessenger& messenger);
	// Delivers `reply` to `target` with a channel of its own, then waits up
	// to replyTimeout for the answer to it in *replyToReply. Returns B_OK
	// with the answer, B_TIMED_OUT when none came in time, or the error
	// that kept the reply from being delivered. Defined with the
	// messengers.
	static status_t DeliverAndWait(ReplyTarget& target, const BMessage& reply,
		BMessage* replyToReply, bigtime_t sendTimeout,
		bigtime_t replyTimeout);

protected:
	// Lets subclasses mark a reply as such and attach a channel to it.
	static void MarkAsReply(BMessage& reply,
		std::shared_ptr<ReplyTarget> channel);
	static void AttachTarget(BMessage& message,
		std::shared_ptr<ReplyTarget> target);
};

}  // namespace BPrivate

#endif
