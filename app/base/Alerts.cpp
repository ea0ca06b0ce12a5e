/*
 * Shows a failure to the user and supplies the words for a status code. The alert ends the busy
 * display of the calling thread, then holds that thread until it is answered.
 */
#include "Alerts.h"

#include "VTBusy.h"

#include <Alert.h>

void ShowFailureAlert(const char* title, const char* text)
{
	// While the alert waits for the user, the program is not busy.
	EndBusyWork();
	BAlert* alert = new BAlert(title, text, "Cancel", nullptr, nullptr,
	    B_WIDTH_AS_USUAL, B_STOP_ALERT);
	alert->Go();
}

// The texts are string literals, which callers must not free; codes without a case share the last
// one.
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
