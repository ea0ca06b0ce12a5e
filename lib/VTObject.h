// The base class of every source of points.
//
// An object yields a fresh point set on each Update(), which the caller
// owns, and may offer a settings panel through CreateView(). Its owner
// gives the public invoker a message and a target; the object, or its
// panel, calls invoker.Invoke() whenever its settings change so that the
// owner asks for a new set. Objects are used from one thread only.
#ifndef _VT_OBJECT_H
#define _VT_OBJECT_H

#include <Invoker.h>
#include <SupportDefs.h>

// A settings panel; defined by the interface kit, only passed on here.
class BView;
class VTPoints;

class _EXPORT VTObject {
public:
	VTObject();
	// Destroys the invoker and the message the owner gave it.
	virtual ~VTObject();

	// A new set that the caller owns and deletes; never null. The base class
	// gives an empty set. The argument is not used by any object so far.
	virtual VTPoints* Update(float value);
	// A new panel that the caller owns, or null when there is nothing to
	// set. The base class has none.
	virtual BView* CreateView();

	BInvoker invoker;

private:
	VTObject(const VTObject&) = delete;
	VTObject& operator=(const VTObject&) = delete;
};

#endif
