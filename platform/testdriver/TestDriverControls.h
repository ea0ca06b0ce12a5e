// Drives the kit's controls the way a user would, for tests.
//
// The same rules as for the core driver (TestDriver.h) hold: call these
// from a test's own thread with no window locked, then wait with
// WaitIdle() before reading the models. Each action reaches the control's
// widget on the display server, and the control learns of it through its
// window's queue, as it would of a real user's.
//
// The readers tell what the widget shows now, after every change posted
// before them has reached it.
#ifndef _TEST_DRIVER_CONTROLS_H
#define _TEST_DRIVER_CONTROLS_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BControl;
class BSlider;
class BStatusBar;
class BTextControl;
class BView;

namespace BPrivate {
namespace TestDriver {

// Presses and releases the primary button where the control reacts: the
// middle of a button, the box of a check box, the mark of a radio button.
// A disabled widget ignores it. B_BAD_VALUE for no control or one that is
// not in a window, B_NO_INIT without a display.
status_t ClickControl(BControl* control);
// Takes hold of the thumb, moves it to each value in turn and lets go.
// A disabled slider cannot be taken hold of.
status_t DragSlider(BSlider* slider, const std::vector<int32>& values);
// Takes hold of the thumb (`hold`) or lets it go, where it is, without
// moving it. A disabled slider cannot be taken hold of.
status_t HoldSlider(BSlider* slider, bool hold);
// A hand on a slider's thumb, for moving it in time as a user does: it
// takes hold of the thumb when made and lets go when deleted (after its
// moves have reached the widget), and each Move() goes to the widget
// without waiting for the slider's window, so a busy window does not hold
// the hand back. The slider must outlive it.
class SliderHand {
public:
	explicit SliderHand(BSlider* slider);
	~SliderHand();
	SliderHand(const SliderHand&) = delete;
	SliderHand& operator=(const SliderHand&) = delete;

	// B_BAD_VALUE when the slider could not be taken hold of.
	status_t InitCheck() const;
	void Move(int32 value);

private:
	void* fPeer;
};

// Types the text at the end of the field, key by key, then presses Enter
// when `commit` is set. A disabled field takes nothing.
status_t TypeInto(BTextControl* control, const char* text, bool commit);
// Selects the whole text of the field and deletes it, as a user does with
// Ctrl+A and Backspace. A disabled field keeps its text.
status_t ClearField(BTextControl* control);
// The field of the control loses the keyboard focus.
status_t LeaveField(BTextControl* control);

// What the widget shows: the label of a control or a box, or the text of
// a string view; the value of a control (on or off, or the slider's);
// whether the control is enabled; the text of a text control's field.
status_t PeerLabel(BView* view, std::string* label);
status_t PeerValue(BControl* control, int32* value);
status_t PeerEnabled(BControl* control, bool* enabled);
status_t PeerText(BTextControl* control, std::string* text);
// What a status bar shows: its left and right lines of text and how full
// its bar is, in 0 ... 1.
status_t PeerProgress(BStatusBar* bar, std::string* leading,
    std::string* trailing, float* fraction);
// From now on, every time the bar of a status bar is painted: the text
// drawn on it (empty while its texts are shown above it) and how full it
// is. PaintedProgress() gives what was recorded since.
struct ProgressPaint {
	std::string text;
	float fraction;
};
status_t RecordProgressPaints(BStatusBar* bar);
status_t PaintedProgress(BStatusBar* bar, std::vector<ProgressPaint>* paints);

} // namespace TestDriver
} // namespace BPrivate

#endif
