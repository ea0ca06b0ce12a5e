// What the user is told when something fails.
#ifndef _ALERTS_H
#define _ALERTS_H

#include <SupportDefs.h>

// The form of every failure alert of the objects and the main window: one
// "Cancel", the usual width, the stop icon, run until it is answered.
void ShowFailureAlert(const char* title, const char* text);
// A short description of a status for the user ("Permission denied").
const char* StatusText(status_t status);

#endif
