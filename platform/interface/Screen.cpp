#include <Screen.h>

#include "server/DisplayServer.h"

#include <ColorMap.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

using BPrivate::DisplayServer;

const screen_id B_MAIN_SCREEN_ID = {0};

namespace {

// The default palette with its index and inversion maps, built once.
const color_map& DefaultColorMap()
{
	static const color_map* map = [] {
		color_map* built = new color_map;
		built->id = 0;
		get_default_palette(built->color_list);
		build_index_map(built->color_list, built->index_map);
		for (int i = 0; i < 256; i++) {
			rgb_color c = built->color_list[i];
			unsigned r = 255 - c.red, g = 255 - c.green, b = 255 - c.blue;
			built->inversion_map[i]
			    = built->index_map[(r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)];
		}
		return built;
	}();
	return *map;
}

} // namespace

BScreen::BScreen(screen_id id) : fValid(id.id == B_MAIN_SCREEN_ID.id) {}

BScreen::BScreen(BWindow*) : fValid(true) {}

BScreen::~BScreen() {}

status_t BScreen::SetToNext()
{
	return B_ERROR;
}

BRect BScreen::Frame() const
{
	QRect geometry(0, 0, 1024, 768);
	if (DisplayServer* server = DisplayServer::Get()) {
		server->Call([&geometry] {
			if (QScreen* screen = QGuiApplication::primaryScreen())
				geometry = screen->geometry();
		});
	}
	return BRect(float(geometry.left()), float(geometry.top()),
	    float(geometry.left() + geometry.width() - 1),
	    float(geometry.top() + geometry.height() - 1));
}

color_space BScreen::ColorSpace() const
{
	return B_RGB32;
}

const color_map* BScreen::ColorMap() const
{
	return &DefaultColorMap();
}

uint8 BScreen::IndexForColor(rgb_color color) const
{
	return IndexForColor(color.red, color.green, color.blue, color.alpha);
}

uint8 BScreen::IndexForColor(uint8 red, uint8 green, uint8 blue,
    uint8) const
{
	return DefaultColorMap()
	    .index_map[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
}

rgb_color BScreen::ColorForIndex(uint8 index) const
{
	return DefaultColorMap().color_list[index];
}

status_t BScreen::WaitForRetrace(bigtime_t)
{
	return B_ERROR;
}
