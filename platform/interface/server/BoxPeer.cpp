/*
 * Draws a frame with an optional label set into its top edge. BoxPeer holds the label and border;
 * its setters change them and ask for a repaint, and BoxWidget reads them through its peer at each
 * paint instead of keeping copies. No lock guards these fields, so setters and painting belong on
 * the same thread.
 */
#include "BoxPeer.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace BPrivate {

namespace {

// Where the label starts, from the box's left edge.
constexpr int kLabelInset = 10;
// Free space on each side of the label, where the border breaks.
constexpr int kLabelGap = 3;

} // namespace

// Paints the box: the view's layers, then the border, broken by the label.
class BoxWidget : public QWidget {
public:
	BoxWidget(BoxPeer* peer, QWidget* parent) : QWidget(parent), fPeer(peer) {}

protected:
	void paintEvent(QPaintEvent* event) override
	{
		fPeer->PaintLayers(this, event->rect());
		QPainter painter(this);
		QFontMetrics metrics(font());
		rgb_color base = fPeer->State().viewColor;
		QColor background(base.red, base.green, base.blue);
		QColor dark = background.darker(160);
		QColor light = background.lighter(140);
		// The border runs through the middle of the label.
		int top = fPeer->fHasLabel ? metrics.height() / 2 : 0;
		// drawRect() with a thin pen reaches one pixel past the given width and height, hence the
		// - 1. With a height of 100 and a label 16 high, top is 8 and the lower line falls on row
		// 8 + 91 = 99, the last one.
		QRect outline(0, top, width() - 1, height() - 1 - top);
		switch (fPeer->fBorder) {
		case B_FANCY_BORDER:
			painter.setPen(dark);
			// The dark and light frames are one pixel apart, which makes the line look engraved.
			painter.drawRect(outline.adjusted(0, 0, -1, -1));
			painter.setPen(light);
			painter.drawRect(outline.adjusted(1, 1, 0, 0));
			break;
		case B_PLAIN_BORDER:
			painter.setPen(dark);
			painter.drawRect(outline);
			break;
		case B_NO_BORDER:
			break;
		}
		// An empty label paints nothing, yet the border stays lowered, because fHasLabel alone
		// decides that.
		if (fPeer->fHasLabel && !fPeer->fLabel.empty()) {
			QString text = QString::fromStdString(fPeer->fLabel);
			QRect area(kLabelInset, 0,
			    metrics.horizontalAdvance(text) + 2 * kLabelGap,
			    metrics.height());
			// A transparent view has no colour of its own to cover the line with, so the border
			// then runs on behind the text.
			if (base != B_TRANSPARENT_COLOR)
				painter.fillRect(area, background);
			painter.setPen(palette().color(QPalette::WindowText));
			painter.drawText(area, Qt::AlignCenter, text);
		}
	}

private:
	BoxPeer* fPeer;
};

BoxPeer::BoxPeer(const ViewPeerState& view, const std::string& label,
    bool hasLabel, border_style border)
    : ViewPeer(view), fLabel(label), fHasLabel(hasLabel), fBorder(border)
{
}

QWidget* BoxPeer::CreateWidget(QWidget* parent)
{
	return new BoxWidget(this, parent);
}

void BoxPeer::SetLabel(const std::string& label, bool hasLabel)
{
	fLabel = label;
	fHasLabel = hasLabel;
	Repaint();
}

void BoxPeer::SetBorder(border_style border)
{
	fBorder = border;
	Repaint();
}

std::string BoxPeer::ShownLabel() const
{
	return fHasLabel ? fLabel : std::string();
}

QSize BoxPeer::Measure(const std::string& label, bool hasLabel)
{
	// An unparented widget supplies the default font; as it is a widget, this must run on the
	// server thread.
	QWidget probe;
	QFontMetrics metrics(probe.font());
	if (!hasLabel)
		return QSize(4, 4);
	int width = metrics.horizontalAdvance(QString::fromStdString(label));
	return QSize(width + 2 * (kLabelInset + kLabelGap), metrics.height() + 4);
}

} // namespace BPrivate
