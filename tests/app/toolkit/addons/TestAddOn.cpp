// An object add-on for the tests of the main window, built in several
// flavours (tests/app/CMakeLists.txt) that the definitions choose:
//   ADD_ON_TYPE        the value of addOnType; none without it
//   NO_INSTANTIATE     leaves InstantiateObject out
//   NULL_OBJECT        InstantiateObject answers null
//   PANEL_WIDTH        the width of the object's panel; none without it
//   THROWS_IN          where the add-on throws: 1 InstantiateObject, 2 the
//                      object's CreateView, 3 its Update
// The object's set is a ring of 100 points.
#include <VTObject.h>
#include <VTPoints.h>
#include <View.h>

#include <stdexcept>

#ifndef THROWS_IN
#define THROWS_IN 0
#endif

namespace {

class TestObject : public VTObject {
public:
	VTPoints* Update(float) override
	{
		if (THROWS_IN == 3)
			throw std::runtime_error("no points today");
		return new VTPoints(VTPoints::Circle(100));
	}
	BView* CreateView() override
	{
		if (THROWS_IN == 2)
			throw std::runtime_error("no panel today");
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
	if (THROWS_IN == 1)
		throw std::runtime_error("no object today");
#ifdef NULL_OBJECT
	return nullptr;
#else
	return new TestObject;
#endif
}
#endif
}
