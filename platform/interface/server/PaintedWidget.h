// Helpers shared by the peers of the kit's controls.
//
// A Qt widget paints only its own face. The view it shows also has a view
// colour (and a view bitmap), which the peer paints first, so a control
// sits on the colour its model asked for, as any other view does.
#ifndef _PAINTED_WIDGET_H
#define _PAINTED_WIDGET_H

#include "ViewPeer.h"

#include <QPaintEvent>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

namespace BPrivate {

// A Qt widget of kind `Base` under which the peer's layers are painted.
template <class Base> class PaintedWidget : public Base {
public:
	PaintedWidget(const ViewPeer* peer, QWidget* parent)
	    : Base(parent), fPeer(peer)
	{
	}

protected:
	void paintEvent(QPaintEvent* event) override
	{
		fPeer->PaintLayers(this, event->rect());
		Base::paintEvent(event);
	}

private:
	// The peer owns the widget, so it outlives it.
	const ViewPeer* fPeer;
};

// A label as a button shows it: '&' would otherwise mark a shortcut.
inline QString ButtonText(const std::string& label)
{
	return QString::fromStdString(label).replace(
	    QLatin1Char('&'), QLatin1String("&&"));
}

// Runs `measure` on the display server, where widgets may be made, and
// gives its size in the model's terms (one less than the pixels). False
// without a display, leaving the sizes alone.
bool MeasureOnServer(const std::function<QSize()>& measure, float* width,
    float* height);

// The view part of a peer's starting state, taken from the plain peer
// that BView would make (which is then deleted unbuilt: it never had a
// widget, so nothing of it belongs to the server yet).
ViewPeerState TakeViewState(ViewPeer* plain);

} // namespace BPrivate

#endif
