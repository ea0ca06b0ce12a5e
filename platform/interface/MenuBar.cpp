#include <MenuBar.h>

#include "server/DisplayServer.h"
#include "server/MenuBarPeer.h"

#include <MenuItem.h>

#include <string>
#include <vector>

using BPrivate::DisplayServer;
using BPrivate::MenuBarPeer;
using BPrivate::ViewPeer;
using BPrivate::ViewPeerState;

namespace {

// Without a display a bar is as tall as the classic one: 20 pixels.
constexpr float kClassicHeight = 19.0f;

} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode,
    menu_layout layout, bool resizeToFit)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW | B_FRAME_EVENTS, layout,
          resizeToFit)
{
	if (resizeToFit) {
		float height = 0.0f;
		GetPreferredSize(nullptr, &height);
		ResizeTo(Frame().Width(), height);
	}
}

BMenuBar::~BMenuBar() = default;

void BMenuBar::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = Frame().Width();
	if (height == nullptr)
		return;
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr) {
		*height = kClassicHeight;
		return;
	}
	std::vector<std::string> titles;
	for (int32 i = 0; i < CountItems(); i++)
		titles.push_back(ItemAt(i)->Label());
	int pixels = 0;
	server->Call([&] { pixels = MenuBarPeer::PreferredHeight(titles); });
	*height = float(pixels - 1);
}

ViewPeer* BMenuBar::_CreatePeer()
{
	// The plain peer carries the view's part of the state; it was never
	// built, so it is the model's to delete.
	ViewPeer* plain = BView::_CreatePeer();
	ViewPeerState state = plain->State();
	delete plain;
	return new MenuBarPeer(state, _PeerState());
}
