list(APPEND PLATFORM_SOURCES
	interface/Alert.cpp
	interface/Bitmap.cpp
	interface/ColorMap.cpp
	interface/Cursor.cpp
	interface/DirectWindow.cpp
	interface/Geometry.cpp
	interface/GraphicsDefs.cpp
	interface/InterfaceDefs.cpp
	interface/Screen.cpp
	interface/View.cpp
	interface/Window.cpp
	interface/server/BitmapImage.cpp
	interface/server/ResizeRule.cpp
	interface/server/DisplayServer.cpp
	interface/server/InputMessages.cpp
	interface/server/ViewPeer.cpp
	interface/server/WindowPeer.cpp
)
# Each family of views lists its own sources.
include(${CMAKE_CURRENT_LIST_DIR}/Controls.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/Menus.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/Panels.cmake OPTIONAL)
