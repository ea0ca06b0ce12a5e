// Threads over POSIX threads, with the platform's spawn/resume/wait model.

#include <OS.h>

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

enum class ThreadPhase { kSuspended, kRunning, kFinished };

struct ThreadRecord {
	thread_id id = 0;
	std::string name;
	int32 priority = B_NORMAL_PRIORITY;
	thread_func function = nullptr;
	void* data = nullptr;
	ThreadPhase phase = ThreadPhase::kRunning;
	status_t exitValue = B_OK;
	bool spawned = false;  // made by spawn_thread, so it can be waited for
	bool waitedFor = false;
};

// Guards every record; waiters sleep on the one condition.
std::mutex& TableLock()
{
	// Never destroyed: threads may still end while the program's static
	// objects go at exit, and they pass through here as they end.
	static std::mutex* lock = new std::mutex;
	return *lock;
}

std::condition_variable& TableChanged()
{
	static std::condition_variable* changed = new std::condition_variable;
	return *changed;
}

std::map<thread_id, std::shared_ptr<ThreadRecord>>& Table()
{
	static auto* table = new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
	return *table;
}

thread_id s_nextThreadID = 1;
thread_local thread_id t_currentID = 0;
thread_local status_t t_exitValue = B_OK;
thread_local bool t_exiting = false;

// A thread that find_thread() numbered without spawn_thread() has nobody to
// wait for it, so its record goes when the thread ends; otherwise its name
// would still be found and the table would grow with every such thread.
struct AdoptedThread {
	thread_id id = 0;

	~AdoptedThread()
	{
		if (id <= 0)
			return;
		std::lock_guard<std::mutex> guard(TableLock());
		Table().erase(id);
	}
};

thread_local AdoptedThread t_adopted;

std::shared_ptr<ThreadRecord> FindRecord(thread_id id)
{
	auto it = Table().find(id);
	return it == Table().end() ? nullptr : it->second;
}

void SetNativeName(const std::string& name)
{
	// The kernel keeps 15 characters; a longer name is cut, not refused.
	std::string shortName = name.substr(0, 15);
	pthread_setname_np(pthread_self(), shortName.c_str());
}

void Finish(const std::shared_ptr<ThreadRecord>& record, status_t value)
{
	std::lock_guard<std::mutex> guard(TableLock());
	record->phase = ThreadPhase::kFinished;
	record->exitValue = value;
	TableChanged().notify_all();
}

void* Trampoline(void* argument)
{
	// The creator handed us one reference; take it over.
	std::shared_ptr<ThreadRecord> record(
		std::move(*static_cast<std::shared_ptr<ThreadRecord>*>(argument)));
	delete static_cast<std::shared_ptr<ThreadRecord>*>(argument);

	std::string name;
	{
		// rename_thread() may change the name at any time.
		std::lock_guard<std::mutex> guard(TableLock());
		t_currentID = record->id;
		name = record->name;
	}
	SetNativeName(name);
	status_t value = B_ERROR;
	try {
		value = record->function(record->data);
	} catch (...) {
		// exit_thread() unwinds the stack with an exception of its own,
		// which must go on; keep its value. (Told apart by a flag, since
		// the unwinding exception has no object to catch by type.)
		if (t_exiting) {
			Finish(record, t_exitValue);
			throw;
		}
		// Any other exception must not end the process from a thread of
		// ours: the thread ends with a failure that its waiter can see.
		value = B_ERROR;
	}
	Finish(record, value);
	return nullptr;
}

}  // namespace

thread_id spawn_thread(thread_func function, const char* name, int32 priority,
	void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;
	auto record = std::make_shared<ThreadRecord>();
	record->name = name != nullptr ? name : "";
	record->priority = priority;
	record->function = function;
	record->data = data;
	record->phase = ThreadPhase::kSuspended;
	record->spawned = true;

	std::lock_guard<std::mutex> guard(TableLock());
	record->id = s_nextThreadID++;
	Table()[record->id] = record;
	return record->id;
}

