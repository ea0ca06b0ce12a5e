list(APPEND PLATFORM_SOURCES
	support/String.cpp
)
