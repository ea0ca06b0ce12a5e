list(APPEND PLATFORM_SOURCES
	interface/Geometry.cpp
	interface/GraphicsDefs.cpp
)
