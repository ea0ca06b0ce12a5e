// The process-wide registry of handlers and loopers.
//
// Messengers name their target by tokens, never by pointers. Every handler
// gets a token when it is built and gives it back when it is destroyed;
// every looper gets a second token and hands its lock to the registry. One
// mutex guards both tables, and whoever resolves a token keeps that mutex
// until it is done with the pointer, so a target that is being destroyed
// is either found whole or not found at all. Private to the platform.
//
// Lock order: this mutex before a looper's queue mutex and before a
// looper's lock state. Nothing that runs user code is called with it held.
#ifndef _TOKEN_SPACE_H
#define _TOKEN_SPACE_H

#include <OS.h>

#include <memory>
#include <mutex>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {

class LooperLock;

class TokenSpace {
public:
	static std::mutex& Mutex();

	// Every call below expects Mutex() to be held.
	static int32 AddHandlerLocked(BHandler* handler);
	static void RemoveHandlerLocked(int32 token);
	static BHandler* HandlerLocked(int32 token);

	static int32 AddLooperLocked(
	    BLooper* looper, std::shared_ptr<LooperLock> lock);
	static void RemoveLooperLocked(int32 token);
	static BLooper* LooperLocked(int32 token);
	// Null when the looper is not (or no longer) registered.
	static std::shared_ptr<LooperLock> LockLocked(const BLooper* looper);
	static std::shared_ptr<LooperLock> LockLocked(int32 token);
	static bool IsLooperLocked(const BLooper* looper);
	static BLooper* LooperForThreadLocked(thread_id thread);

	// The looper and handler that two tokens name; the handler is null for
	// B_PREFERRED_TOKEN. B_BAD_PORT_ID when either is gone or the handler
	// left that looper.
	static status_t ResolveLocked(int32 looperToken, int32 handlerToken,
	    BLooper** looper, BHandler** handler);

	// Resolves the tokens and queues the message there, taking it over
	// either way. With refuseSelf, a target looper that runs on the calling
	// thread gives B_MESSAGE_TO_SELF: a sender that then waited for the
	// reply would wait for itself.
	static status_t Post(int32 looperToken, int32 handlerToken,
	    std::unique_ptr<BMessage> message, bool refuseSelf = false);

	// Keeps room on the target looper for a message of `bytes` from
	// another program: B_OK; B_BUSY when the looper holds as many such
	// messages as it takes; B_BAD_PORT_ID when either target is gone.
	static status_t ReserveForPeer(
	    int32 looperToken, int32 handlerToken, size_t bytes);
	// Post() of a message whose room was reserved. The room is given back
	// when the message is taken from the queue, or at once when it cannot
	// be queued.
	static status_t PostFromPeer(int32 looperToken, int32 handlerToken,
	    std::unique_ptr<BMessage> message, size_t bytes);
};

} // namespace BPrivate

#endif
