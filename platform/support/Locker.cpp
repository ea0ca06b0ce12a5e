// Every first Lock() of a thread goes through the kernel semaphore instead
// of a benaphore's atomic fast path. A benaphore cannot take back a request
// that timed out: the holder may already have released the semaphore for
// that waiter, and the stray unit would later let two threads in at once.
// An uncontended semaphore costs one mutex round trip, which is cheap next
// to what the callers do under the lock, and because the semaphores are
// built on std::mutex, thread sanitizers see every hand-over.

#include <Locker.h>

namespace {

constexpr thread_id kNoOwner = -1;

}  // namespace

BLocker::BLocker()
{
	Init(nullptr);
}

BLocker::BLocker(const char* name)
{
	Init(name);
}

BLocker::BLocker(bool /*benaphoreStyle*/)
{
	Init(nullptr);
}

BLocker::BLocker(const char* name, bool /*benaphoreStyle*/)
{
	Init(name);
}

BLocker::~BLocker()
{
	// Deleting the semaphore wakes any waiter with a failure; it never
	// touches this object again (see Acquire).
	if (fSemaphore >= B_OK)
		delete_sem(fSemaphore);
}

void BLocker::Init(const char* name)
{
	fOwner.store(kNoOwner, std::memory_order_relaxed);
	fRecursion.store(0, std::memory_order_relaxed);
	fRequests.store(0);
	fSemaphore = create_sem(1, name != nullptr ? name : "some BLocker");
}

status_t BLocker::InitCheck() const
{
	return fSemaphore >= B_OK ? B_OK : fSemaphore;
}

bool BLocker::Lock()
{
	return Acquire(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout)
{
	return Acquire(timeout < 0 ? 0 : timeout);
}

status_t BLocker::Acquire(bigtime_t timeout)
{
	thread_id self = find_thread(nullptr);
	if (fOwner.load(std::memory_order_relaxed) == self) {
		fRecursion.fetch_add(1, std::memory_order_relaxed);
		return B_OK;
	}

	// Read the semaphore before announcing the request: once a waiter is
	// counted, the owner may delete this locker, and the waiter must then
	// not read it any more.
	sem_id semaphore = fSemaphore;
	if (semaphore < B_OK)
		return semaphore;
	fRequests.fetch_add(1);

	status_t status = timeout == B_INFINITE_TIMEOUT
		? acquire_sem(semaphore)
		: acquire_sem_etc(semaphore, 1, B_RELATIVE_TIMEOUT, timeout);
	if (status == B_BAD_SEM_ID)
		return status;  // The locker is gone.
	if (status != B_OK) {
		fRequests.fetch_sub(1);
		// A zero timeout is a single attempt; it fails like a timeout.
		return status == B_WOULD_BLOCK ? B_TIMED_OUT : status;
	}
	fOwner.store(self, std::memory_order_relaxed);
	fRecursion.store(1, std::memory_order_relaxed);
	return B_OK;
}

void BLocker::Unlock()
{
	if (fOwner.load(std::memory_order_relaxed) != find_thread(nullptr))
		return;
	if (fRecursion.fetch_sub(1, std::memory_order_relaxed) > 1)
		return;
	fOwner.store(kNoOwner, std::memory_order_relaxed);
	fRequests.fetch_sub(1);
	// The next holder may destroy the locker as soon as it has it, so the
	// semaphore is the last thing read.
	release_sem(fSemaphore);
}

thread_id BLocker::LockingThread() const
{
	return fOwner.load(std::memory_order_relaxed);
}

bool BLocker::IsLocked() const
{
	return fOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}

int32 BLocker::CountLocks() const
{
	return fRecursion.load(std::memory_order_relaxed);
}

int32 BLocker::CountLockRequests() const
{
	return fRequests.load();
}

sem_id BLocker::Sem() const
{
	return fSemaphore;
}
