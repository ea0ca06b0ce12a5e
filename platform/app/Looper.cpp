#include <Looper.h>

#include "LooperLock.h"
#include "TokenSpace.h"

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>
#include <Messenger.h>
#include <ReplyTarget.h>

#include <algorithm>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cxxabi.h>
#include <exception>
#include <mutex>
#include <string>
#include <unistd.h>

using BPrivate::LooperLock;
using BPrivate::ReplyTarget;
using BPrivate::TokenSpace;

struct BLooper::QueuedMessage {
	std::unique_ptr<BMessage> message;
	int32 handlerToken;
	// The room it takes of what peers may queue, when it came from one.
	bool fromPeer = false;
	size_t peerBytes = 0;
};

struct BLooper::Queue {
	std::mutex mutex;
	std::condition_variable arrived;
	std::vector<QueuedMessage> messages;
	// Messages of the batch the loop took that it has not started yet;
	// they still count as waiting.
	std::atomic<size_t> untaken{0};
	// The room taken by messages from other programs; under the mutex.
	size_t peerMessages = 0;
	size_t peerBytes = 0;
};

BLooper::BLooper(const char* name, int32 priority, int32 /*portCapacity*/)
    : BHandler(name), fLooperToken(B_NULL_TOKEN),
      fLock(std::make_shared<LooperLock>()), fQueue(std::make_unique<Queue>()),
      fPreferred(nullptr), fCurrentMessage(nullptr), fPriority(priority),
      fThread(-1), fRunCalled(false), fTerminating(false)
{
	// The creator holds the lock until Run(), so it can finish setting the
	// looper up before any message is dispatched.
	fLock->Acquire(find_thread(nullptr), B_INFINITE_TIMEOUT);
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		fLooperToken = TokenSpace::AddLooperLocked(this, fLock);
	}
	AddHandler(this);
}

BLooper::~BLooper()
{
	// 1. Leave the registry: from now on nobody can post to, lock or find
	//    this looper or its handlers through it.
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		TokenSpace::RemoveLooperLocked(fLooperToken);
		for (BHandler* handler : fHandlers) {
			handler->fLooper = nullptr;
			if (handler->fNextHandler == this)
				handler->fNextHandler = nullptr;
		}
	}
	fHandlers.clear();
	fPreferred = nullptr;

	// 2. Threads still waiting for the lock give up.
	fLock->MarkDead();

	// 3. What is left unread is deleted; waiting senders get B_NO_REPLY.
	std::vector<QueuedMessage> left;
	{
		std::lock_guard<std::mutex> guard(fQueue->mutex);
		left.swap(fQueue->messages);
	}
	left.clear();
	delete fCurrentMessage;
	fCurrentMessage = nullptr;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message, nullptr, nullptr);
}

