# The kit's controls: their models and the peers that show them.
list(APPEND PLATFORM_SOURCES
	interface/Box.cpp
	interface/Button.cpp
	interface/CheckBox.cpp
	interface/Control.cpp
	interface/RadioButton.cpp
	interface/Slider.cpp
	interface/StatusBar.cpp
	interface/StringView.cpp
	interface/TextControl.cpp
	interface/server/BoxPeer.cpp
	interface/server/ButtonBasePeer.cpp
	interface/server/ButtonPeer.cpp
	interface/server/CheckBoxPeer.cpp
	interface/server/ControlPeer.cpp
	interface/server/PaintedWidget.cpp
	interface/server/RadioButtonPeer.cpp
	interface/server/SliderPeer.cpp
	interface/server/StatusBarPeer.cpp
	interface/server/StringViewPeer.cpp
	interface/server/TextControlPeer.cpp
)
