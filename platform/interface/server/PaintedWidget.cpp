/*
 * Measures widgets through the display server for the controls, and takes the view state out of a
 * plain peer before deleting it.
 */
#include "PaintedWidget.h"

#include "DisplayServer.h"

namespace BPrivate {

bool MeasureOnServer(const std::function<QSize()>& measure, float* width,
    float* height)
{
	DisplayServer* server = DisplayServer::Get();
	if (server == nullptr)
		return false;
	QSize size;
	server->Call([&] { size = measure(); });
	// 80 pixels give a width of 79.
	if (width != nullptr)
		*width = float(size.width() - 1);
	if (height != nullptr)
		*height = float(size.height() - 1);
	return true;
}

ViewPeerState TakeViewState(ViewPeer* plain)
{
	ViewPeerState state = plain->State();
	delete plain;
	return state;
}

} // namespace BPrivate
