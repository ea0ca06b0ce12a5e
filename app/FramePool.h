// The 3D window's threads for drawing large frames: started with the
// window, stopped before it goes. The drawing thread runs one part of each
// piece of work itself and waits for the others.
#ifndef _FRAME_POOL_H
#define _FRAME_POOL_H

#include "Draw3D.h"

#include <SupportDefs.h>

#include <condition_variable>
#include <memory>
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
	void* Scratch(size_t bytes) override;

	// One part a core, at most eight: beyond that the frame waits on memory.
	static size_t DefaultParts();

private:
	void _Serve(size_t part);

	size_t fParts;
	std::mutex fLock;
	std::condition_variable fWake;
	std::condition_variable fDone;
	const std::function<void(size_t)>* fWork = nullptr;
	uint64 fRound = 0;
	size_t fRunning = 0;
	bool fStop = false;
	std::vector<std::thread> fThreads;
	std::unique_ptr<uint8[]> fScratch;
	size_t fScratchSize = 0;
};

#endif
