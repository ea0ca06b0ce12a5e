// The display server's side of a BSlider: a QSlider with the label above
// it and the limit labels below.
//
// The user's drag reaches the model as '_SLM' (the thumb moved, with the
// int32 "be:value") for each move and '_SLR' (the thumb settled) at the
// release; a keyboard step or a click on the bar sends both.
#ifndef _SLIDER_PEER_H
#define _SLIDER_PEER_H

#include "ControlPeer.h"

#include <InterfaceDefs.h>

#include <QSize>

#include <string>

class QSlider;

namespace BPrivate {

class SliderWidget;

// What the slider shows besides its value.
struct SliderLayout {
	int32 minValue = 0;
	int32 maxValue = 100;
	std::string minLabel;
	std::string maxLabel;
	int32 hashMarks = 0;
	int32 hashMarkCount = 0;
	int32 keyIncrement = 1;
	orientation posture = B_HORIZONTAL;
};

class SliderPeer : public ControlPeer {
public:
	SliderPeer(const ViewPeerState& view, const ControlPeerState& control,
	    const SliderLayout& layout);

	void SetLabel(const std::string& label, bool hasLabel) override;
	void SetValue(int32 value) override;
	void SetLayout(const SliderLayout& layout);

	QWidget* InputWidget() const override;
	std::string ShownLabel() const override;
	int32 ShownValue() const override;

	// The test driver's drag: press, a move to each value, release.
	bool Drag(const int32* values, int32 count);
	// The test driver's press (`hold`) or release of the thumb alone.
	bool Hold(bool hold);
	// Moves the thumb that is held to `value`, as a drag does.
	bool Move(int32 value);

	static QSize Measure(const std::string& label, bool hasLabel,
	    const SliderLayout& layout);

protected:
	QWidget* CreateWidget(QWidget* parent) override;

private:
	SliderWidget* Slider() const;
	void PostValue(uint32 what, int value);

	SliderLayout fLayout;
	// Set while the model's changes are applied, so they are not reported
	// back as the user's.
	bool fApplying;
};

} // namespace BPrivate

#endif
