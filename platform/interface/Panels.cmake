# Alerts (interface/Alert.cpp is listed with the kit) and file panels, with
# their peers on the display server.
list(APPEND PLATFORM_SOURCES
	interface/FilePanel.cpp
	interface/server/AlertPeer.cpp
	interface/server/FilePanelPeer.cpp
)
