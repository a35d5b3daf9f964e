#pragma once
// The matrix's window as both builds lay it out: the box of every control and the parameter it shows.
// The AudioUnit view and the VST editor both build from here; a row gives the VST editor a box of its
// own where its window differs. Plain data, no platform types.
#include <tamblor/windowlayout.h>

#include "MatrixParams.h"

namespace matrix_layout {

using tamblor::Place;
using tamblor::Shows;
using tamblor::Text;
using Control = tamblor::ParamControl<matrix_params::Param>;

// The parameters' controls, in the order both builds make them (the AudioUnit view before its logo,
// the VST editor after it). The VST editor's sliders are a pixel taller.
inline constexpr Control kControls[] = {
    {matrix_params::kMidGain, Shows::slider, {{5, 40, 340, 15}, {5, 40, 340, 16}}},
    {matrix_params::kSideGain, Shows::slider, {{5, 60, 340, 15}, {5, 60, 340, 16}}},
    {matrix_params::kEncode, Shows::onOff, {{5, 79, 80, 18}}},
};

// The window: the AudioUnit view's pane is the dark scheme's, larger than what the controls cover.
inline constexpr Place kWindow{{0, 0, 465, 370}, {0, 0, 350, 110}};
inline constexpr Place kLogo{{5, 5, 340, 25}, {5, 5, 340, 26}};
inline constexpr Place kColourButton{{330, 80, 15, 15}, {330, 80, 17, 17}};
inline constexpr Place kCredits{{0, 100, 350, 10}};
inline constexpr Text kLogoText{"+ m a t r i x"};
inline constexpr Text kCreditsText{"+matrix mid/side matrix - tamblor"};

}  // namespace matrix_layout
