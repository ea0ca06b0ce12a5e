// The colour tables of an 8-bit screen.
//
// An 8-bit screen shows 256 palette colours. Drawing code picks an index
// through the screen's index map, a table from every 15-bit RGB value
// (red in bits 14 to 10, green in bits 9 to 5, blue in bits 4 to 0) to the
// nearest palette entry. Each 5-bit channel v stands for the 8-bit value
// (v << 3) | (v >> 2), so 0 and 31 reach 0 and 255 exactly; nearest means
// the smallest squared distance in RGB, and ties go to the lowest index.
//
// The platform's default palette is a 6x6x6 colour cube followed by a
// ramp of 40 greys:
//   - index 36r + 6g + b (r, g, b from 0 to 5) is the colour
//     (51r, 51g, 51b), so index 0 is black and 215 white;
//   - index 216 + i (i from 0 to 39) is the grey (i + 1) x 255 / 41,
//     rounded to nearest, which falls between the cube's six greys.
// Index 0 being black matters: a cleared 8-bit buffer shows black.
// Every entry is opaque.
#ifndef _COLOR_MAP_H
#define _COLOR_MAP_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

// Fills the 32,768 entries of an index map for the given palette.
void build_index_map(const rgb_color (&palette)[256], uint8 (&indexMap)[32768]);

// Fills a palette with the platform's default 256 colours.
void get_default_palette(rgb_color (&palette)[256]);

#endif
