/*
 * Renders or writes a morph frame by frame on a low-priority thread: each pass names the file,
 * builds the point set for that position, writes it and messages the target. Start() fills in the
 * run's settings before it resumes the thread, which then reads them without a lock; a stop
 * request reaches it through the atomic fCancel. Wait() must follow each run before the next
 * Start().
 */
#include "MorphExport.h"

#include <VTTextObject.h>

#include <Bitmap.h>
#include <Message.h>

#include <algorithm>
#include <memory>
#include <new>

const int32 g_MinExportFrames = 2;
const int32 g_MaxExportFrames = 1000;

MorphExporter::MorphExporter(const VTPoints& from, const VTPoints& to,
    const ViewPicture& view, const double* shift)
    : fFrom(from), fTo(to), fView(view), fCount(0), fKind(EXPORT_PICTURES),
      fThread(-1), fCancel(false)
{
	if (shift != nullptr)
		std::copy(shift, shift + 3, fShift);
}

MorphExporter::~MorphExporter()
{
	// The thread works on this object's members, so it must have ended before they are destroyed;
	// cancelling first keeps the wait to about one frame.
	Cancel();
	Wait();
}

status_t MorphExporter::Start(
    int32 count, export_kind kind, const char* folder, BMessenger target)
{
	if (count < g_MinExportFrames || count > g_MaxExportFrames
	    || folder == nullptr || *folder == '\0')
		return B_BAD_VALUE;
	// fThread keeps its id after the thread has finished, so this also refuses a new run until
	// Wait() has cleared it.
	if (fThread >= 0)
		return B_BUSY;
	fCount = count;
	fKind = kind;
	fFolder = folder;
	fTarget = target;
	// A cancel left over from an earlier run would otherwise end this one before its first frame.
	fCancel = false;
	fThread = spawn_thread(_Thread, "morph export", B_LOW_PRIORITY, this);
	if (fThread < 0)
		return fThread;
	const status_t status = resume_thread(fThread);
	if (status != B_OK)
		fThread = -1;
	return status;
}

void MorphExporter::Cancel()
{
	fCancel = true;
}

void MorphExporter::Wait()
{
	if (fThread < 0)
		return;
	status_t ignored;
	wait_for_thread(fThread, &ignored);
	fThread = -1;
}

namespace {

cloud_write_format WriteFormatOf(export_kind kind)
{
	switch (kind) {
	case EXPORT_PLY:
		return kWritePlyBinary;
	case EXPORT_PCD:
		return kWritePcdBinary;
	case EXPORT_XYZ:
		return kWriteXyz;
	default:
		return kWriteTextPoints;
	}
}

} // namespace

std::string MorphExporter::FrameName(int32 index, int32 count, export_kind kind)
{
	std::string number = std::to_string(int64(index) + 1);
	// Frame 11 of 250 becomes "0012": the count needs three digits, but four is the minimum.
	size_t digits = std::to_string(count).size();
	digits = std::max<size_t>(digits, 4);
	if (number.size() < digits)
		number.insert(0, digits - number.size(), '0');
	return "morph-" + number
	       + (kind == EXPORT_PICTURES ? ".png"
	                                  : ExtensionOf(WriteFormatOf(kind)));
}

float MorphExporter::FramePosition(int32 index, int32 count)
{
	// The ends exactly: the morph is then a copy of either set.
	if (index <= 0 || count < 2)
		return 0.0f;
	if (index >= count - 1)
		return 1.0f;
	// With 5 frames, index 1 gives 1/4 = 0.25.
	return float(double(index) / double(count - 1));
}

int32 MorphExporter::_Thread(void* data)
{
	static_cast<MorphExporter*>(data)->_Run();
	return 0;
}

void MorphExporter::_Run()
{
	status_t status = B_OK;
	int32 written = 0;
	std::string failed;
	for (int32 i = 0; i < fCount && status == B_OK; i++) {
		if (fCancel) {
			status = B_CANCELED;
			break;
		}
		const std::string path = fFolder + "/" + FrameName(i, fCount, fKind);
		// An exception that left the thread function would end the whole program, so running out
		// of memory becomes a status.
		try {
			VTPoints frame
			    = VTPoints::Morphing(fFrom, fTo, FramePosition(i, fCount));
			if (fKind != EXPORT_PICTURES) {
				status = WriteCloudFile(
				    path.c_str(), frame, WriteFormatOf(fKind), fShift);
			} else {
				std::unique_ptr<BBitmap> picture(
				    RenderViewPicture(frame, fView));
				status = picture != nullptr
				             ? WritePNGFile(path.c_str(), picture.get())
				             : B_NO_MEMORY;
			}
		} catch (const std::bad_alloc&) {
			status = B_NO_MEMORY;
		}
		if (status != B_OK) {
			failed = path;
			break;
		}
		written++;
		BMessage progress(kMsgExportFrame);
		progress.AddInt32("frame", written);
		progress.AddInt32("count", fCount);
		fTarget.SendMessage(&progress);
	}
	// Sent however the loop ended: if the third of 5 frames fails, "frame" is 2 and "path" names
	// the third file; a cancel carries no path.
	BMessage done(kMsgExportDone);
	done.AddInt32("status", status);
	done.AddInt32("frame", written);
	if (!failed.empty())
		done.AddString("path", failed.c_str());
	fTarget.SendMessage(&done);
}
