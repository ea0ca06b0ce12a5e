// An object built from the bytes of a file.
//
// The main window offers the whole content of a file that is not an add-on
// to each translator in turn: the first whose CanHandleType() accepts the
// file's MIME type gets the bytes through Load(). Load() reads the data and
// keeps no pointer into it; it reports its own failures and returns
// nothing. The base accepts no type and loads nothing.
#ifndef _VT_OBJECT_TRANS_H
#define _VT_OBJECT_TRANS_H

#include <SupportDefs.h>
#include <VTObject.h>

class VTObjectTranslator : public VTObject {
public:
	VTObjectTranslator();
	virtual ~VTObjectTranslator();

	// Whether the object can read data of this MIME type.
	virtual bool CanHandleType(const char* type);
	// Replaces the object's content with what the data describes.
	virtual void Load(const char* type, const void* data, unsigned long length);
};

#endif
