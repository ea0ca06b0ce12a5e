#include <Window.h>

#include <Autolock.h>

#include <cmath>

namespace {

// A width or height below zero has no window to show: keep it at zero.
float ValidExtent(float value)
{
	return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

}  // namespace

BWindow::BWindow(BRect frame, const char* title, window_type type,
	uint32 flags, uint32 workspace)
	: BLooper(title),
	  fStateLock("window state"),
	  fFrame(frame.left, frame.top,
		  frame.left + ValidExtent(frame.Width()),
		  frame.top + ValidExtent(frame.Height())),
	  fTitle(title != nullptr ? title : ""),
	  fType(type),
	  fFlags(flags),
	  fWorkspaces(workspace),
	  fShowLevel(1),
	  fStarted(false)
{
}

BWindow::~BWindow()
{
}

BRect BWindow::Frame() const
{
	BAutolock guard(fStateLock);
	return fFrame;
}

BRect BWindow::Bounds() const
{
	BAutolock guard(fStateLock);
	return BRect(0.0f, 0.0f, fFrame.Width(), fFrame.Height());
}

void BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}

void BWindow::MoveTo(float x, float y)
{
	if (!std::isfinite(x) || !std::isfinite(y))
		return;
	BAutolock guard(fStateLock);
	fFrame.OffsetTo(x, y);
}

void BWindow::MoveBy(float dx, float dy)
{
	BAutolock guard(fStateLock);
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}

void BWindow::ResizeTo(float width, float height)
{
	BAutolock guard(fStateLock);
	fFrame.right = fFrame.left + ValidExtent(width);
	fFrame.bottom = fFrame.top + ValidExtent(height);
}

void BWindow::ResizeBy(float dx, float dy)
{
	BAutolock guard(fStateLock);
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}

const char* BWindow::Title() const
{
	BAutolock guard(fStateLock);
	return fTitle.c_str();
}

void BWindow::SetTitle(const char* title)
{
	BAutolock guard(fStateLock);
	fTitle = title != nullptr ? title : "";
}

window_type BWindow::Type() const
{
	return fType;
}

uint32 BWindow::Flags() const
{
	return fFlags;
}

uint32 BWindow::Workspaces() const
{
	return fWorkspaces;
}

void BWindow::Show()
{
	bool start = false;
	{
		BAutolock guard(fStateLock);
		fShowLevel--;
		if (!fStarted) {
			fStarted = true;
			start = true;
		}
	}
	if (start)
		Run();
}

void BWindow::Hide()
{
	BAutolock guard(fStateLock);
	fShowLevel++;
}

bool BWindow::IsHidden() const
{
	BAutolock guard(fStateLock);
	return fShowLevel > 0;
}
