#include "SliderPeer.h"

#include "PaintedWidget.h"

#include <Message.h>
#include <Slider.h>

#include <QBoxLayout>
#include <QLabel>
#include <QSlider>

#include <algorithm>

namespace BPrivate {

// The label, the bar and the limit labels of a slider, laid out top to
// bottom. Paints the view's layers under them when it has a peer.
class SliderWidget : public QWidget {
public:
	SliderWidget(const ViewPeer* peer, QWidget* parent)
	    : QWidget(parent), fPeer(peer)
	{
		fLabel = new QLabel(this);
		fLabel->setTextFormat(Qt::PlainText);
		fSlider = new QSlider(Qt::Horizontal, this);
		fMinLabel = new QLabel(this);
		fMinLabel->setTextFormat(Qt::PlainText);
		fMaxLabel = new QLabel(this);
		fMaxLabel->setTextFormat(Qt::PlainText);
		fLimits = new QHBoxLayout;
		fLimits->setContentsMargins(0, 0, 0, 0);
		fLimits->addWidget(fMinLabel);
		fLimits->addStretch(1);
		fLimits->addWidget(fMaxLabel);
		auto* column = new QVBoxLayout(this);
		column->setContentsMargins(0, 0, 0, 0);
		column->setSpacing(1);
		column->addWidget(fLabel);
		column->addWidget(fSlider, 1);
		column->addLayout(fLimits);
		// The bar takes the keyboard for the whole slider.
		setFocusProxy(fSlider);
	}

	void SetLabel(const std::string& label, bool hasLabel)
	{
		fLabel->setText(QString::fromStdString(label));
		fLabel->setVisible(hasLabel);
	}

	void SetLayout(const SliderLayout& layout)
	{
		fSlider->setOrientation(
		    layout.posture == B_VERTICAL ? Qt::Vertical : Qt::Horizontal);
		fSlider->setRange(layout.minValue, layout.maxValue);
		fSlider->setSingleStep(std::max<int32>(1, layout.keyIncrement));
		// The span is taken in 64 bits: that of a full int32 range
		// overflows int32.
		int64 span = int64(layout.maxValue) - int64(layout.minValue);
		fSlider->setPageStep(int(std::clamp<int64>(
		    span / 10, fSlider->singleStep(), INT32_MAX)));
		QSlider::TickPosition ticks = QSlider::NoTicks;
		if ((layout.hashMarks & B_HASH_MARKS_BOTH) == B_HASH_MARKS_BOTH)
			ticks = QSlider::TicksBothSides;
		else if ((layout.hashMarks & B_HASH_MARKS_TOP) != 0)
			ticks = QSlider::TicksAbove;
		else if ((layout.hashMarks & B_HASH_MARKS_BOTTOM) != 0)
			ticks = QSlider::TicksBelow;
		fSlider->setTickPosition(ticks);
		fSlider->setTickInterval(layout.hashMarkCount > 1
		        ? int(std::clamp<int64>(span / (layout.hashMarkCount - 1), 1,
		              INT32_MAX))
		        : 0);
		fMinLabel->setText(QString::fromStdString(layout.minLabel));
		fMaxLabel->setText(QString::fromStdString(layout.maxLabel));
		bool limits = !layout.minLabel.empty() || !layout.maxLabel.empty();
		fMinLabel->setVisible(limits);
		fMaxLabel->setVisible(limits);
	}

