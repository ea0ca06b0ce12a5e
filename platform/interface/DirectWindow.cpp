/*
 * Tells a window when it may draw into itself, without giving it a frame buffer. The constructor
 * puts a hook on the window's server-side peer; the hook turns each state and frame it gets into a
 * direct_buffer_info and hands that to the virtual DirectConnected(). The destructor cuts the link
 * before the object goes.
 */
#include <DirectWindow.h>

#include "server/DisplayServer.h"
#include "server/WindowPeer.h"

#include <cmath>
#include <cstring>

using BPrivate::DisplayServer;
using BPrivate::WindowPeer;

namespace {

// Each edge is rounded by itself to the nearest whole number, halves away from zero: 10.5 gives 11
// and -0.5 gives -1.
clipping_rect ClipOf(BRect frame)
{
	clipping_rect rect;
	rect.left = int32(std::lround(frame.left));
	rect.top = int32(std::lround(frame.top));
	rect.right = int32(std::lround(frame.right));
	rect.bottom = int32(std::lround(frame.bottom));
	return rect;
}

} // namespace

BDirectWindow::BDirectWindow(BRect frame, const char* title,
    window_type type, uint32 flags, uint32 workspace)
	: BWindow(frame, title, type, flags, workspace)
{
	// The hook calls into this window from the server thread; the
	// destructor disconnects it (and waits for that) before anything of the
	// window goes.
	_PostToPeer([this](WindowPeer* peer) {
		peer->SetDirectHook([this](uint32 state, BRect frame) {
			direct_buffer_info info;
			std::memset(&info, 0, sizeof(info));
			info.buffer_state = direct_buffer_state(state);
			// Start and modify also carry the three change bits: B_DIRECT_MODIFY becomes 2 | 32 |
			// 64 | 16 = 114, and a subclass gets the mode back with 114 & B_DIRECT_MODE_MASK = 2.
			if (state != B_DIRECT_STOP)
				info.buffer_state = direct_buffer_state(
				    state | B_BUFFER_RESIZED | B_BUFFER_MOVED
				    | B_CLIPPING_MODIFIED);
			info.driver_state = direct_driver_state(0);
			info.bits = nullptr;
			info.pci_bits = nullptr;
			info.bytes_per_row = 0;
			info.bits_per_pixel = 32;
			info.pixel_format = B_RGB32;
			info.layout = 0;
			info.orientation = 0;
			info.window_bounds = ClipOf(frame);
			info.clip_bounds = info.window_bounds;
			info.clip_list_count = 1;
			info.clip_list[0] = info.window_bounds;
			// The info lives on this stack frame, so an override must copy what it needs after it
			// returns.
			DirectConnected(&info);
		});
	});
}

BDirectWindow::~BDirectWindow()
{
	WindowPeer* peer = _Peer();
	if (peer == nullptr)
		return;
	if (DisplayServer* server = DisplayServer::Get())
		server->Call([peer] { peer->Disconnect(); });
}

void BDirectWindow::DirectConnected(direct_buffer_info*) {}

bool BDirectWindow::SupportsWindowMode(uint32)
{
	return true;
}

status_t BDirectWindow::GetClippingRegion(BRect* region, BPoint* origin) const
{
	if (region == nullptr)
		return B_BAD_VALUE;
	*region = Bounds();
	if (origin != nullptr)
		*origin = Frame().LeftTop();
	return B_OK;
}

status_t BDirectWindow::SetFullScreen(bool enable)
{
	return enable ? B_UNSUPPORTED : B_OK;
}
