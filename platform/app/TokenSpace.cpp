/*
 * Gives handlers and loopers integer tokens and queues messages by token, so a stale number is
 * caught by a lookup before a pointer is followed. One mutex guards all the tables. Methods whose
 * names end in Locked take no lock and expect the caller to hold Mutex(); Post, ReserveForPeer and
 * PostFromPeer take it themselves, so calling them with it held would deadlock. A message from a
 * peer goes through two steps: ReserveForPeer claims room at the looper, then PostFromPeer queues
 * the message or gives that room back.
 */
#include "TokenSpace.h"

#include "LooperLock.h"

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <map>
#include <unordered_map>

namespace BPrivate {

namespace {

// The looper pointer is not owned. The lock is shared, so a caller that got it from LockLocked can
// still hold it after the entry is removed.
struct LooperEntry {
	BLooper* looper;
	std::shared_ptr<LooperLock> lock;
};

struct Tables {
	// Handlers and loopers draw from this one counter, so a number never names both: after handler
	// 1 and looper 2, the next handler gets 3.
	int32 nextToken = 1;
	std::unordered_map<int32, BHandler*> handlers;
	std::unordered_map<int32, LooperEntry> loopers;
	// The reverse of loopers, for checking a bare pointer without dereferencing it. Both maps must
	// change together.
	std::unordered_map<const BLooper*, int32> looperTokens;
};

// Built on first use, so that handlers made by static constructors of
// other files find it, and never destroyed, so that handlers destroyed at
// exit still can.
Tables& TheTables()
{
	static Tables* tables = new Tables;
	return *tables;
}

int32 NewToken(Tables& tables)
{
	// Tokens are not reused within a run: a stale messenger must never
	// reach a newer handler that happens to get its old number.
	return tables.nextToken++;
}

} // namespace

std::mutex& TokenSpace::Mutex()
{
	static std::mutex* mutex = new std::mutex;
	return *mutex;
}

int32 TokenSpace::AddHandlerLocked(BHandler* handler)
{
	Tables& tables = TheTables();
	int32 token = NewToken(tables);
	tables.handlers[token] = handler;
	return token;
}

void TokenSpace::RemoveHandlerLocked(int32 token)
{
	TheTables().handlers.erase(token);
}

BHandler* TokenSpace::HandlerLocked(int32 token)
{
	Tables& tables = TheTables();
	auto it = tables.handlers.find(token);
	return it == tables.handlers.end() ? nullptr : it->second;
}

int32 TokenSpace::AddLooperLocked(
    BLooper* looper, std::shared_ptr<LooperLock> lock)
{
	Tables& tables = TheTables();
	int32 token = NewToken(tables);
	tables.loopers[token] = LooperEntry{looper, std::move(lock)};
	tables.looperTokens[looper] = token;
	return token;
}

void TokenSpace::RemoveLooperLocked(int32 token)
{
	Tables& tables = TheTables();
	auto it = tables.loopers.find(token);
	if (it == tables.loopers.end())
		return;
	// This goes first because its key is read through the iterator, which the next erase
	// invalidates.
	tables.looperTokens.erase(it->second.looper);
	tables.loopers.erase(it);
}

BLooper* TokenSpace::LooperLocked(int32 token)
{
	Tables& tables = TheTables();
	auto it = tables.loopers.find(token);
	return it == tables.loopers.end() ? nullptr : it->second.looper;
}

std::shared_ptr<LooperLock> TokenSpace::LockLocked(const BLooper* looper)
{
	Tables& tables = TheTables();
	auto it = tables.looperTokens.find(looper);
	if (it == tables.looperTokens.end())
		return nullptr;
	return LockLocked(it->second);
}

std::shared_ptr<LooperLock> TokenSpace::LockLocked(int32 token)
{
	Tables& tables = TheTables();
	auto it = tables.loopers.find(token);
	return it == tables.loopers.end() ? nullptr : it->second.lock;
}

bool TokenSpace::IsLooperLocked(const BLooper* looper)
{
	Tables& tables = TheTables();
	return tables.looperTokens.find(looper) != tables.looperTokens.end();
}

BLooper* TokenSpace::LooperForThreadLocked(thread_id thread)
{
	if (thread < 0)
		return nullptr;
	for (const auto& [token, entry] : TheTables().loopers) {
		if (entry.looper->fThread.load() == thread)
			return entry.looper;
	}
	return nullptr;
}

status_t TokenSpace::ResolveLocked(
    int32 looperToken, int32 handlerToken, BLooper** looper, BHandler** handler)
{
	BLooper* targetLooper = LooperLocked(looperToken);
	if (targetLooper == nullptr)
		return B_BAD_PORT_ID;
	BHandler* targetHandler = nullptr;
	// The preferred token succeeds with a null handler, so null beside B_OK is not an error.
	if (handlerToken != B_PREFERRED_TOKEN) {
		targetHandler = HandlerLocked(handlerToken);
		// A live handler is refused too once it belongs to another looper. If handler 5 moves from
		// looper 2 to looper 7, the pair (2, 5) gives B_BAD_PORT_ID.
		if (targetHandler == nullptr || targetHandler->fLooper != targetLooper)
			return B_BAD_PORT_ID;
	}
	// Outputs are written only on success.
	if (looper != nullptr)
		*looper = targetLooper;
	if (handler != nullptr)
		*handler = targetHandler;
	return B_OK;
}

status_t TokenSpace::Post(int32 looperToken, int32 handlerToken,
    std::unique_ptr<BMessage> message, bool refuseSelf)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	thread_id caller = refuseSelf ? find_thread(nullptr) : -1;
	status_t status;
	{
		std::lock_guard<std::mutex> guard(Mutex());
		BLooper* looper = nullptr;
		status = ResolveLocked(looperToken, handlerToken, &looper, nullptr);
		if (status == B_OK && refuseSelf && looper->fThread.load() == caller)
			status = B_MESSAGE_TO_SELF;
		if (status == B_OK) {
			// Queued with the mutex still held, so the looper cannot be unregistered between the
			// lookup and this call.
			looper->_Enqueue(std::move(message), handlerToken);
			return B_OK;
		}
	}
	// A refused message is destroyed outside the registry mutex: its
	// destructor tells a waiting sender, which may take other locks.
	message.reset();
	return status;
}

status_t TokenSpace::ReserveForPeer(
    int32 looperToken, int32 handlerToken, size_t bytes)
{
	std::lock_guard<std::mutex> guard(Mutex());
	BLooper* looper = nullptr;
	const status_t status = ResolveLocked(looperToken, handlerToken, &looper, nullptr);
	if (status != B_OK)
		return status;
	return looper->_ReservePeerRoom(bytes) ? B_OK : B_BUSY;
}

status_t TokenSpace::PostFromPeer(int32 looperToken, int32 handlerToken,
    std::unique_ptr<BMessage> message, size_t bytes)
{
	status_t status;
	{
		std::lock_guard<std::mutex> guard(Mutex());
		// Looked up on its own because ResolveLocked reports no looper when just the handler is
		// gone, and the reserved room must still be returned.
		BLooper* looper = LooperLocked(looperToken);
		status = ResolveLocked(looperToken, handlerToken, nullptr, nullptr);
		if (status == B_OK) {
			looper->_EnqueueFromPeer(std::move(message), handlerToken, bytes);
			return B_OK;
		}
		// The looper lives on without the handler: its room comes back.
		if (looper != nullptr)
			looper->_ReleasePeerRoom(bytes);
	}
	// Destroyed after the guard is released, as in Post.
	message.reset();
	return status;
}

} // namespace BPrivate
