// Counting semaphores that serve their waiters first come, first served, so
// a thread that keeps re-acquiring cannot starve one that waits.

#include <OS.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct Waiter {
	uint64 ticket;
	int32 count;
};

struct Semaphore {
	std::mutex lock;
	std::condition_variable changed;
	std::string name;
	int32 count = 0;
	int64 pendingUnits = 0;  // units asked for by the queued waiters
	std::deque<Waiter> waiters;
	uint64 nextTicket = 0;
	bool deleted = false;
	thread_id latestHolder = -1;
};

// Never destroyed: threads may still use their semaphores while the
// program's static objects go at exit.
std::mutex& s_tableLock = *new std::mutex;
std::map<sem_id, std::shared_ptr<Semaphore>>& s_table
    = *new std::map<sem_id, std::shared_ptr<Semaphore>>;
sem_id s_nextSemID = 1;

std::shared_ptr<Semaphore> Lookup(sem_id id)
{
	std::lock_guard<std::mutex> guard(s_tableLock);
	auto it = s_table.find(id);
	return it == s_table.end() ? nullptr : it->second;
}

// A timeout so long that adding it to the clock would overflow waits
// without end, which is what its caller meant.
bigtime_t Deadline(bigtime_t timeout, uint32 flags)
{
	if ((flags & B_ABSOLUTE_TIMEOUT) != 0)
		return timeout;
	bigtime_t now = system_time();
	if (timeout <= 0)
		return now;
	return timeout >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT
											   : now + timeout;
}

// The longest single wait on the condition. Waits are cut into pieces of at
// most this length, since a far deadline would overflow the clock arithmetic
// of the condition variable; the loop re-checks the deadline after each.
constexpr bigtime_t kLongestWait = 3600LL * 1000000;

void RemoveWaiter(Semaphore& sem, uint64 ticket)
{
	for (auto it = sem.waiters.begin(); it != sem.waiters.end(); ++it) {
		if (it->ticket == ticket) {
			sem.pendingUnits -= it->count;
			sem.waiters.erase(it);
			return;
		}
	}
}

}  // namespace

sem_id create_sem(int32 count, const char* name)
{
	if (count < 0)
		return B_BAD_VALUE;
	auto sem = std::make_shared<Semaphore>();
	sem->count = count;
	sem->name = name != nullptr ? name : "unnamed semaphore";
	std::lock_guard<std::mutex> guard(s_tableLock);
	if (s_nextSemID == INT32_MAX)
		return B_NO_MORE_SEMS;
	sem_id id = s_nextSemID++;
	s_table[id] = sem;
	return id;
}

status_t delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> sem;
	{
		std::lock_guard<std::mutex> guard(s_tableLock);
		auto it = s_table.find(id);
		if (it == s_table.end())
			return B_BAD_SEM_ID;
		sem = it->second;
		s_table.erase(it);
	}
	std::lock_guard<std::mutex> guard(sem->lock);
	sem->deleted = true;
	sem->changed.notify_all();
	return B_OK;
}

status_t acquire_sem(sem_id id)
{
	return acquire_sem_etc(id, 1, 0, 0);
}

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags,
	bigtime_t timeout)
{
	if (count <= 0)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Lookup(id);
	if (sem == nullptr)
		return B_BAD_SEM_ID;

	bool timed = (flags & (B_RELATIVE_TIMEOUT | B_ABSOLUTE_TIMEOUT)) != 0
		&& timeout != B_INFINITE_TIMEOUT;
	bigtime_t deadline = timed ? Deadline(timeout, flags) : B_INFINITE_TIMEOUT;
	if (deadline == B_INFINITE_TIMEOUT)
		timed = false;

	std::unique_lock<std::mutex> lock(sem->lock);
	if (sem->deleted)
		return B_BAD_SEM_ID;
	if (sem->waiters.empty() && sem->count >= count) {
		sem->count -= count;
		sem->latestHolder = find_thread(nullptr);
		return B_OK;
	}
	if (timed && timeout <= 0 && (flags & B_RELATIVE_TIMEOUT) != 0)
		return B_WOULD_BLOCK;

	uint64 ticket = sem->nextTicket++;
	sem->waiters.push_back({ticket, count});
	sem->pendingUnits += count;
	auto ready = [&] {
		return sem->deleted
			|| (sem->waiters.front().ticket == ticket && sem->count >= count);
	};
	while (!ready()) {
		if (!timed) {
			sem->changed.wait(lock);
			continue;
		}
		bigtime_t left = deadline - system_time();
		if (left <= 0) {
			RemoveWaiter(*sem, ticket);
			// The next in line may be servable now that we left the queue.
			sem->changed.notify_all();
			return B_TIMED_OUT;
		}
		sem->changed.wait_for(lock,
			std::chrono::microseconds(std::min(left, kLongestWait)));
	}
	if (sem->deleted)
		return B_BAD_SEM_ID;
	RemoveWaiter(*sem, ticket);
	sem->count -= count;
	sem->latestHolder = find_thread(nullptr);
	sem->changed.notify_all();
	return B_OK;
}

status_t release_sem(sem_id id)
{
	return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32 flags)
{
	if (count <= 0 && (flags & B_RELEASE_ALL) == 0)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Lookup(id);
	if (sem == nullptr)
		return B_BAD_SEM_ID;

	std::lock_guard<std::mutex> guard(sem->lock);
	if (sem->deleted)
		return B_BAD_SEM_ID;
	if ((flags & B_RELEASE_IF_WAITING_ONLY) != 0 && sem->waiters.empty())
		return B_OK;
	int64 units = count;
	if ((flags & B_RELEASE_ALL) != 0)
		units = std::max<int64>(sem->pendingUnits - sem->count, 0);
	if (sem->count + units > INT32_MAX)
		return B_BAD_VALUE;
	sem->count += static_cast<int32>(units);
	sem->changed.notify_all();
	return B_OK;
}

status_t get_sem_count(sem_id id, int32* threadCount)
{
	if (threadCount == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Lookup(id);
	if (sem == nullptr)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	// As on the platform, a negative count tells how many units are awaited.
	*threadCount = static_cast<int32>(sem->count - sem->pendingUnits);
	return B_OK;
}

status_t get_sem_info(sem_id id, sem_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> sem = Lookup(id);
	if (sem == nullptr)
		return B_BAD_SEM_ID;
	std::lock_guard<std::mutex> guard(sem->lock);
	std::memset(info, 0, sizeof(*info));
	info->sem = id;
	info->team = current_team();
	std::strncpy(info->name, sem->name.c_str(), B_OS_NAME_LENGTH - 1);
	info->count = static_cast<int32>(sem->count - sem->pendingUnits);
	info->latest_holder = sem->latestHolder;
	return B_OK;
}
