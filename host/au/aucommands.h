#pragma once
// `tamblor info` and `tamblor process` for AudioUnit bundles.
#include <string>

#include "options.h"
#include "registry.h"

namespace tamblor::host {

class AUUnit;

// --load-state, --preset and --set, in that order, as a user would set up a unit: the one reading
// of AudioUnit settings for every command. --set values are in the parameter's own units (or one
// of its value names, or on/off for a switch), refused outside its range.
bool applyAUSettings(AUUnit& unit, const ProcessOptions& options, std::string& error);

bool auProbe(const std::string& bundlePath);
int auInfo(const CommandLine& cl);
int auProcess(const CommandLine& cl);

}  // namespace tamblor::host
