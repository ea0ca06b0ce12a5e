// Work split over the processor's cores: pieces run at once, the first on
// the calling thread (where progress is watched), each other on a thread
// of its own. A thread that cannot start runs its piece on the caller.
#ifndef _VT_PARALLEL_H
#define _VT_PARALLEL_H

#include <SupportDefs.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

// How many threads help with one piece of work, at most `most`.
inline size_t WorkerCount(size_t most)
{
	const size_t cores = std::max(1u, std::thread::hardware_concurrency());
	return std::max<size_t>(1, std::min(cores, most));
}

// Runs `work(i)` for i in [0, count) at once.
template <class Work>
void RunPieces(size_t count, const Work& work)
{
	std::vector<std::thread> threads;
	threads.reserve(count > 0 ? count - 1 : 0);
	for (size_t i = 1; i < count; i++) {
		try {
			threads.emplace_back([&work, i] { work(i); });
		} catch (const std::system_error&) {
			work(i);
		}
	}
	if (count > 0)
		work(0);
	for (std::thread& thread : threads)
		thread.join();
}

#endif
