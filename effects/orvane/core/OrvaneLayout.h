#pragma once
// The phase scope's window as both builds lay it out: the box of every control, the parameter each
// slider shows and the bindings of the meters and the mode switch. The AudioUnit view and the VST editor
// both build from here; a row gives the VST editor a box of its own where its window differs. Plain data,
// no platform types.
#include <tamblor/windowlayout.h>

#include "OrvaneParams.h"

namespace orvane_layout {

using tamblor::Place;
using tamblor::Shows;
using tamblor::Text;
using Control = tamblor::ParamControl<const orvane_params::ParamDef*>;

// The parameters' sliders (each captioned with its name and unit), made after the right meter in both
// builds. The VST editor's is a pixel taller.
inline constexpr Control kControls[] = {
    {&orvane_params::kSamples, Shows::slider, {{25, 380, 340, 15}, {25, 380, 340, 16}}},
};

// The window: the AudioUnit view's pane is wider than what the controls cover.
inline constexpr Place kWindow{{0, 0, 465, 430}, {0, 0, 390, 430}};
inline constexpr Place kLogo{{5, 5, 380, 25}, {5, 5, 380, 26}};
inline constexpr Place kLeftMeter{{5, 35, 15, 361}};
inline constexpr Place kScope{{25, 35, 340, 340}};
inline constexpr Place kRightMeter{{370, 35, 15, 361}};
inline constexpr Place kModeSwitch{{5, 400, 60, 18}};
inline constexpr Place kColourButton{{370, 400, 15, 15}, {370, 400, 17, 17}};
inline constexpr Place kCredits{{0, 420, 390, 10}};

// The meters' and the mode switch's bindings in the view and tags in the editor: no parameter of either
// build, so they write nothing and open no gesture.
enum : long { kLeftMeterId = 901, kRightMeterId = 902, kModeSwitchId = 903 };

inline constexpr Text kLogoText{"+ o r v a n e"};
inline constexpr Text kCreditsText{"orvane phase scope - tamblor", "orvane  -  phase scope  -  tamblor audio tools"};
// The mode switch: off shows peaks, on the bits' activity.
inline constexpr Text kModeOff{"peak"};
inline constexpr Text kModeOn{"bits"};

}  // namespace orvane_layout
