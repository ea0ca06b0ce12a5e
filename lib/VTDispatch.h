// Marks a hot loop to be compiled for plain x86-64 and for AVX2, with the
// version picked once at load time by the processor's features. The build
// stays portable: no instruction beyond the baseline runs on a processor
// without it. Internal to the library.
#ifndef _VT_DISPATCH_H
#define _VT_DISPATCH_H

// ThreadSanitizer builds keep one version: the load-time choice runs
// before the sanitizer's runtime is ready and would crash there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__)
#define VT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VT_CLONES
#endif

#endif
