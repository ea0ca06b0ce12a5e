// An object add-on for the tests of the main window, built in several
// flavours (tests/app/CMakeLists.txt) that the definitions choose:
//   ADD_ON_TYPE        the value of addOnType; none without it
//   NO_INSTANTIATE     leaves InstantiateObject out
//   NULL_OBJECT        InstantiateObject answers null
//   PANEL_WIDTH        the width of the object's panel; none without it
// The object's set is a ring of 100 points.
#include <VTObject.h>
#include <VTPoints.h>
#include <View.h>

namespace {

class TestObject : public VTObject {
public:
	VTPoints* Update(float) override
	{
		return new VTPoints(VTPoints::Circle(100));
	}
	BView* CreateView() override
	{
#ifdef PANEL_WIDTH
		return new BView(BRect(0, 0, PANEL_WIDTH, 40), "test add-on panel",
		    B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
#else
		return nullptr;
#endif
	}
};

} // namespace

extern "C" {

#ifdef ADD_ON_TYPE
_EXPORT int32 addOnType = ADD_ON_TYPE;
#endif

#ifndef NO_INSTANTIATE
_EXPORT VTObject* InstantiateObject()
{
#ifdef NULL_OBJECT
	return nullptr;
#else
	return new TestObject;
#endif
}
#endif
}
