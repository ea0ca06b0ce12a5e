// Exporting a morph: frames at evenly spaced morph positions from 0 (the
// first set) to 1 (the second), written into a folder as PNG pictures of
// the view or as text point files, on a thread of their own.
//
// The exporter works on copies of both sets and of the view, taken when
// it is made, so the windows go on while it runs. It tells its target of
// every frame written ('MxFr', "frame" = frames written so far, "count")
// and once of the end ('MxDn', "status" = B_OK, B_CANCELED or the error
// that stopped it, "frame" = frames written, "path" = the file that
// failed, when one did).
#ifndef _MORPH_EXPORT_H
#define _MORPH_EXPORT_H

#include <VTPicture.h>

#include <Messenger.h>
#include <OS.h>
#include <SupportDefs.h>
#include <VTPoints.h>

#include <atomic>
#include <string>

enum {
	kMsgExportFrame = 'MxFr',
	kMsgExportDone = 'MxDn',
};

// The frame counts an export may ask for.
extern const int32 g_MinExportFrames;
extern const int32 g_MaxExportFrames;

enum export_kind {
	EXPORT_PICTURES, // PNG pictures of the view
	EXPORT_POINTS,   // text point files
	EXPORT_PLY,      // the other tools' point files (CloudWriter.h)
	EXPORT_PCD,
	EXPORT_XYZ,
};

class MorphExporter {
public:
	// A far cloud's `shift` (three doubles, or null) goes back into the
	// point files of the other tools' formats.
	MorphExporter(const VTPoints& from, const VTPoints& to,
	    const ViewPicture& view, const double* shift = nullptr);
	// Cancels and waits for the thread.
	~MorphExporter();

	// Starts writing `count` frames (g_MinExportFrames ... g_MaxExportFrames)
	// into the folder. B_BAD_VALUE for a count out of range or an empty
	// folder, B_BUSY while an export runs, or the error of starting.
	status_t Start(
	    int32 count, export_kind kind, const char* folder, BMessenger target);
	// Asks the running export to stop after the frame being written.
	void Cancel();
	// Waits for the export's end; at once when none runs.
	void Wait();

	// The name of frame `index` (from 0) of `count`: "morph-0001.png" and
	// on, with as many digits as the count needs and at least four, so
	// that the names sort in the order of the frames, and the extension of
	// the kind's files.
	static std::string FrameName(int32 index, int32 count, export_kind kind);
	// The morph position of frame `index`: 0 for the first, 1 for the
	// last, evenly spaced between.
	static float FramePosition(int32 index, int32 count);

private:
	static int32 _Thread(void* data);
	void _Run();

	VTPoints fFrom;
	VTPoints fTo;
	double fShift[3] = {0, 0, 0};
	ViewPicture fView;
	int32 fCount;
	export_kind fKind;
	std::string fFolder;
	BMessenger fTarget;
	thread_id fThread;
	std::atomic<bool> fCancel;
};

#endif
