/*
 * Answers system colours from a fixed table, shades a colour by a tint and reads the modifier keys
 * held now. The colour functions depend on their arguments alone, while modifiers() has to ask Qt
 * on the display server's thread and waits for the answer.
 */
#include <InterfaceDefs.h>

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

#include "server/DisplayServer.h"
#include "server/InputMessages.h"

rgb_color ui_color(color_which which)
{
	switch (which) {
	case B_PANEL_BACKGROUND_COLOR:
	case B_MENU_BACKGROUND_COLOR:
	case B_CONTROL_BACKGROUND_COLOR:
		return make_color(216, 216, 216);
	case B_WINDOW_TAB_COLOR:
		return make_color(255, 203, 0);
	// B_NAVIGATION_BASE_COLOR has the same value, 4, and so lands here; a case label of its own
	// would not compile.
	case B_KEYBOARD_NAVIGATION_COLOR:
		return make_color(0, 0, 229);
	case B_DESKTOP_COLOR:
		return make_color(51, 102, 152);
	case B_MENU_SELECTION_BACKGROUND_COLOR:
		return make_color(115, 120, 184);
	case B_MENU_SELECTED_ITEM_TEXT_COLOR:
		return make_color(255, 255, 255);
	case B_DOCUMENT_BACKGROUND_COLOR:
	case B_SHINE_COLOR:
		return make_color(255, 255, 255);
	case B_CONTROL_BORDER_COLOR:
		return make_color(128, 128, 128);
	case B_CONTROL_HIGHLIGHT_COLOR:
		return make_color(102, 152, 203);
	case B_SUCCESS_COLOR:
		return make_color(0, 255, 0);
	case B_FAILURE_COLOR:
		return make_color(255, 0, 0);
	case B_MENU_ITEM_TEXT_COLOR:
	case B_PANEL_TEXT_COLOR:
	case B_DOCUMENT_TEXT_COLOR:
	case B_CONTROL_TEXT_COLOR:
	case B_SHADOW_COLOR:
	default:
		return make_color(0, 0, 0);
	}
}

rgb_color tint_color(rgb_color color, float tint)
{
	// Below 1 the colour moves toward white, above 1 toward black, in
	// proportion to the distance of the tint from 1.
	auto channel = [tint](uint8 value) {
		float result;
		if (tint < 1.0f)
			result = value + (255.0f - value) * (1.0f - tint);
		else
			result = value * (2.0f - tint);
		// Darkening 216 by 1.147 gives 216 * 0.853 = 184.2, so 184. The clamp catches tints above
		// 2 or below 0, whose results leave the byte range.
		return uint8(std::clamp(std::lround(result), 0L, 255L));
	};
	return make_color(channel(color.red), channel(color.green),
	    channel(color.blue), color.alpha);
}

uint32 modifiers()
{
	uint32 result = 0;
	if (BPrivate::DisplayServer* server = BPrivate::DisplayServer::Get()) {
		// The lambda may write to a local by reference because Call() waits until it has run.
		// Without a server the result stays 0, no key held.
		server->Call([&result] {
			result = BPrivate::ModifiersOf(QGuiApplication::keyboardModifiers());
		});
	}
	return result;
}
