#include "ViewWindow.h"

#include <Alerts.h>
#include <Preferences.h>

#include <Alert.h>
#include <Application.h>
#include <Autolock.h>
#include <Bitmap.h>
#include <Entry.h>
#include <FilePanel.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Path.h>
#include <PopUpMenu.h>
#include <StringView.h>
#include <VTPoints.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

const char* const s_title = "3D View";
// The status line's height below the picture.
const float s_statusHeight = 14.0f;
// The smallest picture, in pixels across (inclusive frames: one less).
const float s_minPictureSide = 99.0f;
const float kMaxWindowExtent = 100000.0f;
const float s_startSpeedX = 1.0f;
const float s_startSpeedY = 1.2f;
const int32 s_startRadius = 100;
// The drawing thread's pause between frames.
const bigtime_t s_framePause = 16000;
// How long the drawing thread waits for the window's lock at a time before
// it looks at the quit flag again.
const bigtime_t s_lockSlice = 50000;
// A release after holding still this long leaves the cloud still.
const bigtime_t s_flickWindow = 500000;
// The zoom: a fifth per wheel notch, between an eighth and sixteen times
// the fitted size. An arrow key turns the cloud by 5 degrees.
const float s_zoomStep = 1.2f;
const float s_minZoom = 0.125f;
const float s_maxZoom = 16.0f;
const float s_keyTurn = 0.0872665f;
// Sets from this size on are turned and projected on the window's threads
// at once; below it the work takes less than waking them.
const uint32 s_partsFrom = 200000;
// Points turned and projected in one go: the turned ones are projected
// while they are still in the cache.
const uint32 s_turnChunk = 8192;

} // namespace

// #pragma mark - VTLView

VTLView::VTLView(BRect frame, ViewWindow* window)
    : BView(frame, nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW), fWindow(window),
      fCurrentX(0.0f), fCurrentY(0.0f), fCurrentTime(0), fPreviousX(0.0f),
      fPreviousY(0.0f), fPreviousTime(0), fDragging(false)
{
	// The drawing thread owns every pixel: the platform must never erase
	// the picture under it.
	SetViewColor(B_TRANSPARENT_32_BIT);
	SetHighColor(0, 0, 0);
}

VTLView::~VTLView() {}

void VTLView::AttachedToWindow()
{
	// The window's only input view takes the keys.
	MakeFocus(true);
	BView::AttachedToWindow();
}

void VTLView::MessageReceived(BMessage* message)
{
	if (message->what != B_MOUSE_WHEEL_CHANGED) {
		BView::MessageReceived(message);
		return;
	}
	float notches = 0.0f;
	float pinch = 0.0f;
	if (message->FindFloat("be:wheel_delta_y", &notches) == B_OK
	    && notches != 0)
		fWindow->_Zoom(std::pow(s_zoomStep, -notches));
	else if (message->FindFloat("be:pinch", &pinch) == B_OK && pinch > -1.0f)
		fWindow->_Zoom(1.0f + pinch);
}

void VTLView::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	switch (bytes[0]) {
	case B_HOME:
		fWindow->_ResetView();
		break;
	case B_LEFT_ARROW:
		fWindow->_Turn(0.0f, -s_keyTurn);
		break;
	case B_RIGHT_ARROW:
		fWindow->_Turn(0.0f, s_keyTurn);
		break;
	case B_UP_ARROW:
		fWindow->_Turn(-s_keyTurn, 0.0f);
		break;
	case B_DOWN_ARROW:
		fWindow->_Turn(s_keyTurn, 0.0f);
		break;
	default:
		BView::KeyDown(bytes, numBytes);
		break;
	}
}

