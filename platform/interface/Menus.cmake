list(APPEND PLATFORM_SOURCES
	interface/Menu.cpp
	interface/MenuBar.cpp
	interface/MenuField.cpp
	interface/MenuItem.cpp
	interface/PopUpMenu.cpp
	interface/SeparatorItem.cpp
	interface/server/MenuBarPeer.cpp
	interface/server/MenuFieldPeer.cpp
	interface/server/MenuPeer.cpp
	interface/server/PopUpMenuPeer.cpp
)
