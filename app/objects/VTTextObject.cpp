/*
 * Holds the point set read from a text file, and writes point sets back to disk. LoadNamed() runs
 * Load(), which parses the bytes into fPoints, then settles the name and refreshes the panel;
 * Update() hands out copies of fPoints. The save functions work on the set passed to them and
 * share no state with the object.
 */
#include "VTTextObject.h"

#include "VTTO_ConfigView.h"

#include <Alerts.h>

#include <MimeType.h>
#include <VTPoints.h>

#include <algorithm>
#include <string>

namespace {

const char* const s_loaderTitle = "Vantrel text loader";
const char* const s_invalidFile = "Invalid file!";
const char* const s_endTooSoon
    = "Error in file! (end of file reached too soon)";
const char* const s_toolkitTitle = "Vantrel Toolkit";
const char* const s_nothingToSave = "Nothing to save!";
const char* const s_unableToCreate = "Unable to create file!";
const char* const s_textType = "text/plain";

} // namespace

VTTextObject::VTTextObject() : configView(nullptr) {}

VTTextObject::~VTTextObject() = default;

VTPoints* VTTextObject::Update(float)
{
	// A copy, so that the loaded set stays here for the next Update().
	return fPoints != nullptr ? new VTPoints(*fPoints) : new VTPoints();
}

BView* VTTextObject::CreateView()
{
	configView = new VTTO_ConfigView(this);
	return configView;
}

void VTTextObject::LoadNamed(
    const char* name, const char* type, const void* data, unsigned long length)
{
	Load(type, data, length);
	// Load() returns nothing, so fPoints tells whether it worked; this test must come after it.
	fName = fPoints != nullptr && name != nullptr ? name : "";
	if (configView != nullptr)
		configView->Refresh();
}

bool VTTextObject::CanHandleType(const char* type)
{
	return TakesType(type);
}

bool VTTextObject::TakesType(const char* type)
{
	return BMimeType(s_textType) == type;
}

void VTTextObject::Load(const char*, const void* data, unsigned long length)
{
	// A failed load leaves the object empty, so the old set goes first.
	fPoints.reset();
	// Null data counts as 0 bytes whatever the length says, so null with length 10 gives size 0.
	const uint32 size
	    = data != nullptr ? uint32(std::min<unsigned long>(length, UINT32_MAX))
	                      : 0;
	VTPoints* read = nullptr;
	const text_read_outcome outcome
	    = ReadTextPoints(static_cast<const char*>(data), size, &read);
	fPoints.reset(read);
	switch (outcome) {
	case kTextRead:
	case kTextBadLine:
		break;
	case kTextInvalid:
		ShowFailureAlert(s_loaderTitle, s_invalidFile);
		break;
	case kTextEndTooSoon:
		ShowFailureAlert(s_loaderTitle, s_endTooSoon);
		break;
	}
}

bool VTTextObject::ReadLine(BString& line, VTTO_BufferInfo* info)
{
	if (info == nullptr || info->start == nullptr)
		return false;
	const char* const end = info->start + info->size;
	// A cursor outside the data, or at its end, stops here before any byte is read.
	if (info->current < info->start || info->current >= end)
		return false;
	const char* begin;
	const char* lineEnd;
	if (!NextTextLine(&info->current, end, &begin, &lineEnd))
		return false;
	// BString takes a signed 32-bit length, so a longer line is cut at INT32_MAX bytes.
	line.SetTo(begin, int32(std::min<ptrdiff_t>(lineEnd - begin, INT32_MAX)));
	return true;
}

status_t SaveTextPointFile(const char* path, const VTPoints* points)
{
	return SavePointFile(path, points, kWriteTextPoints);
}

status_t SavePointFile(const char* path, const VTPoints* points,
    cloud_write_format format, const double* shift)
{
	std::string problem;
	// Stays the result for a null or empty set, since the writer is then not called.
	status_t status = B_BAD_VALUE;
	if (points == nullptr || points->CountPoints() == 0) {
		problem = s_nothingToSave;
	} else if ((status = WriteCloudFile(path, *points, format, shift))
	           != B_OK) {
		// Which file, and why, below the usual first line.
		problem = std::string(s_unableToCreate) + "\n"
		          + (path != nullptr ? path : "") + ": " + StatusText(status);
	}
	if (!problem.empty())
		ShowFailureAlert(s_toolkitTitle, problem.c_str());
	return status;
}
