#pragma once
// The spectral compander's window as both builds lay it out: the box of every control and the parameter it
// shows. The AudioUnit view and the VST editor both build from here; a row gives the VST editor a box of its
// own where its window differs, and says what only one of them has. Plain data, no platform types.
#include <tamblor/windowlayout.h>

#include "HalvikParams.h"

namespace halvik_layout {

using tamblor::Place;
using tamblor::Shows;
using tamblor::Text;

struct Control : tamblor::ParamControl<halvik::Param> {
    bool ratio = false;      // a knob that reads out the ratio
    long vstCaptionTag = 0;  // the VST editor's tag of a knob's caption
};

// The parameters' controls: the switches along the top of the knobs, then the knobs from left to right. The
// VST editor's knobs are 66 square, six pixels higher and spread further apart, its captions as wide as its
// knobs, and its invert switch a pixel narrower.
// clang-format off
inline constexpr Control kControls[] = {
    {{halvik::kLearnPeak, Shows::onOff, {{5, 250, 73, 18}}}},
    {{halvik::kLearnAvg, Shows::onOff, {{83, 250, 91, 18}}}},
    {{halvik::kReset, Shows::onOff, {{179, 250, 49, 18}}}},
    {{halvik::kLogScale, Shows::onOff, {{233, 250, 52, 18}}}},
    {{halvik::kStereoLink, Shows::onOff, {{290, 250, 73, 18}}}},
    {{halvik::kInvert, Shows::onOff, {{368, 250, 53, 18}, {368, 250, 52, 18}}}},
    {{halvik::kThreshold, Shows::knob,
      {{5, 275, 60, 60}, {5, 269, 66, 66}}, {{5, 335, 60, 15}, {5, 335, 66, 15}}}, false, 1000},
    {{halvik::kRatio, Shows::knob,
      {{75, 275, 60, 60}, {76, 269, 66, 66}}, {{75, 335, 60, 15}, {76, 335, 66, 15}}}, true, 1001},
    {{halvik::kAttack, Shows::knob,
      {{145, 275, 60, 60}, {147, 269, 66, 66}}, {{145, 335, 60, 15}, {147, 335, 66, 15}}}, false, 1002},
    {{halvik::kRelease, Shows::knob,
      {{215, 275, 60, 60}, {218, 269, 66, 66}}, {{215, 335, 60, 15}, {218, 335, 66, 15}}}, false, 1003},
    {{halvik::kTilt, Shows::knob,
      {{285, 275, 60, 60}, {289, 269, 66, 66}}, {{285, 335, 60, 15}, {289, 335, 66, 15}}}, false, 1000},
    {{halvik::kGain, Shows::knob,
      {{355, 275, 60, 60}, {360, 269, 66, 66}}, {{355, 335, 60, 15}, {360, 335, 66, 15}}}, false, 1004},
};
// clang-format on

// The window: the VST editor's is wider, and it shows a splash bitmap over its logo.
inline constexpr Place kWindow{{0, 0, 440, 370}, {0, 0, 445, 370}};
inline constexpr Place kLogo{{5, 5, 430, 25}, {5, 5, 435, 26}};
inline constexpr tamblor::Box kVstSplash{5, 5, 435, 25};
inline constexpr Place kSpectrum{{5, 35, 410, 210}, {5, 35, 415, 210}};
inline constexpr Place kMeter{{420, 40, 15, 205}, {425, 40, 17, 218}};
inline constexpr Place kColourButton{{420, 335, 15, 15}, {425, 335, 17, 17}};
inline constexpr Place kCredits{{0, 360, 440, 10}, {0, 360, 445, 10}};
inline constexpr Text kLogoText{halvik::kTitle};
inline constexpr Text kCreditsText{"halvorn spectral compander - tamblor",
                                   "halvorn  -  spectral compander  -  tamblor audio tools"};

}  // namespace halvik_layout