status_t resume_thread(thread_id thread)
{
	std::shared_ptr<ThreadRecord> record;
	{
		std::lock_guard<std::mutex> guard(TableLock());
		record = FindRecord(thread);
		if (record == nullptr)
			return B_BAD_THREAD_ID;
		if (record->phase != ThreadPhase::kSuspended)
			return B_BAD_THREAD_STATE;
		record->phase = ThreadPhase::kRunning;
	}

	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t handle;
	auto* handOver = new std::shared_ptr<ThreadRecord>(record);
	int error = pthread_create(&handle, &attributes, Trampoline, handOver);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete handOver;
		std::lock_guard<std::mutex> guard(TableLock());
		record->phase = ThreadPhase::kSuspended;
		return B_NO_MORE_THREADS;
	}
	return B_OK;
}

status_t wait_for_thread(thread_id thread, status_t* exitValue)
{
	if (thread == find_thread(nullptr))
		return B_DONT_DO_THAT;

	std::unique_lock<std::mutex> lock(TableLock());
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	if (record == nullptr || !record->spawned || record->waitedFor)
		return B_BAD_THREAD_ID;
	// Claim the exit value before the lock is let go below, so that a
	// second waiter is refused instead of waiting for a value it never gets.
	record->waitedFor = true;
	if (record->phase == ThreadPhase::kSuspended) {
		// Waiting for a thread that never started would never end: start it.
		lock.unlock();
		status_t status = resume_thread(thread);
		lock.lock();
		if (status != B_OK && status != B_BAD_THREAD_STATE) {
			record->waitedFor = false;
			return status;
		}
	}
	TableChanged().wait(lock,
		[&] { return record->phase == ThreadPhase::kFinished; });
	if (exitValue != nullptr)
		*exitValue = record->exitValue;
	Table().erase(thread);
	return B_OK;
}

thread_id find_thread(const char* name)
{
	if (name == nullptr) {
		if (t_currentID == 0) {
			auto record = std::make_shared<ThreadRecord>();
			std::lock_guard<std::mutex> guard(TableLock());
			record->id = s_nextThreadID++;
			char nativeName[16] = {};
			pthread_getname_np(pthread_self(), nativeName, sizeof(nativeName));
			record->name = nativeName;
			t_currentID = record->id;
			Table()[record->id] = record;
			t_adopted.id = record->id;
		}
		return t_currentID;
	}

	std::lock_guard<std::mutex> guard(TableLock());
	for (const auto& [id, record] : Table()) {
		if (record->phase != ThreadPhase::kFinished && record->name == name)
			return id;
	}
	return B_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id thread, const char* newName)
{
	if (newName == nullptr)
		return B_BAD_VALUE;
	bool self = thread == find_thread(nullptr);
	{
		std::lock_guard<std::mutex> guard(TableLock());
		std::shared_ptr<ThreadRecord> record = FindRecord(thread);
		if (record == nullptr)
			return B_BAD_THREAD_ID;
		record->name = newName;
	}
	if (self)
		SetNativeName(newName);
	return B_OK;
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> guard(TableLock());
	std::shared_ptr<ThreadRecord> record = FindRecord(thread);
	if (record == nullptr || record->phase == ThreadPhase::kFinished)
		return B_BAD_THREAD_ID;
	std::memset(info, 0, sizeof(*info));
	info->thread = record->id;
	info->team = current_team();
	std::strncpy(info->name, record->name.c_str(), B_OS_NAME_LENGTH - 1);
	info->state = record->phase == ThreadPhase::kSuspended ? B_THREAD_SUSPENDED
														   : B_THREAD_RUNNING;
	info->priority = record->priority;
	return B_OK;
}

void exit_thread(status_t status)
{
	t_exitValue = status;
	t_exiting = true;
	pthread_exit(nullptr);
}

team_id current_team()
{
	return static_cast<team_id>(getpid());
}
