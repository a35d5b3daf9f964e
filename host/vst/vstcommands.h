#pragma once
// `tamblor info` and `tamblor process` for VST 2 bundles.
#include <cstdio>

#include "registry.h"

namespace tamblor::host {

bool vstProbe(const std::string& bundlePath);
int vstInfo(const CommandLine& cl);
int vstProcess(const CommandLine& cl);

}  // namespace tamblor::host
