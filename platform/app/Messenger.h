// A messenger addresses one handler: a looper's preferred handler, a given
// handler of a looper, or (by signature) another program's application.
//
// It names its target by numbers, not pointers: the team (process id), the
// looper's token and the handler's token. A messenger whose target has gone
// away stays safe to use: IsValid() turns false and sending fails with
// B_BAD_PORT_ID, it never touches freed memory. That also lets a messenger
// travel inside a message (B_MESSENGER_TYPE) as those three numbers.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <OS.h>

class BHandler;
class BLooper;
class BMessage;

// Handler token meaning "the looper's preferred handler".
#define B_PREFERRED_TOKEN (-2)
#define B_NULL_TOKEN (-1)

class BMessenger {
public:
	BMessenger();
	BMessenger(const char* signature, team_id team = -1,
		status_t* result = nullptr);
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
		status_t* result = nullptr);
	BMessenger(const BMessenger& other);
	~BMessenger();

	BMessenger& operator=(const BMessenger& other);
	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }
	bool operator<(const BMessenger& other) const;

	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper) const;  // local targets only
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Without a reply wanted: replies, if any, go to replyTo.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(BMessage* message, BMessenger replyTo,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	// Waiting for the reply. A target that drops the message without
	// replying gives a reply whose what is B_NO_REPLY.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	status_t SetTo(const char* signature, team_id team = -1);
	status_t SetTo(const BHandler* handler, const BLooper* looper = nullptr);

	bool IsValid() const;
	team_id Team() const { return fTeam; }

	// The three numbers that name the target; used to flatten a messenger.
	int32 LooperToken() const { return fLooperToken; }
	int32 HandlerToken() const { return fHandlerToken; }
	void SetTo(team_id team, int32 looperToken, int32 handlerToken);

private:
	team_id fTeam;
	int32 fLooperToken;
	int32 fHandlerToken;
};

#endif
