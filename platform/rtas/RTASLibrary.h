#pragma once
// The library behind a bundle's exported RTAS entries (RTASEntry.cpp), callable without dlopen in tests.
#include <cstdint>

#include "rtasabi.h"

class CProcess;

int32_t RTASNewPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t RTASClosePlugIn();
int32_t RTASDispatch(int32_t selector, void* record);
const char* RTASGetBundleRef();
// The live process behind a handle, or null (for tests of the plug-in side).
CProcess* RTASFindProcess(int32_t instance);
