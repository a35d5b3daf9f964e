#pragma once
// The library behind a bundle's exported RTAS entries (RTASEntry.cpp), callable without dlopen in tests.
#include <cstdint>

#include "rtasabi.h"

class CEffectGroup;
class CProcess;

// The entry passes the bundle's group factory, so a module that links the library pulls its group in.
int32_t RTASNewPlugIn(const char* bundlePath, int32_t abiVersion, CEffectGroup* (*groupFactory)());
int32_t RTASClosePlugIn();
int32_t RTASDispatch(int32_t selector, void* record);
const char* RTASGetBundleRef();
// The live process behind a handle, or null (for tests of the plug-in side).
CProcess* RTASFindProcess(int32_t instance);
