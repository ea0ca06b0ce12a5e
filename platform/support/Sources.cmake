list(APPEND PLATFORM_SOURCES
	support/Autolock.cpp
	support/DataIO.cpp
	support/List.cpp
	support/Locker.cpp
	support/String.cpp
)
