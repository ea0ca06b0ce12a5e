// A looper runs a message loop: a queue of messages and one thread that
// hands them, one at a time and with the looper locked, to their handlers.
//
// Model:
// - A new looper is locked by the thread that built it. Run() spawns the
//   looper's thread, releases that lock (when the caller holds it) and
//   returns the thread's id. Before the first message the thread calls
//   LoopStarted(), with the looper locked, so that a subclass can set
//   itself up on its own thread.
// - Any thread may post. The queue's mutex is taken only to append a
//   message or to take the whole queue at once; the looper then dispatches
//   what it took without that mutex, locking the looper per message so
//   that other threads get their turn in between. A message whose handler
//   is gone by then is dropped.
// - Lock() first finds the looper in the registry and holds a reference to
//   its lock, so locking a looper that is being (or has been) deleted fails
//   cleanly instead of touching freed memory.
// - Quit() from the looper's thread ends the loop after the current
//   message; the looper then deletes itself on its thread, and the thread
//   ends. From another thread holding the lock it asks the looper to quit,
//   releases the lock and waits until the looper's thread has ended. A
//   looper that never ran is deleted at once. Quit() needs the lock: a
//   caller without it takes it if it is free, but when another thread
//   holds it the call is a mistake of the caller and does nothing (waiting
//   could dead-lock). Messages still queued are deleted, which answers
//   their waiting senders with B_NO_REPLY.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <memory>
#include <vector>

class BApplication;
class BMessage;
class BMessenger;

namespace BPrivate {
class LooperLock;
class TokenSpace;
} // namespace BPrivate

// Kept for the platform's signature; the queue itself is unbounded.
#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

class BLooper : public BHandler {
public:
	BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
	    int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	virtual ~BLooper();

	// Posting. The message is copied; a null handler means the preferred
	// handler, and a handler of another looper gives B_MISMATCHED_VALUES.
	// Replies go to replyTo, or to the application when it is null.
	status_t PostMessage(uint32 command);
	status_t PostMessage(
	    uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler = nullptr,
	    BHandler* replyTo = nullptr);

	// Handles B_QUIT_REQUESTED for the looper itself (QuitRequested(), and
	// Quit() when it agrees); passes everything else to the handler.
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched, owned by the looper; after
	// DetachCurrentMessage() the caller owns it.
	BMessage* CurrentMessage() const { return fCurrentMessage; }
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;
	// Whether a message with this code waits behind the one being
	// dispatched; on the looper's own thread. For handlers that can skip
	// work a later message of the same kind will redo anyway.
	bool IsMessageWaiting(uint32 what) const;

	// Handlers; called with the looper locked.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	BHandler* PreferredHandler() const { return fPreferred; }
	void SetPreferredHandler(BHandler* handler);

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	status_t LockWithTimeout(bigtime_t timeout);

	thread_id Thread() const { return fThread.load(); }
	team_id Team() const;
	static BLooper* LooperForThread(thread_id thread);

	thread_id LockingThread() const;
	bool IsLocked() const; // by the calling thread
	int32 CountLocks() const;
	int32 CountLockRequests() const;

protected:
	// Called once on the looper's thread, with the looper locked, before
	// the first message is dispatched.
	virtual void LoopStarted();

private:
	friend class BApplication;
	friend class BMessenger;
	friend class BPrivate::TokenSpace;

	struct Queue;
	struct QueuedMessage;

	static status_t _LoopThread(void* data);
	// Dispatches until the loop is told to end; returns with the looper
	// locked by the calling thread. An exception that a handler lets out
	// ends the program, saying so on standard error: a looper without its
	// thread would leave a window that looks alive and answers nothing.
	void _Loop();
	void _Dispatch();
	void _DispatchOne(QueuedMessage& item);
	BHandler* _ResolveHandler(int32 handlerToken);
	// Messages from other programs take room that the looper keeps for
	// them: at most kMostPeerMessages and kMostPeerBytes of their
	// flattened bytes wait at once, so that peers cannot fill the memory
	// of a looper that is busy. Reserved before the message is accepted,
	// given back when it is taken from the queue.
	static constexpr size_t kMostPeerMessages = 256;
	static constexpr size_t kMostPeerBytes = size_t(128) << 20;
	bool _ReservePeerRoom(size_t bytes);
	void _ReleasePeerRoom(size_t bytes);
	// _Enqueue() of a message whose room was reserved.
	void _EnqueueFromPeer(
	    std::unique_ptr<BMessage> message, int32 handlerToken, size_t bytes);
	// Queues a message; the registry mutex must be held (or the looper be
	// otherwise known to be alive).
	void _Enqueue(std::unique_ptr<BMessage> message, int32 handlerToken,
	    bool atFront = false);
	// Sets the looper up to loop on the calling thread (BApplication).
	void _TakeOverCallingThread();

	int32 fLooperToken;
	std::shared_ptr<BPrivate::LooperLock> fLock;
	std::unique_ptr<Queue> fQueue;
	// The batch being dispatched and the index of its next message; used
	// on the looper's thread only.
	const std::vector<QueuedMessage>* fBatch = nullptr;
	size_t fBatchNext = 0;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	int32 fPriority;
	std::atomic<thread_id> fThread;
	bool fRunCalled;
	// Set with the looper locked: the loop ends after this message.
	bool fTerminating;
};

#endif
