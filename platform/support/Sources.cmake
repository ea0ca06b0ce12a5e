list(APPEND PLATFORM_SOURCES
	support/DataIO.cpp
	support/List.cpp
	support/Locker.cpp
	support/String.cpp
)
