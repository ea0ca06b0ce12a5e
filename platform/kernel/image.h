// Add-on images: shared objects loaded into the running program, and the
// symbols they export under plain names.
//
// An image is any ELF shared object that the dynamic loader accepts: a
// shared library, or an executable linked with its symbols exported and
// made loadable after linking (the build's vtl_make_loadable()). Each
// successful load_add_on() gives a new small positive id that holds one
// reference of the loader on the object, so loading the same file twice
// gives two ids that are unloaded one by one. Ids live in one process-wide
// table guarded by a mutex and are never reused, so a stale or repeated
// unload_add_on() is detected and answered with B_BAD_IMAGE_ID.
//
// get_image_symbol() finds only symbols defined by the image itself, not by
// the libraries it depends on, and checks their kind: B_SYMBOL_TYPE_TEXT
// asks for a function, B_SYMBOL_TYPE_DATA for a variable, and
// B_SYMBOL_TYPE_ANY for either. A symbol of the other kind is missing.
#ifndef _IMAGE_H
#define _IMAGE_H

#include <SupportDefs.h>

typedef int32 image_id;

enum {
	B_SYMBOL_TYPE_DATA = 0x1,
	B_SYMBOL_TYPE_TEXT = 0x2,
	B_SYMBOL_TYPE_ANY = 0x5,
};

// The new image's id, or a negative status: B_BAD_VALUE for a null or empty
// path, B_ENTRY_NOT_FOUND for a file that is not there, B_NOT_AN_EXECUTABLE
// for a file that is not an ELF shared object of this machine or whose
// segments are not all inside the file, B_MISSING_LIBRARY when the loader
// refuses the file (a library it needs is missing, or it is an executable
// that was not made loadable), or B_NO_MEMORY.
image_id load_add_on(const char* path);

// B_OK, or B_BAD_IMAGE_ID for an id that is not loaded.
status_t unload_add_on(image_id image);

// Sets *location to the symbol's address and returns B_OK; B_BAD_IMAGE_ID
// for an id that is not loaded, B_BAD_VALUE for a null name or location or
// an unknown symbol type, and B_MISSING_SYMBOL when the image defines no
// symbol of that name and kind. *location is left alone on failure.
status_t get_image_symbol(
    image_id image, const char* name, int32 symbolType, void** location);

#endif