void VTLView::MouseDown(BPoint where)
{
	int32 clicks = 1;
	int32 buttons = B_PRIMARY_MOUSE_BUTTON;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr) {
		Window()->CurrentMessage()->FindInt32("clicks", &clicks);
		Window()->CurrentMessage()->FindInt32("buttons", &buttons);
	}
	if ((buttons & B_SECONDARY_MOUSE_BUTTON) != 0) {
		// The menu opens without stopping the cloud or the frames.
		fDragging = false;
		fWindow->_ShowContextMenu(ConvertToScreen(where));
		return;
	}
	if (clicks == 2) {
		// A double click puts the view back; the second press starts no
		// drag, so the first spin goes on.
		fDragging = false;
		fWindow->_ResetView();
		return;
	}
	SetMouseEventMask(B_POINTER_EVENTS);
	{
		BAutolock lock(fWindow->fPointsLock);
		fWindow->fSpeedX = 0.0f;
		fWindow->fSpeedY = 0.0f;
		fWindow->_FoldAngles();
	}
	fPreviousX = fCurrentX = where.x;
	fPreviousY = fCurrentY = where.y;
	fPreviousTime = fCurrentTime = fWindow->_Now();
	fDragging = true;
}

void VTLView::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!fDragging)
		return;
	{
		// The radius changes only with the window locked, as it is now.
		const float radius = fWindow->_TurningRadius();
		BAutolock lock(fWindow->fPointsLock);
		fWindow->fAngleX += (where.y - fCurrentY) / radius;
		fWindow->fAngleY += (where.x - fCurrentX) / radius;
	}
	fPreviousX = fCurrentX;
	fPreviousY = fCurrentY;
	fPreviousTime = fCurrentTime;
	fCurrentX = where.x;
	fCurrentY = where.y;
	fCurrentTime = fWindow->_Now();
}

void VTLView::MouseUp(BPoint where)
{
	if (!fDragging)
		return;
	const bigtime_t dt = fWindow->_Now() - fPreviousTime;
	float speedX = 0.0f;
	float speedY = 0.0f;
	// Without time between the two events there is no rate to take: the
	// cloud stays still rather than spin at an infinite speed.
	if (dt <= s_flickWindow && dt > 0) {
		const float radius = fWindow->_TurningRadius();
		speedX = ((where.y - fPreviousY) / radius) * 1000000.0f / float(dt);
		speedY = ((where.x - fPreviousX) / radius) * 1000000.0f / float(dt);
	}
	{
		BAutolock lock(fWindow->fPointsLock);
		fWindow->fSpeedX = speedX;
		fWindow->fSpeedY = speedY;
	}
	fDragging = false;
}

// #pragma mark - ViewWindow

