// The pixels a view in a window was given with DrawBitmap.
//
// Shared between the view (which draws into it on whatever thread holds
// the window's lock) and its peer (which paints it on the server thread);
// the mutex is held only while pixels are copied in or painted out.
#ifndef _CANVAS_H
#define _CANVAS_H

#include <QImage>

#include <mutex>

namespace BPrivate {

class Canvas {
public:
	std::mutex lock;
	// B_RGB32 pixels at the view's size; null until something is drawn.
	QImage image;
};

} // namespace BPrivate

#endif