status_t BLooper::PostMessage(
    uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(
    BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Replies go to replyTo's looper or, without one, to the application.
	BMessenger returnAddress = replyTo != nullptr
	                               ? BMessenger(replyTo)
	                               : BApplication::_DefaultReplyTo();
	auto copy = std::make_unique<BMessage>(*message);
	if (returnAddress.IsValid())
		copy->fReplyTarget = ReplyTarget::ForMessenger(returnAddress);

	std::unique_lock<std::mutex> guard(TokenSpace::Mutex());
	if (!TokenSpace::IsLooperLocked(this))
		return B_BAD_PORT_ID;
	if (handler != nullptr && handler->fLooper != this)
		return B_MISMATCHED_VALUES;
	int32 token = handler != nullptr ? handler->fToken : B_PREFERRED_TOKEN;
	_Enqueue(std::move(copy), token);
	return B_OK;
}

void BLooper::_Enqueue(
    std::unique_ptr<BMessage> message, int32 handlerToken, bool atFront)
{
	message->fDelivered = true;
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	QueuedMessage item{std::move(message), handlerToken};
	if (atFront)
		fQueue->messages.insert(fQueue->messages.begin(), std::move(item));
	else
		fQueue->messages.push_back(std::move(item));
	fQueue->arrived.notify_one();
}

bool BLooper::_ReservePeerRoom(size_t bytes)
{
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	if (fQueue->peerMessages >= kMostPeerMessages
	    || bytes > kMostPeerBytes - fQueue->peerBytes)
		return false;
	fQueue->peerMessages++;
	fQueue->peerBytes += bytes;
	return true;
}

void BLooper::_ReleasePeerRoom(size_t bytes)
{
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	fQueue->peerMessages--;
	fQueue->peerBytes -= bytes;
}

void BLooper::_EnqueueFromPeer(
    std::unique_ptr<BMessage> message, int32 handlerToken, size_t bytes)
{
	message->fDelivered = true;
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	fQueue->messages.push_back(
	    QueuedMessage{std::move(message), handlerToken, true, bytes});
	fQueue->arrived.notify_one();
}

bool BLooper::IsMessageWaiting() const
{
	if (fQueue->untaken.load() > 0)
		return true;
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	return !fQueue->messages.empty();
}

bool BLooper::IsMessageWaiting(uint32 what) const
{
	if (fBatch != nullptr && find_thread(nullptr) == fThread.load()) {
		for (size_t i = fBatchNext; i < fBatch->size(); i++) {
			if ((*fBatch)[i].message->what == what)
				return true;
		}
	}
	std::lock_guard<std::mutex> guard(fQueue->mutex);
	for (const QueuedMessage& item : fQueue->messages) {
		if (item.message->what == what)
			return true;
	}
	return false;
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr || handler == nullptr)
		return;
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		bool quit = QuitRequested();
		if (message->IsSourceWaiting()) {
			BMessage reply(B_REPLY);
			reply.AddBool("result", quit);
			message->SendReply(&reply);
		}
		if (quit)
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = nullptr;
	return message;
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr)
		return;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		// A handler belongs to one looper at a time.
		if (handler->fLooper != nullptr)
			return;
		handler->fLooper = this;
	}
	fHandlers.push_back(handler);
	if (handler != this)
		handler->SetNextHandler(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this)
		return false;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		if (handler->fLooper != this)
			return false;
		handler->fLooper = nullptr;
	}
	fHandlers.erase(std::find(fHandlers.begin(), fHandlers.end(), handler));
	if (fPreferred == handler)
		fPreferred = nullptr;
	if (handler->fNextHandler == this)
		handler->fNextHandler = nullptr;
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return fHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return it == fHandlers.end() ? -1
	                             : static_cast<int32>(it - fHandlers.begin());
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	// Only a handler of this looper can receive its messages.
	if (handler != nullptr && IndexOf(handler) < 0)
		return;
	fPreferred = handler;
}

thread_id BLooper::Run()
{
	if (fRunCalled)
		return B_ALREADY_RUNNING;
	const char* name = Name();
	thread_id thread = spawn_thread(
	    _LoopThread, name != nullptr ? name : "looper", fPriority, this);
	if (thread < B_OK)
		return thread;
	fThread.store(thread);
	fRunCalled = true;
	status_t status = resume_thread(thread);
	if (status != B_OK) {
		fThread.store(-1);
		fRunCalled = false;
		return status;
	}
	// From here on the looper may quit and delete itself at any moment
	// after the unlock: only locals are used.
	fLock->Release(find_thread(nullptr));
	return thread;
}

status_t BLooper::_LoopThread(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	looper->_Loop();
	// _Loop() returned with the lock held, as the destructor wants it.
	delete looper;
	return B_OK;
}

namespace {

[[noreturn]] void EndOnException(const std::string& thread, const char* what)
{
	std::fprintf(stderr, "%s: an exception ended the thread \"%s\": %s\n",
	    program_invocation_short_name, thread.c_str(), what);
	std::fflush(stderr);
	_exit(1);
}

} // namespace

void BLooper::_Loop()
{
	// Taken now: the looper is in no state to be asked once a handler threw.
	const std::string name = Name() != nullptr ? Name() : "looper";
	try {
		_Dispatch();
	} catch (abi::__forced_unwind&) {
		// exit_thread() unwinds the stack this way; it must go on.
		throw;
	} catch (const std::exception& exception) {
		EndOnException(name, exception.what());
	} catch (...) {
		EndOnException(name, "an exception of no known type");
	}
}

