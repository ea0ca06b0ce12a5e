#include "StatusBarPeer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

const int s_steps = 10000;

QLabel* NewLabel(const std::string& text, QWidget* parent)
{
	auto* label = new QLabel(QString::fromStdString(text), parent);
	// Keeps a text that looks like markup from being shown as rich text.
	label->setTextFormat(Qt::PlainText);
	return label;
}

} // namespace

StatusBarPeer::StatusBarPeer(
    const ViewPeerState& view, const StatusBarPeerState& bar)
    : ViewPeer(view), fBar(bar)
{
}

QWidget* StatusBarPeer::CreateWidget(QWidget* parent)
{
	auto* box = new QWidget(parent);
	auto* column = new QVBoxLayout(box);
	column->setContentsMargins(0, 0, 0, 0);
	column->setSpacing(2);
	auto* line = new QHBoxLayout();
	fLeading = NewLabel(fBar.leading, box);
	fTrailing = NewLabel(fBar.trailing, box);
	fTrailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
	line->addWidget(fLeading, 1);
	line->addWidget(fTrailing);
	column->addLayout(line);
	fProgress = new QProgressBar(box);
	fProgress->setRange(0, s_steps);
	fProgress->setTextVisible(false);
	fProgress->setAlignment(Qt::AlignCenter);
	column->addWidget(fProgress);
	// Comes last, since Set touches both labels once fProgress is set.
	Set(fBar);
	return box;
}

void StatusBarPeer::Set(const StatusBarPeerState& bar)
{
	fBar = bar;
	if (fProgress == nullptr)
		return;
	fLeading->setText(QString::fromStdString(bar.leading));
	fTrailing->setText(QString::fromStdString(bar.trailing));
	// The texts first: a new value may repaint the bar at once, and it
	// would show the old text on the new fill until the next paint.
	_Arrange();
	fProgress->setValue(int(
	    std::lround(std::clamp(bar.fraction, 0.0f, 1.0f) * float(s_steps))));
}

void StatusBarPeer::Resized(int oldWidth, int oldHeight)
{
	ViewPeer::Resized(oldWidth, oldHeight);
	_Arrange();
}

void StatusBarPeer::_Arrange()
{
	QWidget* box = Widget();
	if (box == nullptr || fProgress == nullptr)
		return;
	// Too low for a line of text over the bar, the bar shows the texts
	// itself; with no texts it is the bar alone.
	const bool noText = fBar.leading.empty() && fBar.trailing.empty();
	const int lineHeight
	    = std::max(fLeading->sizeHint().height(), fTrailing->sizeHint().height());
	// The 2 is the column's spacing. With a 16 pixel line and a bar of at least 20, a height of 38
	// keeps the labels and 37 moves the texts inside.
	const bool inside = noText
	    || box->height() < lineHeight + 2 + fProgress->minimumSizeHint().height();
	fLeading->setVisible(!inside);
	fTrailing->setVisible(!inside);
	fProgress->setTextVisible(inside && !noText);
	if (inside && !noText) {
		std::string text = fBar.leading;
		if (!fBar.trailing.empty())
			text += (text.empty() ? "" : "  ") + fBar.trailing;
		// Qt reads "%p", "%v" and "%m" as placeholders: a zero-width
		// space after each percent sign keeps the text as it is.
		fProgress->setFormat(QString::fromStdString(text).replace(
		    QLatin1String("%"), QString::fromUtf8("%\u200b")));
	}
}

StatusBarPeerState StatusBarPeer::Shown() const
{
	StatusBarPeerState shown;
	if (fProgress == nullptr)
		return shown;
	// The labels keep their texts while hidden, so this holds in both forms and is free of the
	// zero-width spaces added for the bar.
	shown.leading = fLeading->text().toStdString();
	shown.trailing = fTrailing->text().toStdString();
	shown.fraction = float(fProgress->value()) / float(s_steps);
	return shown;
}

QSize StatusBarPeer::Measure(
    const std::string& leading, const std::string& trailing)
{
	QLabel left(QString::fromStdString(leading));
	QLabel right(QString::fromStdString(trailing));
	QProgressBar bar;
	bar.setTextVisible(false);
	// The 8 leaves a gap between the two texts.
	const int width = left.sizeHint().width() + right.sizeHint().width() + 8;
	const int height = std::max(left.sizeHint().height(),
	                       right.sizeHint().height())
	                   + 2 + bar.sizeHint().height();
	return QSize(std::max(width, bar.sizeHint().width()), height);
}

} // namespace BPrivate