ViewWindow::ViewWindow(BRect frame)
    : BDirectWindow(frame, s_title, B_DOCUMENT_WINDOW,
        B_NOT_CLOSABLE | B_WILL_ACCEPT_FIRST_CLICK | B_ASYNCHRONOUS_CONTROLS,
        B_CURRENT_WORKSPACE),
      fQuit(false), fConnected(false), fDrawingThread(-1), fChangeSemaphore(-1),
      fFramesShown(0), fFixedTime(-1), fBufferLock("buffer lock"),
      fReconfigure(false), fScreen(B_MAIN_SCREEN_ID),
      fPointsLock("points lock"), fCurrentSerial(0), fAngleX(0.0f),
      fSpeedX(s_startSpeedX), fAngleY(0.0f), fSpeedY(s_startSpeedY),
      fLastTime(0), fBase(), fZoom(1.0f), fTransformedSerial(0),
      fSpareSerial(0), fSparePositionsCount(0), fDrawnPositionsSize(0),
      fNextPositionsSize(0), fTurningRadius(0.0f), fView(nullptr),
      fStatus(nullptr)
{
	// Smaller, the picture would have no radius to turn the cloud by; the
	// limits also hold for a remembered frame.
	SetSizeLimits(s_minPictureSide, kMaxWindowExtent,
	    s_minPictureSide + s_statusHeight, kMaxWindowExtent);
	if (g_Preferences != nullptr)
		g_Preferences->SizeWindow(s_title, this);

	BRect bounds = Bounds();
	BRect picture = bounds;
	picture.bottom -= s_statusHeight;
	fView = new VTLView(picture, this);
	AddChild(fView);
	fPictureFrame = fView->Frame();

	BRect status = bounds;
	status.top = picture.bottom + 1.0f;
	fStatus = new BStringView(status, nullptr, "",
	    B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	fStatus->SetViewColor(ui_color(B_MENU_BACKGROUND_COLOR));
	AddChild(fStatus);

	fRecord.radius = s_startRadius;
	fTurningRadius = float(s_startRadius);
	fLastTime = system_time();

	fPool = std::make_unique<FramePool>(FramePool::DefaultParts());
	fRecord.workers = fPool.get();

	fChangeSemaphore = create_sem(1, "Change Semaphore");
	fDrawingThread = spawn_thread(
	    DrawingThread, "drawing thread", B_NORMAL_PRIORITY, this);
	if (fDrawingThread >= 0)
		resume_thread(fDrawingThread);

	Show();
}

ViewWindow::~ViewWindow()
{
	if (g_Preferences != nullptr)
		g_Preferences->CloseWindow(this);
	fQuit = true;
	// Once Hide() has returned and Sync() has waited, the platform has
	// stopped the direct access and makes no further DirectConnected()
	// call into what is freed below.
	Hide();
	Sync();
	if (fDrawingThread >= 0) {
		status_t ignored;
		wait_for_thread(fDrawingThread, &ignored);
	}

	delete[] fRecord.drawnPositions;
	delete[] fRecord.nextPositions;
	delete[] fRecord.drawnFlags;
	delete[] fRecord.clipList;
	delete fRecord.transformed;
	fSpare.reset();
	fSparePositions.reset();
	fBitmap.reset();
	// After the drawing thread, the last to use them.
	fRecord.workers = nullptr;
	fPool.reset();
	fCurrent.reset();
	fSavePanel.reset();
	delete_sem(fChangeSemaphore);
}

bool ViewWindow::QuitRequested()
{
	if (be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	return true;
}

void ViewWindow::DirectConnected(direct_buffer_info* info)
{
	if (!fConnected && fQuit)
		return;
	BAutolock lock(fBufferLock);
	switch (info->buffer_state & B_DIRECT_MODE_MASK) {
	case B_DIRECT_START:
		fConnected = true;
		[[fallthrough]];
	case B_DIRECT_MODIFY:
		fRecord.pixelFormat = info->pixel_format;
		fReconfigure = true;
		break;
	case B_DIRECT_STOP:
		fConnected = false;
		break;
	default:
		break;
	}
}

void ViewWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
	case kMsgResetView:
		_ResetView();
		break;
	case kMsgSavePicture:
		_ShowSavePanel();
		break;
	case kMsgPictureChosen: {
		entry_ref directory;
		const char* name = nullptr;
		if (message->FindRef("directory", &directory) != B_OK
		    || message->FindString("name", &name) != B_OK)
			break;
		BPath path(&directory);
		if (path.InitCheck() == B_OK && path.Append(name) == B_OK)
			SavePicture(path.Path());
		break;
	}
	default:
		BDirectWindow::MessageReceived(message);
		break;
	}
}

ViewPicture ViewWindow::CurrentView()
{
	ViewPicture view;
	BAutolock bufferLock(fBufferLock);
	view.frame = fPictureFrame;
	// The radius the frame gives, as the drawing thread takes it.
	const int32 radius = LayoutOf(view.frame).radius;
	BAutolock pointsLock(fPointsLock);
	view.matrix = _ViewMatrix(radius);
	return view;
}

BBitmap* ViewWindow::CopyPicture()
{
	// The rasterizer draws with the buffer lock held: under it the bitmap
	// holds a whole frame.
	BAutolock lock(fBufferLock);
	if (fBitmap == nullptr || !fBitmap->IsValid())
		return nullptr;
	BBitmap* copy = new (std::nothrow) BBitmap(fBitmap.get());
	if (copy != nullptr && !copy->IsValid()) {
		delete copy;
		copy = nullptr;
	}
	return copy;
}

void ViewWindow::SetMorphExporter(BMessenger exporter)
{
	if (Lock()) {
		fExporter = exporter;
		Unlock();
	}
}