void BLooper::_Dispatch()
{
	thread_id self = find_thread(nullptr);
	// Only this thread deletes the looper while it runs, so the lock is
	// never dead here.
	fLock->Acquire(self, B_INFINITE_TIMEOUT);
	LoopStarted();
	if (fTerminating)
		return;
	fLock->Release(self);

	std::vector<QueuedMessage> batch;
	while (true) {
		{
			std::unique_lock<std::mutex> guard(fQueue->mutex);
			fQueue->arrived.wait(
			    guard, [this] { return !fQueue->messages.empty(); });
			batch.swap(fQueue->messages);
			fQueue->untaken.store(batch.size());
		}
		fBatch = &batch;
		for (size_t i = 0; i < batch.size(); i++) {
			QueuedMessage& item = batch[i];
			fBatchNext = i + 1;
			fLock->Acquire(self, B_INFINITE_TIMEOUT);
			fQueue->untaken--;
			if (item.fromPeer)
				_ReleasePeerRoom(item.peerBytes);
			_DispatchOne(item);
			if (fTerminating) {
				// The rest of the batch goes with the looper.
				fQueue->untaken.store(0);
				fBatch = nullptr;
				batch.clear();
				return;
			}
			fLock->Release(self);
		}
		fBatch = nullptr;
		batch.clear();
	}
}

void BLooper::_DispatchOne(QueuedMessage& item)
{
	if (item.message->what == _QUIT_) {
		fTerminating = true;
		return;
	}
	BHandler* handler = _ResolveHandler(item.handlerToken);
	if (handler == nullptr)
		return; // dropped; deleting it answers a waiting sender

	fCurrentMessage = item.message.release();
	DispatchMessage(fCurrentMessage, handler);
	delete fCurrentMessage;
	fCurrentMessage = nullptr;
}

BHandler* BLooper::_ResolveHandler(int32 handlerToken)
{
	if (handlerToken == B_PREFERRED_TOKEN)
		return fPreferred != nullptr ? fPreferred : this;
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	BHandler* handler = TokenSpace::HandlerLocked(handlerToken);
	if (handler == nullptr || handler->fLooper != this)
		return nullptr;
	return handler;
}

void BLooper::LoopStarted() {}

void BLooper::_TakeOverCallingThread()
{
	thread_id self = find_thread(nullptr);
	fThread.store(self);
	fRunCalled = true;
	fLock->Release(self);
}

void BLooper::Quit()
{
	thread_id self = find_thread(nullptr);
	if (fLock->Owner() != self) {
		// Quitting needs the lock. A looper that another thread holds is
		// left alone: quitting it under that thread's feet is a mistake of
		// the caller, and waiting here could dead-lock.
		if (fLock->Acquire(self, 0) != B_OK)
			return;
	}
	if (!fRunCalled) {
		delete this;
		return;
	}
	if (fThread.load() == self) {
		fTerminating = true;
		return;
	}

	// From another thread: the looper deletes itself on its own thread,
	// once it reaches the request; wait for that thread to end.
	thread_id thread = fThread.load();
	_Enqueue(std::make_unique<BMessage>(_QUIT_), B_PREFERRED_TOKEN);
	fLock->ReleaseAll(self);
	wait_for_thread(thread, nullptr);
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	std::shared_ptr<LooperLock> lock;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		lock = TokenSpace::LockLocked(this);
	}
	if (lock == nullptr)
		return B_BAD_VALUE;
	return lock->Acquire(find_thread(nullptr), timeout);
}

void BLooper::Unlock()
{
	fLock->Release(find_thread(nullptr));
}

team_id BLooper::Team() const
{
	return current_team();
}

BLooper* BLooper::LooperForThread(thread_id thread)
{
	std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
	return TokenSpace::LooperForThreadLocked(thread);
}

thread_id BLooper::LockingThread() const
{
	return fLock->Owner();
}

bool BLooper::IsLocked() const
{
	std::shared_ptr<LooperLock> lock;
	{
		std::lock_guard<std::mutex> guard(TokenSpace::Mutex());
		lock = TokenSpace::LockLocked(this);
	}
	return lock != nullptr && lock->Owner() == find_thread(nullptr);
}

int32 BLooper::CountLocks() const
{
	return fLock->Count();
}

int32 BLooper::CountLockRequests() const
{
	return fLock->Waiters() + (fLock->Owner() >= 0 ? 1 : 0);
}
