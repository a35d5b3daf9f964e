#pragma once
// Where a control sits in the window of an effect that has both builds: each effect's layout lists its
// controls once, and the AudioUnit view and the VST editor both build from it. Boxes are x, y, width and
// height in pixels from the window's top left; the AudioUnit controls take them as they are, the VST
// editor's rectangles run from (x, y) to (x + width, y + height).
namespace tamblor {

struct Box {
    int x, y, width, height;
    constexpr int right() const { return x + width; }
    constexpr int bottom() const { return y + height; }
};

// A control's box in each build. The VST editor's is the AudioUnit view's unless the layout gives it
// one of its own, so every difference between the two windows stands in the layout's row.
struct Place {
    Box au;
    Box vst = au;
};

// A text each window shows, the VST editor's the same unless the layout says otherwise.
struct Text {
    const char* au;
    const char* vst = au;
};

// How a window shows a parameter: a knob with the parameter's name under it, a slider over its range, or
// a switch.
enum class Shows { knob, slider, onOff };

// A parameter's control in both windows: how it shows the parameter, where, and where a knob's caption goes.
template <class Param>
struct ParamControl {
    Param param;
    Shows shows;
    Place at;
    Place caption{};
};

}  // namespace tamblor
