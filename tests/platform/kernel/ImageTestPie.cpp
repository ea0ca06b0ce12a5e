// An executable with exported symbols that is left position-independent:
// the loader refuses it until its flag is cleared.
#include <cstdint>

extern "C" {
int32_t addOnType = 1;
}

int main()
{
	return 0;
}
