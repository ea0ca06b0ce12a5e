// The main program of the benchmarks whose iterations allocate and free
// large blocks. The allocator is told to keep such memory in the process
// instead of handing it back to the kernel, as it soon does in the running
// program, so that the figures measure the loops rather than the clearing
// of fresh pages, for the benchmarks and their floors alike.

#include <benchmark/benchmark.h>

#include <malloc.h>

int main(int argc, char** argv)
{
	mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
	mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
