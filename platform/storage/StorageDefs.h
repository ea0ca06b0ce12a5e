// Limits, open modes and node kinds shared by the storage kit.
//
// The open modes combine one access mode (B_READ_ONLY, B_WRITE_ONLY or
// B_READ_WRITE) with any of the flags above it; the flags mean what their
// names say and map onto open(2) flags one for one, so
// B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE (0x601) opens a file for
// writing, creating it when missing and emptying it when present.
#ifndef _STORAGE_DEFS_H
#define _STORAGE_DEFS_H

#include <SupportDefs.h>

// Longest leaf name and longest path, each with its terminating NUL.
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024

enum {
	B_READ_ONLY = 0x0000,
	B_WRITE_ONLY = 0x0001,
	B_READ_WRITE = 0x0002,
	B_ACCESS_MODE_MASK = 0x0003,

	B_FAIL_IF_EXISTS = 0x0100,
	B_CREATE_FILE = 0x0200,
	B_ERASE_FILE = 0x0400,
	B_OPEN_AT_END = 0x0800,
};

// Kinds of node, as flags so that a caller can accept several at once.
// Every node that is neither a folder nor a symbolic link counts as a file.
enum node_flavor {
	B_FILE_NODE = 0x01,
	B_SYMLINK_NODE = 0x02,
	B_DIRECTORY_NODE = 0x04,
	B_ANY_NODE = 0x07,
};

#endif
