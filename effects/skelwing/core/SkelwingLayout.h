#pragma once
// The pitch-shifting delay's window as both builds lay it out: the box of every control and the parameter
// it shows. The AudioUnit view and the VST editor both build from here; a row gives the VST editor a box of
// its own where its window differs. Plain data, no platform types.
#include <tamblor/windowlayout.h>

#include "SkelwingParams.h"

namespace skelwing_layout {

using tamblor::Place;
using tamblor::Shows;
using tamblor::Text;
using Control = tamblor::ParamControl<skw::ParameterID>;

// The parameters' controls, in the order both builds make them: the knobs (the AudioUnit view all of them
// before their captions, the VST editor each with its caption), then the switches. The VST editor's knobs
// are 66 square from a pixel further left, under captions 66 by 16, the last a pixel shorter.
// clang-format off
inline constexpr Control kControls[] = {
    {skw::kTime, Shows::knob, {{6, 36, 64, 64}, {5, 36, 66, 66}}, {{6, 102, 64, 14}, {5, 102, 66, 16}}},
    {skw::kPitchShift, Shows::knob, {{76, 36, 64, 64}, {75, 36, 66, 66}}, {{76, 102, 64, 14}, {75, 102, 66, 16}}},
    {skw::kFeedback, Shows::knob, {{146, 36, 64, 64}, {145, 36, 66, 66}}, {{146, 102, 64, 14}, {145, 102, 66, 16}}},
    {skw::kOctave, Shows::knob, {{216, 36, 64, 64}, {215, 36, 66, 66}}, {{216, 102, 64, 14}, {215, 102, 66, 16}}},
    {skw::kLoopDepth, Shows::knob, {{286, 36, 64, 64}, {285, 36, 66, 66}}, {{286, 102, 64, 14}, {285, 102, 66, 16}}},
    {skw::kMix, Shows::knob, {{356, 36, 64, 64}, {355, 36, 66, 66}}, {{356, 102, 64, 14}, {355, 102, 66, 15}}},
    {skw::kTimeLock, Shows::onOff, {{5, 122, 75, 18}}},
    {skw::kMidiTuning, Shows::onOff, {{85, 122, 80, 18}}},
};
// clang-format on

inline constexpr Place kWindow{{0, 0, 425, 155}};
inline constexpr Place kLogo{{5, 5, 415, 26}};
inline constexpr Place kColourButton{{400, 122, 18, 18}};
inline constexpr Place kCredits{{0, 145, 425, 10}};
inline constexpr Text kLogoText{"+ s k e l w i n g"};
inline constexpr Text kCreditsText{"skelwing pitch-shifting delay - tamblor",
                                   "skelwing  -  pitch-shifting delay  -  tamblor audio tools"};

}  // namespace skelwing_layout
