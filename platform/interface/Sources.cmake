list(APPEND PLATFORM_SOURCES
	interface/Alert.cpp
	interface/Bitmap.cpp
	interface/ColorMap.cpp
	interface/Geometry.cpp
	interface/GraphicsDefs.cpp
	interface/View.cpp
	interface/Window.cpp
)
