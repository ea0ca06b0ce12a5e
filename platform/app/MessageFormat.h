// The flattened form of a message, version 1. Private to the platform.
//
// Every integer and length of the form is little-endian whatever the host,
// and nothing is aligned or padded:
//
//   header, kHeaderSize bytes
//     uint32  magic          kMagic: the bytes 'V' 'M' 'S' 'G'
//     uint16  version        kVersion
//     uint16  reserved       zero
//     uint32  what
//     int32   specifier      the current specifier: -1 for none, or an
//                            index into the field "specifiers"
//     uint32  total size     of the whole form, this header included
//     uint32  field count
//   then each field in the message's order, kFieldHeaderSize bytes and more
//     uint32  type           the type code
//     uint8   flags          kFieldFixedSize or zero; no other bit
//     uint8   name length    1 to B_FIELD_NAME_LENGTH
//     uint16  reserved       zero
//     uint32  item count     at least 1, at most INT32_MAX
//     uint32  data size      bytes of all items together
//     name                   the name's bytes, no NUL in them or after them
//     item sizes             a fixed-size field: one uint32, the size of
//                            every item; otherwise one uint32 per item
//     data                   the items back to back
//
// Items are their own bytes. A nested message (B_MESSAGE_TYPE) is an item
// holding its own flattened form; a string (B_STRING_TYPE) item ends with
// its NUL; a ref (B_REF_TYPE) is an absolute folder path and a leaf name
// without slashes, each ending with its NUL, and nothing else; a
// messenger (B_MESSENGER_TYPE) is three little-endian int32:
// team, looper token, handler token. Numbers, points and rectangles are in
// the host's byte order, which is little-endian on every host the
// platform builds for (MessageFlatten.cpp checks this at compile time).
//
// A reader trusts nothing. It accepts a form only when the total size
// fits the bytes given and every field ends exactly where the next one
// begins, the last at the total size; a fixed-size field's count times
// its item size equals its data size; the variable sizes add up to the
// data size; names are valid and unique; the flags and reserved bits are
// zero; string items end with a NUL; ref items have the form above;
// nested messages are valid forms that fill their item exactly, at most
// kMaxNesting levels deep; and the specifier is -1 or names an item of a
// "specifiers" field of type B_MESSAGE_TYPE. Every count and size is
// checked against the bytes that remain before anything is allocated.
// These rules make the form canonical: a message read from a valid form
// flattens back to the same bytes.
#ifndef _MESSAGE_FORMAT_H
#define _MESSAGE_FORMAT_H

#include <SupportDefs.h>

namespace BPrivate {
namespace MessageFormat {

constexpr uint32 kMagic = 0x47534D56;  // "VMSG" read as little-endian
constexpr uint16 kVersion = 1;
constexpr size_t kHeaderSize = 24;
constexpr size_t kFieldHeaderSize = 16;

// The smallest field: its header, a one-byte name and one item size.
constexpr size_t kMinFieldSize = kFieldHeaderSize + 1 + 4;

constexpr uint8 kFieldFixedSize = 0x01;

// Nested messages deeper than this are refused, so that reading a form
// recurses a bounded number of times.
constexpr int32 kMaxNesting = 32;

// A form read from a stream may declare at most this many bytes; the
// reader refuses larger ones before it reads them.
constexpr uint32 kMaxStreamSize = 64u * 1024 * 1024;

}  // namespace MessageFormat
}  // namespace BPrivate

#endif
