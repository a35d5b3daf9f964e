#pragma once
// The compander's window as both builds lay it out: the box of every control and the parameter it shows.
// The AudioUnit view and the VST editor both build from here; a row gives the VST editor a box of its own
// where its window differs. Plain data, no platform types.
#include <tamblor/windowlayout.h>

#include "CompandParams.h"

namespace compand_layout {

using tamblor::Place;
using tamblor::Shows;
using tamblor::Text;
using Control = tamblor::ParamControl<compandparams::Param>;

// The parameters' controls: the knobs from left to right, then the switches. The AudioUnit view makes the
// switches first, then every caption, then the knobs; the VST editor each knob with its caption, then the
// switches. The VST editor's knobs are 66 square, its captions 66 wide and six pixels lower, the makeup
// gain's wider and further left.
// clang-format off
inline constexpr Control kControls[] = {
    {compandparams::kRatio, Shows::knob,
     {{5, 170, 60, 60}, {5, 170, 66, 66}}, {{5, 230, 60, 15}, {5, 236, 66, 15}}},
    {compandparams::kThreshold, Shows::knob,
     {{75, 170, 60, 60}, {75, 170, 66, 66}}, {{75, 230, 60, 15}, {75, 236, 66, 15}}},
    {compandparams::kAttack, Shows::knob,
     {{145, 170, 60, 60}, {145, 170, 66, 66}}, {{145, 230, 60, 15}, {145, 236, 66, 15}}},
    {compandparams::kRelease, Shows::knob,
     {{215, 170, 60, 60}, {215, 170, 66, 66}}, {{215, 230, 60, 15}, {215, 236, 66, 15}}},
    {compandparams::kSoftKnee, Shows::knob,
     {{285, 170, 60, 60}, {285, 170, 66, 66}}, {{285, 230, 60, 15}, {285, 236, 66, 15}}},
    {compandparams::kMakeupGain, Shows::knob,
     {{355, 170, 60, 60}, {355, 170, 66, 66}}, {{355, 230, 60, 15}, {350, 236, 79, 15}}},
    {compandparams::kStereoLinked, Shows::onOff, {{5, 250, 85, 18}}},
    {compandparams::kRmsOrPeak, Shows::onOff, {{105, 250, 85, 18}}},
};
// clang-format on

// The window, with its magic eyes: input level, gain, output level. The AudioUnit view is a little narrower.
inline constexpr Place kWindow{{0, 0, 420, 285}, {0, 0, 424, 285}};
inline constexpr Place kLogo{{5, 5, 410, 25}, {5, 5, 414, 26}};
inline constexpr Place kInputEye{{5, 35, 130, 130}, {5, 35, 134, 134}};
inline constexpr Place kGainEye{{145, 35, 130, 130}, {145, 35, 134, 134}};
inline constexpr Place kOutputEye{{285, 35, 130, 130}, {285, 35, 134, 134}};
inline constexpr Place kColourButton{{395, 250, 18, 18}, {395, 250, 17, 17}};
inline constexpr Place kCredits{{0, 275, 420, 10}, {0, 275, 424, 10}};
inline constexpr Text kLogoText{"+ c o m p a n d ", "+ c o m p a n d"};
inline constexpr Text kCreditsText{"compand - tamblor", "compand  -  compressor and expander  -  tamblor audio tools"};

}  // namespace compand_layout
