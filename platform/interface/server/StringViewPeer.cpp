/*
 * Shows a view's text in a QLabel. The text and alignment are stored in the peer's own fields
 * first, so a setter that runs while there is no widget still counts: CreateWidget() applies the
 * stored values later. With a widget, the setters change it at once.
 */
#include "StringViewPeer.h"

#include "PaintedWidget.h"

#include <QLabel>

namespace BPrivate {

Qt::Alignment HorizontalAlignment(alignment align)
{
	switch (align) {
	case B_ALIGN_RIGHT:
		return Qt::AlignRight;
	case B_ALIGN_CENTER:
		return Qt::AlignHCenter;
	case B_ALIGN_LEFT:
	default:
		return Qt::AlignLeft;
	}
}

StringViewPeer::StringViewPeer(
    const ViewPeerState& view, const std::string& text, alignment align)
    : ViewPeer(view), fText(text), fAlignment(align)
{
}

QWidget* StringViewPeer::CreateWidget(QWidget* parent)
{
	auto* label = new PaintedWidget<QLabel>(this, parent);
	// The text is shown as it stands, never as markup.
	label->setTextFormat(Qt::PlainText);
	label->setText(QString::fromStdString(fText));
	label->setAlignment(HorizontalAlignment(fAlignment) | Qt::AlignVCenter);
	return label;
}

void StringViewPeer::SetText(const std::string& text)
{
	fText = text;
	if (auto* label = qobject_cast<QLabel*>(Widget()))
		label->setText(QString::fromStdString(text));
}

void StringViewPeer::SetAlignment(alignment align)
{
	fAlignment = align;
	if (auto* label = qobject_cast<QLabel*>(Widget()))
		label->setAlignment(HorizontalAlignment(align) | Qt::AlignVCenter);
}

std::string StringViewPeer::ShownText() const
{
	auto* label = qobject_cast<QLabel*>(Widget());
	return label != nullptr ? label->text().toStdString() : std::string();
}

// Asks a throwaway label for its size hint, so no peer is needed, but as a widget it needs a
// running QApplication. Plain text matches CreateWidget(), so "<b>" is measured as three
// characters.
QSize StringViewPeer::Measure(const std::string& text)
{
	QLabel label;
	label.setTextFormat(Qt::PlainText);
	label.setText(QString::fromStdString(text));
	return label.sizeHint();
}

} // namespace BPrivate
