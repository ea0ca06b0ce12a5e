// The reply target that posts replies to a messenger: a handler named as
// replyTo, or the application. Nobody waits on it. Private to the platform.
#ifndef _MESSENGER_REPLY_TARGET_H
#define _MESSENGER_REPLY_TARGET_H

#include <Messenger.h>
#include <ReplyTarget.h>

namespace BPrivate {

class MessengerReplyTarget : public ReplyTarget {
public:
	explicit MessengerReplyTarget(const BMessenger& target);

	bool IsSourceWaiting() const override { return false; }
	BMessenger ReturnAddress() const override { return fTarget; }
	status_t DeliverReply(const BMessage& reply,
	    std::shared_ptr<ReplyTarget> replyChannel, bigtime_t timeout) override;
	void NoReply() override;

private:
	BMessenger fTarget;
};

} // namespace BPrivate

#endif
