// An executable that is also an image: the tests load it with
// load_add_on() and look up what it exports.
#include <SupportDefs.h>

extern "C" {

int32 addOnType = 3;

int32 InstantiateValue()
{
	return 42;
}
}

int main()
{
	return InstantiateValue() == 42 ? 0 : 1;
}
