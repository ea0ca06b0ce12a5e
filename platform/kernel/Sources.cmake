list(APPEND PLATFORM_SOURCES
	kernel/Semaphore.cpp
	kernel/Thread.cpp
	kernel/Time.cpp
)
