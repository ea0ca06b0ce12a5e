/*
 * Reads a chosen file for the translators and puts failures into words for the user.
 * OpenTypedFile() yields the open file and its MIME type, and ReadWholeFile() then takes its
 * bytes, reporting progress to whatever scope watches the calling thread. The base translator
 * refuses every type, so a subclass has to override both CanHandleType() and Load() to receive
 * data.
 */
#include "VTObjectTrans.h"

#include "VTBusy.h"

#include <Alert.h>
#include <Entry.h>
#include <File.h>
#include <NodeInfo.h>

#include <algorithm>
#include <new>

BFilePanel* g_FilePanel = nullptr;

// The outputs are set only after the last piece has arrived, so a failure leaves the caller's
// values as they were.
status_t ReadWholeFile(
    BFile& file, std::unique_ptr<char[]>* data, unsigned long* size)
{
	off_t length = 0;
	if (file.GetSize(&length) != B_OK || length <= 0)
		return B_BAD_VALUE;
	std::unique_ptr<char[]> bytes(new (std::nothrow) char[size_t(length)]);
	if (bytes == nullptr)
		return B_IO_ERROR;
	// In pieces, so that a large file tells how far it has come.
	const off_t piece = off_t(16) << 20;
	// A file of 40 MiB is read as 16, 16 and 8 MiB, reporting 0.4, 0.8 and 1.
	for (off_t done = 0; done < length;) {
		const size_t want = size_t(std::min(piece, length - done));
		if (file.Read(bytes.get() + done, want) != ssize_t(want))
			return B_IO_ERROR;
		done += off_t(want);
		ReportProgress(float(double(done) / double(length)));
	}
	*data = std::move(bytes);
	*size = (unsigned long)length;
	return B_OK;
}

status_t OpenTypedFile(const entry_ref& ref, BFile* file, char* type)
{
	status_t status = file->SetTo(&ref, B_READ_ONLY);
	if (status != B_OK)
		return status;
	// The type is read through the open file, so this must follow a successful SetTo().
	BNodeInfo info(file);
	return info.GetType(type);
}

void ShowFailureAlert(const char* title, const char* text)
{
	// While the alert waits for the user, the program is not busy.
	EndBusyWork();
	BAlert* alert = new BAlert(title, text, "Cancel", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
}

const char* StatusText(status_t status)
{
	switch (status) {
	case B_OK:
		return "No error";
	case B_NO_MEMORY:
		return "Not enough memory";
	case B_PERMISSION_DENIED:
	case B_NOT_ALLOWED:
		return "Permission denied";
	case B_ENTRY_NOT_FOUND:
		return "No such file or folder";
	case B_NOT_A_DIRECTORY:
		return "Not a folder";
	case B_IS_A_DIRECTORY:
		return "Is a folder";
	case B_NAME_TOO_LONG:
		return "Name too long";
	case B_DEVICE_FULL:
		return "No space left on the disk";
	case B_READ_ONLY_DEVICE:
		return "The disk is read-only";
	case B_IO_ERROR:
		return "Input/output error";
	default:
		return "Unexpected error";
	}
}

VTObjectTranslator::VTObjectTranslator() {}

VTObjectTranslator::~VTObjectTranslator() {}

bool VTObjectTranslator::CanHandleType(const char*)
{
	return false;
}

void VTObjectTranslator::Load(const char*, const void*, unsigned long) {}
