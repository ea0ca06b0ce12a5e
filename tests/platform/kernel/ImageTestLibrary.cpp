// A shared library loaded as an image by the tests.
#include <SupportDefs.h>
#include <image.h>

extern "C" {

int32 addOnType = 1;

int32 InstantiateValue()
{
	return 7;
}

// Uses the platform library, so that the image depends on it and a lookup
// can tell the image's symbols from its dependency's.
image_id LoadNothing()
{
	return load_add_on(nullptr);
}
}
