list(APPEND PLATFORM_SOURCES
	interface/Alert.cpp
	interface/ColorMap.cpp
	interface/Geometry.cpp
	interface/GraphicsDefs.cpp
)