	QSlider* Bar() const { return fSlider; }
	QLabel* Label() const { return fLabel; }

protected:
	void paintEvent(QPaintEvent* event) override
	{
		if (fPeer != nullptr)
			fPeer->PaintLayers(this, event->rect());
	}

private:
	const ViewPeer* fPeer;
	QLabel* fLabel;
	QSlider* fSlider;
	QLabel* fMinLabel;
	QLabel* fMaxLabel;
	QHBoxLayout* fLimits;
};

SliderPeer::SliderPeer(const ViewPeerState& view,
    const ControlPeerState& control, const SliderLayout& layout)
    : ControlPeer(view, control), fLayout(layout), fApplying(false)
{
}

QWidget* SliderPeer::CreateWidget(QWidget* parent)
{
	auto* widget = new SliderWidget(this, parent);
	fApplying = true;
	widget->SetLabel(fControl.label, fControl.hasLabel);
	widget->SetLayout(fLayout);
	widget->Bar()->setValue(fControl.value);
	fApplying = false;
	QSlider* bar = widget->Bar();
	// Qt also reports the model's own setValue() as a move while the
	// thumb is held: that is no move of the user's.
	QObject::connect(bar, &QSlider::sliderMoved, bar, [this](int value) {
		if (!fApplying)
			PostValue('_SLM', value);
	});
	QObject::connect(bar, &QSlider::sliderReleased, bar, [this, bar] {
		PostValue('_SLR', bar->value());
	});
	QObject::connect(
	    bar, &QSlider::valueChanged, bar, [this, bar](int value) {
		    // A drag reports itself above; this is a step of the keyboard
		    // or of a click on the bar, done at once.
		    if (fApplying || bar->isSliderDown())
			    return;
		    PostValue('_SLM', value);
		    PostValue('_SLR', value);
	    });
	return widget;
}

void SliderPeer::PostValue(uint32 what, int value)
{
	BMessage message(what);
	message.AddInt32("be:value", int32(value));
	PostChange(&message);
}

SliderWidget* SliderPeer::Slider() const
{
	return dynamic_cast<SliderWidget*>(Widget());
}

QWidget* SliderPeer::InputWidget() const
{
	SliderWidget* widget = Slider();
	return widget != nullptr ? widget->Bar() : nullptr;
}

void SliderPeer::SetLabel(const std::string& label, bool hasLabel)
{
	ControlPeer::SetLabel(label, hasLabel);
	if (SliderWidget* widget = Slider())
		widget->SetLabel(label, hasLabel);
}

void SliderPeer::SetValue(int32 value)
{
	ControlPeer::SetValue(value);
	if (SliderWidget* widget = Slider()) {
		fApplying = true;
		widget->Bar()->setValue(value);
		fApplying = false;
	}
}

void SliderPeer::SetLayout(const SliderLayout& layout)
{
	fLayout = layout;
	if (SliderWidget* widget = Slider()) {
		// The thumb stays where it is, which may be where the user is
		// dragging it; a new range comes with the model's value.
		fApplying = true;
		widget->SetLayout(layout);
		fApplying = false;
	}
}

std::string SliderPeer::ShownLabel() const
{
	SliderWidget* widget = Slider();
	if (widget == nullptr || widget->Label()->isHidden())
		return std::string();
	return widget->Label()->text().toStdString();
}

int32 SliderPeer::ShownValue() const
{
	SliderWidget* widget = Slider();
	return widget != nullptr ? int32(widget->Bar()->value()) : 0;
}

bool SliderPeer::Drag(const int32* values, int32 count)
{
	SliderWidget* widget = Slider();
	// A user cannot take hold of a disabled thumb.
	if (widget == nullptr || !widget->isEnabled())
		return false;
	QSlider* bar = widget->Bar();
	bar->setSliderDown(true);
	for (int32 i = 0; i < count; i++)
		bar->setSliderPosition(values[i]);
	bar->setSliderDown(false);
	return true;
}

bool SliderPeer::Hold(bool hold)
{
	SliderWidget* widget = Slider();
	if (widget == nullptr || (hold && !widget->isEnabled()))
		return false;
	widget->Bar()->setSliderDown(hold);
	return true;
}

bool SliderPeer::Move(int32 value)
{
	SliderWidget* widget = Slider();
	if (widget == nullptr || !widget->Bar()->isSliderDown())
		return false;
	widget->Bar()->setSliderPosition(value);
	return true;
}

QSize SliderPeer::Measure(
    const std::string& label, bool hasLabel, const SliderLayout& layout)
{
	SliderWidget widget(nullptr, nullptr);
	widget.SetLabel(label, hasLabel);
	widget.SetLayout(layout);
	return widget.sizeHint();
}

} // namespace BPrivate
