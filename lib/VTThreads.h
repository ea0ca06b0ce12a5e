// Work of the library split over several threads: parts run at once, the
// first on the calling thread, each other on a thread of its own; a thread
// that cannot start runs its part on the caller. Internal to the library.
#ifndef _VT_THREADS_H
#define _VT_THREADS_H

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace VTPrivate {

// How many parts `amount` is worth, at least `perPart` each: one a core,
// at most eight (beyond that the work waits on memory), at least one.
inline size_t PartsOf(size_t amount, size_t perPart)
{
	const size_t cores = std::max(1u, std::thread::hardware_concurrency());
	return std::clamp<size_t>(amount / perPart, 1, std::min<size_t>(cores, 8));
}

// Runs work(part) for every part in [0, parts) at once.
template <class Work>
void RunParts(size_t parts, const Work& work)
{
	std::vector<std::thread> threads;
	for (size_t part = 1; part < parts; part++) {
		try {
			threads.emplace_back([&work, part] { work(part); });
		} catch (const std::system_error&) {
			work(part);
		}
	}
	work(0);
	for (std::thread& thread : threads)
		thread.join();
}

} // namespace VTPrivate

#endif
