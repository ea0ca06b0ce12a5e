/*
 * Keeps a progress value, its maximum and four texts, and shows them through a peer. Every change
 * ends in _Post(), which sends a fresh _State() snapshot; _CreatePeer() and GetPreferredSize()
 * start from the same snapshot. fValue stays within 0 and fMax, and fMax above 0, so the fraction
 * stays within 0 and 1.
 */
#include <StatusBar.h>

#include "server/PaintedWidget.h"
#include "server/StatusBarPeer.h"

#include <algorithm>
#include <cmath>

using BPrivate::StatusBarPeer;
using BPrivate::StatusBarPeerState;
using BPrivate::ViewPeer;

namespace {

std::string Joined(const std::string& first, const std::string& second)
{
	// The space goes in only between two non-empty texts.
	if (first.empty() || second.empty())
		return first + second;
	return first + " " + second;
}

} // namespace

BStatusBar::BStatusBar(
    BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
      fLabel(label != nullptr ? label : ""),
      fTrailingLabel(trailingLabel != nullptr ? trailingLabel : ""),
      fValue(0.0f),
      fMax(100.0f)
{
}

BStatusBar::~BStatusBar() = default;

void BStatusBar::Update(float delta, const char* text, const char* trailingText)
{
	SetTo(fValue + delta, text, trailingText);
}

void BStatusBar::SetTo(float value, const char* text, const char* trailingText)
{
	// NaN and infinities become 0, since clamping would let NaN through. Adding 30 to 80 of 100
	// stops at 100.
	fValue = std::isfinite(value) ? std::clamp(value, 0.0f, fMax) : 0.0f;
	// Null keeps the old text; an empty string clears it.
	if (text != nullptr)
		fText = text;
	if (trailingText != nullptr)
		fTrailingText = trailingText;
	_Post();
}

void BStatusBar::Reset(const char* label, const char* trailingLabel)
{
	fLabel = label != nullptr ? label : "";
	fTrailingLabel = trailingLabel != nullptr ? trailingLabel : "";
	fText.clear();
	fTrailingText.clear();
	fValue = 0.0f;
	_Post();
}

void BStatusBar::SetMaxValue(float max)
{
	// Keeps the division in _State() away from 0. Lowering the maximum from 100 to 50 also pulls a
	// value of 80 down to 50.
	fMax = std::isfinite(max) && max > 0.0f ? max : 1.0f;
	fValue = std::min(fValue, fMax);
	_Post();
}

void BStatusBar::GetPreferredSize(float* width, float* height)
{
	const StatusBarPeerState state = _State();
	bool measured = BPrivate::MeasureOnServer(
	    [state] { return StatusBarPeer::Measure(state.leading, state.trailing); },
	    width, height);
	if (!measured) {
		// A rough guess of 7 units per byte of text: 10 bytes give 70.
		if (width != nullptr)
			*width = std::ceil(
			    7.0f * float(state.leading.size() + state.trailing.size()));
		if (height != nullptr)
			*height = 36.0f;
	}
}

StatusBarPeerState BStatusBar::_State() const
{
	StatusBarPeerState state;
	state.leading = Joined(fLabel, fText);
	state.trailing = Joined(fTrailingText, fTrailingLabel);
	state.fraction = fValue / fMax;
	return state;
}

void BStatusBar::_Post()
{
	const StatusBarPeerState state = _State();
	// The function carries its own copy of the state and reads no field of the bar when it runs.
	_PostToPeer([state](ViewPeer* peer) {
		if (auto* bar = dynamic_cast<StatusBarPeer*>(peer))
			bar->Set(state);
	});
}

ViewPeer* BStatusBar::_CreatePeer()
{
	return new StatusBarPeer(
	    BPrivate::TakeViewState(BView::_CreatePeer()), _State());
}
