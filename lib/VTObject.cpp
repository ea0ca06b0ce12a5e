/*
 * Gives derived objects their defaults: an empty point set and no panel.
 */
#include "VTObject.h"

#include "VTPoints.h"

VTObject::VTObject() : invoker() {}

VTObject::~VTObject() {}

VTPoints* VTObject::Update(float)
{
	return new VTPoints();
}

BView* VTObject::CreateView()
{
	return nullptr;
}
