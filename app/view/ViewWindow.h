// The "3D View" window: the current point set as a spinning cloud of shaded
// dots, with its point count in a status line under the picture.
//
// Four threads meet here:
//   - the window's own thread: messages, the mouse (VTLView), the
//     destructor;
//   - the drawing thread, which loops every 16 ms: it rebuilds its
//     off-screen bitmap when the window changed, erases last frame's dots
//     and draws this frame's into the bitmap (Draw3D), copies the bitmap
//     into the picture, and turns, scales and projects the set for the
//     next frame, so the picture always lags one frame behind the angles
//     (large frames are drawn, turned and projected by parts on the
//     window's own threads, started with it and stopped after the drawing
//     thread);
//   - the display server's thread, which calls DirectConnected() when the
//     window may start drawing, changed, or must stop;
//   - the caller of NewPoints() or ExchangePoints() (the main window's
//     thread).
//
// Two locks guard the shared state. The buffer lock guards the drawing
// target (bitmap, pixel format, reconfigure flag, the record's drawing
// state); the points lock guards the current set, the angles, the speeds
// and the base matrix, and the position arrays while they are swapped.
// When both are held, the buffer lock is taken first. The drawing thread
// holds neither while it waits for the window's lock, and it waits for that
// lock only in short slices, giving up once the quit flag is set: the
// destructor holds the window's lock while it waits for the thread to end.
//
// NewPoints() (and ExchangePoints()) hands over one set per frame: it takes
// the change semaphore (count 1), which the drawing thread gives back at
// the end of every frame, so a caller faster than the frames is paced by
// them.
#ifndef _VIEW_WINDOW_H
#define _VIEW_WINDOW_H

#include "Draw3D.h"
#include "FramePool.h"
#include "VTPicture.h"

#include <DirectWindow.h>
#include <Locker.h>
#include <Messenger.h>
#include <OS.h>
#include <Screen.h>
#include <VTMatrix.h>
#include <View.h>

#include <atomic>
#include <memory>

class BBitmap;
class BFilePanel;
class BMessage;
class BStringView;
class VTPoints;
class ViewWindow;
// Test-only access to the private state of both classes; defined by the
// tests alone.
struct ViewWindowTester;

// The picture area: it draws nothing itself (the drawing thread owns every
// pixel) and turns the cloud with the mouse. A drag across one radius turns
// it by one radian; releasing the button while moving leaves it spinning at
// half the angular rate of the last movement.
//
// Beyond that, as viewers of point clouds do: the wheel (or a pinch)
// zooms the picture about its centre, each notch by a fifth, between an
// eighth and sixteen times the fitted size; the arrow keys turn the cloud
// by small steps; a double click or the Home key puts the view back as it
// started (no turn, the first spin, no zoom). The right button opens a
// menu of "Reset View", "Save Picture…" (the frame shown, as a PNG file)
// and "Export Morph…" (asks the window's morph exporter to open its
// dialog).
class VTLView : public BView {
public:
	VTLView(BRect frame, ViewWindow* window);
	virtual ~VTLView();

	virtual void AttachedToWindow();
	virtual void MessageReceived(BMessage* message);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(
	    BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);

private:
	friend struct ViewWindowTester;

	ViewWindow* fWindow; // the owner, not owned
	float fCurrentX;
	float fCurrentY;
	bigtime_t fCurrentTime;
	float fPreviousX;
	float fPreviousY;
	bigtime_t fPreviousTime;
	bool fDragging;
};

// Message codes of the 3D window's menu. 'VwEx' goes to the morph
// exporter, the others to the window.
enum {
	kMsgResetView = 'VwRs',
	kMsgSavePicture = 'VwSp',
	kMsgPictureChosen = 'VwSc',
	kMsgExportMorph = 'VwEx',
};

class ViewWindow : public BDirectWindow {
public:
	// Builds the window (with its remembered frame, when the settings store
	// has one), starts the drawing thread and shows the window.
	ViewWindow(BRect frame);
	virtual ~ViewWindow();

	// Asks the application to quit as well; the window always agrees.
	virtual bool QuitRequested();
	// Called on the display server's thread; takes only the buffer lock.
	virtual void DirectConnected(direct_buffer_info* info);
	virtual void MessageReceived(BMessage* message);

	// The drawing thread's function; `data` is the window. Returns 0 once
	// the quit flag is seen.
	static int32 DrawingThread(void* data);

	// Takes ownership of a new set to show; null is ignored. Waits while
	// the set handed over before has not yet been followed by a frame end.
	void NewPoints(VTPoints* points);
	// As NewPoints(), but gives back the set no longer shown instead of
	// freeing it (the new one itself when the window is going, null for
	// null): a caller that shows set after set of one size can build each
	// in the memory of the one before.
	VTPoints* ExchangePoints(VTPoints* points);
	// The set shown now, in its own coordinates, or null before the first.
	// Read without a lock: only a hand-over replaces it, so the thread that
	// hands sets over may read it safely.
	const VTPoints* CurrentPoints() const { return fCurrent.get(); }