void ViewWindow::SavePicture(const char* path)
{
	BBitmap* picture = CopyPicture();
	const status_t status
	    = picture != nullptr ? WritePNGFile(path, picture) : B_NO_INIT;
	delete picture;
	if (status == B_OK)
		return;
	char text[512];
	std::snprintf(text, sizeof(text), "Unable to save the picture: %s",
	    status == B_NO_INIT ? "nothing is shown yet." : StatusText(status));
	// Without waiting: the frames go on while the alert is up.
	BAlert* alert = new BAlert("Vantrel Toolkit", text, "Cancel", nullptr,
	    nullptr, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go(nullptr);
}

void ViewWindow::_ShowContextMenu(BPoint where)
{
	BPopUpMenu menu("view menu", false, false);
	menu.AddItem(new BMenuItem("Reset View", new BMessage(kMsgResetView)));
	menu.AddItem(new BMenuItem("Save Picture…", new BMessage(kMsgSavePicture)));
	menu.AddSeparatorItem();
	BMenuItem* exportItem
	    = new BMenuItem("Export Morph…", new BMessage(kMsgExportMorph));
	exportItem->SetTarget(fExporter);
	exportItem->SetEnabled(fExporter.IsValid());
	menu.AddItem(exportItem);
	menu.ItemAt(0)->SetTarget(this);
	menu.ItemAt(1)->SetTarget(this);
	// Not waiting keeps the window's thread free for the drawing thread.
	menu.Go(where, true, false, true);
}

void ViewWindow::_ShowSavePanel()
{
	if (fSavePanel == nullptr) {
		BMessenger self(this);
		BMessage chosen(kMsgPictureChosen);
		fSavePanel = std::make_unique<BFilePanel>(
		    B_SAVE_PANEL, &self, nullptr, 0, false, &chosen);
		fSavePanel->SetSaveText("3D View.png");
	}
	fSavePanel->Show();
}

// Until the quit flag is set, tested before the first frame and after
// every frame:
//   1. to 7. draw one frame (_DrawFrame);
//   8. pause for the rest of the frame's time;
//   9. give the change semaphore back for the next hand-over.
int32 ViewWindow::DrawingThread(void* data)
{
	ViewWindow* window = static_cast<ViewWindow*>(data);
	while (!window->fQuit) {
		if (!window->_DrawFrame())
			continue;
		// 8.
		snooze(s_framePause);
		// 9. The semaphore never counts more than one hand-over.
		int32 count = 0;
		if (get_sem_count(window->fChangeSemaphore, &count) == B_OK
		    && count <= 0)
			release_sem(window->fChangeSemaphore);
	}
	return 0;
}

void ViewWindow::NewPoints(VTPoints* points)
{
	delete ExchangePoints(points);
}

VTPoints* ViewWindow::ExchangePoints(VTPoints* points)
{
	if (points == nullptr)
		return nullptr;
	// A failed wait means the window is going: the set stays the caller's.
	if (acquire_sem(fChangeSemaphore) != B_OK)
		return points;
	const unsigned int count = points->CountPoints();
	VTPoints* previous;
	{
		// The drawing thread reads the set only under this lock.
		BAutolock lock(fPointsLock);
		previous = fCurrent.release();
		fCurrent.reset(points);
		fCurrentSerial++;
	}

	char text[32];
	std::snprintf(text, sizeof(text), "%u points", count);
	if (Lock()) {
		fStatus->SetText(text);
		Unlock();
	}
	return previous;
}

// #pragma mark - the drawing thread

// One frame:
//   1. take the buffer lock;
//   2. rebuild the drawing target when the window changed (_Reconfigure);
//   3. without a connection, skip to 7;
//   4. draw this frame's dots into the bitmap (_Rasterize);
//   5. let go of the buffer lock, and copy the bitmap into the picture
//      with the window locked;
//   6. turn, scale and project the set for the next frame, begun before
//      the drawing and ended after it (_StartNextFrame, _FinishNextFrame);
//   7. let go of the buffer lock if it is still held.
bool ViewWindow::_DrawFrame()
{
	// 1. and 2.
	fBufferLock.Lock();
	if (fReconfigure && !_Reconfigure())
		return false;

	bool bufferLocked = true;
	if (fConnected) {
		// 6., begun: the angles advance and the set is turned and projected
		// for the next frame. It touches other arrays than the drawing, so
		// the pixels are those of doing it afterwards.
		NextFrame next;
		_StartNextFrame(next);
		// 4.
		_Rasterize();
		// 5.
		fBufferLock.Unlock();
		bufferLocked = false;
		const bool locked = _LockForDrawing();
		if (locked) {
			if (fBitmap != nullptr && fBitmap->IsValid()) {
				fView->DrawBitmap(
				    fBitmap.get(), fBitmap->Bounds(), fView->Bounds());
				fFramesShown.fetch_add(1, std::memory_order_relaxed);
			}
			Unlock();
		}
		// 6., ended; also when the frame is abandoned, so that the window
		// keeps or frees what was made for it.
		_FinishNextFrame(next);
		if (!locked)
			return false;
	}
	// 7.
	if (bufferLocked)
		fBufferLock.Unlock();
	return true;
}

// Step 2 of a frame:
//   1. clear the flag and drop the old bitmap, then let go of the buffer
//      lock;
//   2. lock the window and measure the picture;
//   3. make the bitmap in the screen's pixel format;
//   4. and 5. the picture's centre and its one clipping rectangle;
//   6. clear the bitmap;
//   7. the radius, in the bitmap's pixels and in the window's units;
//   8. unlock the window, take the buffer lock again and install the new
//      target; the cleared bitmap holds no dots to erase.
bool ViewWindow::_Reconfigure()
{
	// 1. A notice that arrives while the target is rebuilt sets the flag
	// again, so the flag is cleared here, and the format read here, with
	// the buffer lock held: no change of size or format is missed.
	fReconfigure = false;
	const color_space format = fRecord.pixelFormat;
	fBitmap.reset();
	fRecord.bits = nullptr;
	fRecord.bytesPerRow = 0;
	fRecord.clipCount = 0;
	fBufferLock.Unlock();

	// 2.
	if (!_LockForDrawing()) {
		fBufferLock.Lock();
		fReconfigure = true;
		fBufferLock.Unlock();
		return false;
	}
	// On a high-density screen the picture is drawn at the screen's own
	// pixels, so its dots stay as fine as elsewhere.
	const float scale = std::max(1.0f, PixelScale());
	const BRect r = fView->Frame();
	const BRect pixels(0.0f, 0.0f,
	    std::round((r.right - r.left + 1.0f) * scale) - 1.0f,
	    std::round((r.bottom - r.top + 1.0f) * scale) - 1.0f);
	const PictureLayout layout = LayoutOf(pixels);
	// 3.
	BBitmap* bitmap = new BBitmap(pixels, format, false, false);
	// 4. and 5.
	clipping_rect* clip = new clipping_rect[1];
	clip[0] = layout.clip;
	// 6.
	if (bitmap->IsValid())
		std::memset(bitmap->Bits(), 0, size_t(bitmap->BitsLength()));
	// 7. MouseMoved() reads the radius with the window locked, in the
	// window's units.
	fRecord.radius = layout.radius;
	fTurningRadius = float(fRecord.radius) / scale;
	Unlock();

	// 8.
	fBufferLock.Lock();
	fBitmap.reset(bitmap);
	fPictureFrame = pixels;
	fRecord.bits = bitmap->Bits();
	fRecord.bytesPerRow = bitmap->BytesPerRow();
	fRecord.centerX = layout.centerX;
	fRecord.centerY = layout.centerY;
	delete[] fRecord.clipList;
	fRecord.clipList = clip;
	// A bitmap without memory gets nothing drawn into it.
	fRecord.clipCount = bitmap->IsValid() ? 1 : 0;
	delete[] fRecord.drawnPositions;
	fRecord.drawnPositions = nullptr;
	fRecord.drawnCount = 0;
	fDrawnPositionsSize = 0;
	return true;
}

void ViewWindow::_Rasterize()
{
	if (fRecord.drawnCount == 0 && fRecord.nextCount == 0)
		return;
	// The bitmap's own format picks the rasterizer: a format that has
	// changed since the bitmap was made waits for the next rebuild.
	const color_space format = fBitmap != nullptr && fBitmap->IsValid()
	                               ? fBitmap->ColorSpace()
	                               : B_NO_COLOR_SPACE;
	BAutolock lock(fPointsLock);
	// A frame on the workers writes every pixel that can hold a dot.
	const bool onWorkers
	    = (format == B_RGB32 || format == B_RGBA32) && fRecord.DrawsOnWorkers();
	if (format != B_NO_COLOR_SPACE && !onWorkers)
		_ClearIfCheaper();
	fRecord.shading = 0.75f;
	switch (format) {
	case B_RGB32:
	case B_RGBA32:
		fRecord.DoDrawVantrel329();
		break;
	case B_RGB16:
		fRecord.DoDrawVantrel169();
		break;
	case B_RGB15:
	case B_RGBA15:
		fRecord.DoDrawVantrel159();
		break;
	case B_CMAP8:
	case B_GRAY8:
		fRecord.indexMap = fScreen.ColorMap()->index_map;
		fRecord.DoDrawVantrel089();
		break;
	default:
		// Nothing was drawn, so nothing is to be erased next time:
		// flags left from an earlier call would describe other
		// positions.
		delete[] fRecord.drawnFlags;
		fRecord.drawnFlags = nullptr;
		break;
	}
}

void ViewWindow::_ClearIfCheaper()
{
	// Only the rasterizer draws into the bitmap, and every call erases
	// exactly the dots of the call before, so erasing leaves every pixel
	// zero. When the dots would need more pixel writes than the bitmap has
	// pixels, a clear of the whole bitmap gives the same picture with
	// fewer, and ordered, writes; the rasterizer then has nothing left to
	// erase.
	const uint64 pixels = uint64(fBitmap->Bounds().IntegerWidth() + 1)
	                      * uint64(fBitmap->Bounds().IntegerHeight() + 1);
	if (9 * uint64(fRecord.drawnCount) < pixels)
		return;
	std::memset(fBitmap->Bits(), 0, size_t(fBitmap->BitsLength()));
	fRecord.drawnCount = 0;
}

// Step 6 of a frame, its first half, under the points lock:
//   3. advance the angles by the time gone;
//   4. build the matrix of the next frame (_ViewMatrix);
//   5. turn and scale a copy of the current set by it;
//   6. project the copy into the next frame's positions.
// Steps 1 and 2, retiring what this frame drew, come in the second half.
void ViewWindow::_StartNextFrame(NextFrame& next)
{
	// A hand-over replaces the set under the lock and gives it back or
	// frees it, so the set is read only under the lock, which is held until
	// it is turned: no copy of it is needed.
	BAutolock lock(fPointsLock);
	if (fCurrent == nullptr)
		return;
	// 3.
	const bigtime_t now = _Now();
	const float dt = float(now - fLastTime) / 2000000.0f;
	fAngleX += dt * fSpeedX;
	fAngleY += dt * fSpeedY;
	// Whatever came before, the cloud must show again.
	if (!std::isfinite(fAngleX) || !std::isfinite(fAngleY)) {
		fAngleX = fAngleY = 0.0f;
		fSpeedX = fSpeedY = 0.0f;
	}
	fLastTime = now;
	// 4.
	const VTMatrix matrix = _ViewMatrix(fRecord.radius);
	// 5. The turned set goes into the set the frame before last was drawn
	// from when it has the same size, and the positions into that frame's
	// array: the same memory frame after frame, never fresh pages to fault
	// in. Its colours are copied only when the set shown has changed.
	const uint32 count = fCurrent->CountPoints();
	if (fSpare != nullptr && fSpare->CountPoints() == count
	    && (fSpareSerial == fCurrentSerial || fSpare->SetColor(*fCurrent))) {
		next.transformed = fSpare.release();
	} else {
		next.transformed = new VTPoints(*fCurrent);
	}
	next.serial = fCurrentSerial;
	if (fSparePositions != nullptr && fSparePositionsCount == count) {
		next.positions = fSparePositions.release();
	} else if (count > 0) {
		next.positions = new (std::nothrow) BPoint[count];
	}
	next.count = next.positions != nullptr ? count : 0;

	// 5. and 6., by parts of whole chunks on the window's threads.
	VTPoints* turned = next.transformed;
	BPoint* positions = next.positions;
	const VTPoints& source = *fCurrent;
	const uint64 chunks = (uint64(count) + s_turnChunk - 1) / s_turnChunk;
	auto turn = [&](size_t part, size_t parts) {
		const uint64 end = std::min<uint64>(
		    count, chunks * (part + 1) / parts * s_turnChunk);
		for (uint64 at = chunks * part / parts * s_turnChunk; at < end;
		     at += s_turnChunk) {
			const uint32 n = uint32(std::min<uint64>(s_turnChunk, end - at));
			turned->TransformPart(source, matrix, uint32(at), n);
			if (positions != nullptr)
				turned->ProjectPart(
				    g_ViewEyeDistance, positions, uint32(at), n);
		}
	};
	if (count < s_partsFrom || fPool == nullptr)
		turn(0, 1);
	else
		fPool->Run([&](size_t part) { turn(part, fPool->Count()); });
}

// Step 6 of a frame, its second half, under the points lock:
//   1. the positions just drawn become the ones to erase next;
//   2. the set drawn from until now is kept for reuse;
//   5. and 6. the first half's set and positions become the next frame's.
void ViewWindow::_FinishNextFrame(NextFrame& next)
{
	if (next.transformed == nullptr)
		return;
	BAutolock lock(fPointsLock);
	// 1. The flags that the rasterizer has just written describe exactly
	// the positions it has just drawn. The positions drawn until now are
	// kept for the frame after next.
	fSparePositions.reset(fRecord.drawnPositions);
	fSparePositionsCount = fDrawnPositionsSize;
	fRecord.drawnPositions = fRecord.nextPositions;
	fRecord.drawnCount = fRecord.nextCount;
	fDrawnPositionsSize = fNextPositionsSize;
	// 2. The set drawn from until now is kept for the next one.
	fSpare.reset(fRecord.transformed);
	fSpareSerial = fTransformedSerial;
	// 5. and 6.
	fRecord.transformed = next.transformed;
	fTransformedSerial = next.serial;
	fRecord.nextPositions = next.positions;
	fRecord.nextCount = next.count;
	fNextPositionsSize = next.count;
}

bool ViewWindow::_LockForDrawing()
{
	while (!fQuit) {
		const status_t status = LockWithTimeout(s_lockSlice);
		if (status == B_OK)
			return true;
		if (status != B_TIMED_OUT)
			return false;
	}
	return false;
}

float ViewWindow::_TurningRadius() const
{
	// At least one unit: a drag divides by it.
	return std::max(1.0f, fTurningRadius);
}

void ViewWindow::_FoldAngles()
{
	// The base matrix takes over the angles, so the product that the
	// drawing thread builds, and with it the picture, stays the same.
	fBase *= VTMatrix::RotateY(fAngleY);
	fBase *= VTMatrix::RotateX(fAngleX);
	fAngleX = 0.0f;
	fAngleY = 0.0f;
}

VTMatrix ViewWindow::_ViewMatrix(int32 radius) const
{
	VTMatrix matrix = fBase;
	matrix *= VTMatrix::RotateY(fAngleY);
	matrix *= VTMatrix::RotateX(fAngleX);
	matrix *= VTMatrix::Scale(0.75f * float(radius));
	// The zoom scales the picture, not the depth, so the perspective stays
	// that of the fitted cloud.
	matrix *= VTMatrix::Scale(fZoom, fZoom, 1.0f);
	return matrix;
}

void ViewWindow::_Zoom(float factor)
{
	if (!std::isfinite(factor) || factor <= 0.0f)
		return;
	BAutolock lock(fPointsLock);
	fZoom = std::clamp(fZoom * factor, s_minZoom, s_maxZoom);
}

void ViewWindow::_Turn(float angleX, float angleY)
{
	BAutolock lock(fPointsLock);
	// The turn comes after the angles the cloud has now, as a drag's would.
	_FoldAngles();
	fBase *= VTMatrix::RotateY(angleY);
	fBase *= VTMatrix::RotateX(angleX);
}

void ViewWindow::_ResetView()
{
	BAutolock lock(fPointsLock);
	fBase = VTMatrix();
	fAngleX = 0.0f;
	fAngleY = 0.0f;
	fSpeedX = s_startSpeedX;
	fSpeedY = s_startSpeedY;
	fZoom = 1.0f;
}

bigtime_t ViewWindow::_Now() const
{
	const bigtime_t fixed = fFixedTime;
	return fixed >= 0 ? fixed : system_time();
}
