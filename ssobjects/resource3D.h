// The reader of the objects stored in the screen-saver module.
//
// The module is a file with two resources of the platform's format:
// 'ULNG' id 0, the number of stored objects, an unsigned 32-bit integer in
// its first 4 bytes; and 'RAWT' id 0, one flattened message, the archive.
// Each stored object is a B_FLOAT_TYPE field of the archive, named after
// the object, whose first item holds its points: x, y and z as floats, 12
// bytes a point, in the machine's byte order. Item i of the
// B_RGB_COLOR_TYPE field "colors" holds the colours of object i, 4 bytes a
// point (red, green, blue, alpha). Objects are numbered in the order in
// which their float fields stand in the archive.
//
// A damaged module reads as far as it is sound: without 'ULNG' the count
// is 0; without a readable 'RAWT' the archive is empty, so every object
// has an empty name and no points. Bytes after the last whole point are
// ignored, and so are colours beyond the points. An object whose colour
// item holds fewer colours than it has points keeps only the points that
// have one: nothing is read past an item, and no colour is made up.
#ifndef _RESOURCE_3D_H
#define _RESOURCE_3D_H

#include <Message.h>
#include <Resources.h>
#include <SupportDefs.h>

class BFile;
class BString;
class VTPoints;

class Resource3D {
public:
	// Reads the resources of an opened file; the file may be closed after.
	explicit Resource3D(BFile* file);
	~Resource3D();

	// The number of stored objects as the module states it, which may
	// differ from the number it holds.
	uint32 CountObjects() const { return fCount; }
	// The number of stored objects the module really holds: no more than
	// it states, nor than its archive has. A damaged count (all ones, or
	// in the other byte order) makes no more of them.
	uint32 CountHeldObjects() const;
	// The display name of stored object i, or an empty string for none.
	void GetName(unsigned int index, BString& name);
	// A new set of stored object i's points, which the caller owns, or
	// null when the object has no points or no colours.
	VTPoints* GetData(unsigned int index);

private:
	BResources fResources;
	uint32 fCount;
	BMessage fArchive;
};

#endif
