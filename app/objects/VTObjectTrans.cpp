/*
 * Inert defaults: a translator that overrides neither method refuses each type and ignores data.
 */
#include "VTObjectTrans.h"

VTObjectTranslator::VTObjectTranslator() {}

VTObjectTranslator::~VTObjectTranslator() {}

bool VTObjectTranslator::CanHandleType(const char*)
{
	return false;
}

void VTObjectTranslator::Load(const char*, const void*, unsigned long) {}
