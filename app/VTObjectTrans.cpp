#include "VTObjectTrans.h"

BFilePanel* g_FilePanel = nullptr;

VTObjectTranslator::VTObjectTranslator() {}

VTObjectTranslator::~VTObjectTranslator() {}

bool VTObjectTranslator::CanHandleType(const char*)
{
	return false;
}

void VTObjectTranslator::Load(const char*, const void*, unsigned long) {}
