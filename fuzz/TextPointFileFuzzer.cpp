// Feeds arbitrary bytes to the text object as the contents of a text
// point file, then asks it for its points, as the main window does.
#include <Alert.h>
#include <VTPoints.h>
#include <VTTextObject.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	// A malformed file says so in an alert; nobody is there to answer it.
	BPrivate::SetAlertHandler([](const BAlert&) { return int32(0); });
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	VTTextObject object;
	object.Load("text/plain", data, size);
	VTPoints* points = object.Update(0);
	if (points == nullptr)
		abort();
	delete points;
	return 0;
}
