// The 3D window's threads for large frames: started with the window,
// stopped after its drawing thread. The drawing thread runs one part of
// each piece of work itself and waits for the others; one thread at a
// time gives the pool work.
#ifndef _FRAME_POOL_H
#define _FRAME_POOL_H

#include "Draw3D.h"

#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class FramePool : public Draw3DWorkers {
public:
	// `parts` parts at once, the caller's included; 1 starts no thread.
	explicit FramePool(size_t parts);
	// Stops the threads and waits for them.
	~FramePool() override;

	size_t Count() const override { return fParts; }
	void Run(const std::function<void(size_t part)>& work) override;

	// One part a core but one (beyond two cores), at most sixteen, unless
	// SetDefaultParts() said otherwise.
	static size_t DefaultParts();
	// The parts of pools made from now on; 0 for the default. Benchmarks
	// compare frames on 1, 2, 4 and more cores with it.
	static void SetDefaultParts(size_t parts);

private:
	void _Serve(size_t part);

	// Set when the pool is made.
	size_t fParts;
	std::vector<std::thread> fThreads;

	// Guarded by fLock: the piece of work, its round and stopping, which
	// change only under it. A thread spins a little on fRound (atomic, so
	// read without the lock) for the next piece before it sleeps on fWake;
	// the caller spins a little on fRunning for the last part before it
	// sleeps on fDone.
	std::mutex fLock;
	std::condition_variable fWake;
	std::condition_variable fDone;
	const std::function<void(size_t)>* fWork = nullptr;
	std::atomic<uint64> fRound{0};
	std::atomic<size_t> fRunning{0};
	std::atomic<bool> fStop{false};
};

#endif
