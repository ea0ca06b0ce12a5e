list(APPEND PLATFORM_SOURCES
	kernel/Image.cpp
	kernel/Semaphore.cpp
	kernel/Thread.cpp
	kernel/Time.cpp
)