	// How the next frame looks at its set; from any thread.
	ViewPicture CurrentView();
	// A copy of the frame shown now, or null before the first; from any
	// thread. The caller owns it.
	BBitmap* CopyPicture();
	// Who gets 'VwEx' when the user asks to export the morph; none by
	// default, and then the item is disabled.
	void SetMorphExporter(BMessenger exporter);
	// Writes the frame shown now as a PNG file, or says why it cannot.
	void SavePicture(const char* path);

private:
	friend class VTLView;
	friend struct ViewWindowTester;

	// One frame of the drawing thread, steps 1 to 7, without its pause;
	// false when the frame was abandoned because the window is going.
	bool _DrawFrame();
	// Step 2: a new bitmap at the drawing view's size. Entered and left with
	// the buffer lock held; false when the frame had to be abandoned
	// because the window is going (the buffer lock is then not held).
	bool _Reconfigure();
	// Step 4: the rasterizer for the bitmap's pixel format, if any.
	void _Rasterize();
	// Part of step 4: a clear of the whole bitmap in place of erasing the
	// last frame's dots one by one, where that is less work.
	void _ClearIfCheaper();
	// Step 6, in two halves around the drawing: the angles advance and the
	// current set is turned, scaled and projected for the next frame; the
	// second half swaps the result in.
	struct NextFrame {
		VTPoints* transformed = nullptr;
		uint64 serial = 0; // of the set its colours are from
		BPoint* positions = nullptr;
		uint32 count = 0;
	};
	void _StartNextFrame(NextFrame& next);
	void _FinishNextFrame(NextFrame& next);
	// Locks the window in slices, re-checking the quit flag after each
	// one; false once the flag is set (or the window is gone).
	bool _LockForDrawing();
	// The clock of the angles and of the mouse: system_time(), unless a
	// test has fixed it.
	bigtime_t _Now() const;
	// The radius a drag turns the cloud by; read with the window locked.
	float _TurningRadius() const;
	// Moves the angles into the base matrix; with the points lock held.
	void _FoldAngles();
	// The zoom times `factor`, within its limits.
	void _Zoom(float factor);
	// Turns the base by the angles about X and Y.
	void _Turn(float angleX, float angleY);
	// No turn, the first spin, no zoom.
	void _ResetView();
	// The matrix of the next frame for a picture of the radius; with the
	// points lock held.
	VTMatrix _ViewMatrix(int32 radius) const;
	// The menu of the right button, at a point of the screen.
	void _ShowContextMenu(BPoint where);
	void _ShowSavePanel();

	// The threads, and what they tell each other without a lock.
	std::atomic<bool> fQuit;
	std::atomic<bool> fConnected;
	thread_id fDrawingThread;
	// The threads that draw large frames with the drawing thread; made
	// before it starts, deleted after it ended.
	std::unique_ptr<FramePool> fPool;
	sem_id fChangeSemaphore;
	// Frames copied into the picture so far, for telling the frame rate.
	std::atomic<uint64> fFramesShown;
	// Negative for the system clock; otherwise the time _Now() gives.
	std::atomic<bigtime_t> fFixedTime;

	// Guarded by fBufferLock: the drawing target.
	BLocker fBufferLock;
	Draw3D fRecord;
	bool fReconfigure;
	std::unique_ptr<BBitmap> fBitmap;
	// The bitmap's frame (at the screen's pixels) as the drawing target
	// was last built.
	BRect fPictureFrame;
	BScreen fScreen;

	// Guarded by fPointsLock: the set shown and how it turns.
	BLocker fPointsLock;
	std::unique_ptr<VTPoints> fCurrent;
	// Counts the sets handed over.
	uint64 fCurrentSerial;
	float fAngleX;
	float fSpeedX;
	float fAngleY;
	float fSpeedY;
	bigtime_t fLastTime;
	VTMatrix fBase;
	// The picture's scale over the fitted size.
	float fZoom;
	// Of the set the record's transformed set has its colours from.
	uint64 fTransformedSerial;
	// The transformed set and the positions of the frame before last, whose
	// memory the next frame takes; the drawing thread's alone.
	std::unique_ptr<VTPoints> fSpare;
	uint64 fSpareSerial;
	std::unique_ptr<BPoint[]> fSparePositions;
	uint32 fSparePositionsCount;
	// How many positions the record's two arrays hold: the counts the
	// record keeps may be set to 0 (a cleared picture erases nothing)
	// while the memory stays whole for the frame after next.
	uint32 fDrawnPositionsSize;
	uint32 fNextPositionsSize;

	// The window's own, changed and read with the window locked.
	// The radius in the window's units (the record's is in the bitmap's
	// pixels).
	float fTurningRadius;
	VTLView* fView;
	BStringView* fStatus;
	std::unique_ptr<BFilePanel> fSavePanel;
	BMessenger fExporter;
};

#endif
