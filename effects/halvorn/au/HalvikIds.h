#pragma once
// halvorn-au's ids, in one place for the unit and its view: the parameters, and the properties
// through which the view reads the display and the curves and completes the learn and reset cycles.
#include <cstdint>

#include "HalvikParams.h"

namespace halvik {

// The parameter ids are the compander's controls, Param in the table of its parameters.

enum Property : uint32_t {
    kDisplayProperty = 64000,       // the display record, announced once per analysis window
    kChannelCountProperty = 64003,  // 0 until the unit is initialised
    kResetDoneProperty = 64100,     // the view saw the reset switch: the unit returns it to 0
    kLearnDoneProperty = 64101,     // the view saw a learning pass end: the unit ends it
    kSpectrumInLProperty = 64102,
    kSpectrumInRProperty = 64103,
    kSpectrumOutLProperty = 64104,
    kSpectrumOutRProperty = 64105,
    kTweakLProperty = 64106,
    kTweakRProperty = 64107,
    kTiltProperty = 64108,
};

}  // namespace halvik
