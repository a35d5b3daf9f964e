#pragma once
// `tamblor info` and `tamblor process` for AudioUnit bundles.
#include "registry.h"

namespace tamblor::host {

bool auProbe(const std::string& bundlePath);
int auInfo(const CommandLine& cl);
int auProcess(const CommandLine& cl);

}  // namespace tamblor::host
