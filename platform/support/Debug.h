// One assertion macro for broken invariants. Expected failures (files,
// settings, peers) return a status instead and never reach it.
#ifndef _VT_DEBUG_H
#define _VT_DEBUG_H

#include <cstdio>
#include <cstdlib>

#define VT_ASSERT(condition)                                                  \
	do {                                                                      \
		if (!(condition)) {                                                   \
			std::fprintf(stderr, "%s:%d: assertion failed: %s\n", __FILE__, \
				__LINE__, #condition);                                        \
			std::abort();                                                     \
		}                                                                     \
	} while (false)

#endif
