// Work split over several threads, for the library and the toolkit alike:
// parts run at once, the first on the calling thread (where the toolkit
// watches progress), each other on a thread of its own; a thread that
// cannot start runs its part on the caller. Not installed for add-ons.
//
// RunParts() starts its threads afresh at every call, some tens of
// microseconds each: the way for work done once in a while (reading a
// file, computing a set, a morph). Work repeated every frame goes to the
// 3D window's FramePool, whose threads wait between frames.
#ifndef _VT_THREADS_H
#define _VT_THREADS_H

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace VTPrivate {

// How many threads may share one piece of work: one a core, at most
// `most`, at least one.
inline size_t CoreCount(size_t most)
{
	const size_t cores = std::max(1u, std::thread::hardware_concurrency());
	return std::max<size_t>(1, std::min(cores, most));
}

// How many parts `amount` is worth, at least `perPart` each: one a core,
// at most eight (beyond that the work waits on memory), at least one.
inline size_t PartsOf(size_t amount, size_t perPart)
{
	return std::clamp<size_t>(amount / perPart, 1, CoreCount(8));
}

// Runs work(part) for every part in [0, parts) at once; nothing for 0.
template <class Work>
void RunParts(size_t parts, const Work& work)
{
	std::vector<std::thread> threads;
	threads.reserve(parts > 0 ? parts - 1 : 0);
	for (size_t part = 1; part < parts; part++) {
		try {
			threads.emplace_back([&work, part] { work(part); });
		} catch (const std::system_error&) {
			work(part);
		}
	}
	if (parts > 0)
		work(0);
	for (std::thread& thread : threads)
		thread.join();
}

} // namespace VTPrivate

#endif
