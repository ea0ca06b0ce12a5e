/*
 * Describes the main screen, maps colours to the default palette and moves window frames to where
 * the user can reach them. Geometry comes from Qt, read in a function passed to the display
 * server, with a fixed frame to fall back on. The colour lookups of every BScreen share one map
 * built on first use. ScreenAreas() supplies the list that ReachableFrame() takes; the latter is
 * plain arithmetic and needs no display.
 */
#include <Screen.h>

#include "server/DisplayServer.h"

#include <ColorMap.h>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>

using BPrivate::DisplayServer;

const screen_id B_MAIN_SCREEN_ID = {0};

namespace {

// The default palette with its index and inversion maps, built once.
const color_map& DefaultColorMap()
{
	// The map is never deleted, so a pointer from ColorMap() outlives the BScreen that gave it.
	static const color_map* map = [] {
		color_map* built = new color_map;
		built->id = 0;
		get_default_palette(built->color_list);
		build_index_map(built->color_list, built->index_map);
		// Reads index_map, so it must run after build_index_map(). The colour (255, 0, 8) inverts
		// to (0, 255, 247), whose top five bits per channel are 0, 31 and 30: entry 31 * 32 + 30 =
		// 1022.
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
	// Stays as it is when there is no server or no primary screen.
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

namespace BPrivate {

namespace {

// Room for a window manager's title bar above a window's content.
const float kTitleBar = 32.0f;

BRect FromQt(const QRect& r)
{
	return BRect(float(r.left()), float(r.top()),
	    float(r.left() + r.width() - 1), float(r.top() + r.height() - 1));
}

float Overlap(BRect a, BRect b)
{
	// Edges are inclusive, so a width of 0 still means one shared column of pixels; only a
	// negative one means apart.
	const float width = std::min(a.right, b.right) - std::max(a.left, b.left);
	const float height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
	return width < 0.0f || height < 0.0f ? 0.0f : (width + 1) * (height + 1);
}

} // namespace

std::vector<BRect> ScreenAreas()
{
	std::vector<BRect> areas;
	if (DisplayServer* server = DisplayServer::Get()) {
		server->Call([&areas] {
			QScreen* primary = QGuiApplication::primaryScreen();
			// The primary goes first because ReachableFrame() falls back on the first area.
			if (primary != nullptr)
				areas.push_back(FromQt(primary->availableGeometry()));
			for (QScreen* screen : QGuiApplication::screens()) {
				if (screen != primary)
					areas.push_back(FromQt(screen->availableGeometry()));
			}
		});
	}
	if (areas.empty())
		areas.push_back(BScreen().Frame());
	return areas;
}

BRect ReachableFrame(BRect frame, const std::vector<BRect>& areas)
{
	if (areas.empty() || !frame.IsValid())
		return frame;
	BRect outer = frame;
	outer.top -= kTitleBar;
	const BRect* best = &areas.front();
	float bestOverlap = 0.0f;
	for (const BRect& area : areas) {
		if (area.Contains(outer))
			return frame;
		const float overlap = Overlap(outer, area);
		// Strictly greater: on a tie the earlier area wins, and with no overlap the first one
		// stays.
		if (overlap > bestOverlap) {
			bestOverlap = overlap;
			best = &area;
		}
	}
	// The size stays where it fits; the title bar comes onto the area.
	const BRect area = *best;
	const float width = std::min(frame.Width(), area.Width());
	// On the area (0, 0, 1023, 767) the frame (900, 700, 1299, 999) keeps its width 399 and height
	// 299; left is clamped to 624 and top to 468, giving (624, 468, 1023, 767).
	const float height = std::min(frame.Height(), area.Height() - kTitleBar);
	const float left = std::clamp(frame.left, area.left, area.right - width);
	const float top = std::clamp(
	    frame.top, area.top + kTitleBar, std::max(area.top + kTitleBar,
	                                         area.bottom - height));
	return BRect(left, top, left + width, top + height);
}

} // namespace BPrivate
