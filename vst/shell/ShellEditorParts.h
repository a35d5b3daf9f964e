#pragma once
// Pieces every VST/RTAS editor builds from: the refresh clock, knobs with their captions and text buttons
// placed from tables, the colour-scheme switch and the first load from the host's controls.
#include <cstdint>
#include <functional>

#include "vgcontrols.h"
#include "vstgui.h"

class AudioEffect;
class IShellProcess;

// The microsecond clock idle refreshes are timed by; tests may replace it (null restores the real one).
uint64_t shellEditorMicroseconds();
void setShellEditorClock(uint64_t (*clock)());
// True, recording the time, when more than 0.12 s have passed since `lastRefresh`.
bool shellRefreshDue(uint64_t& lastRefresh);

struct ShellKnob {
    long tag;  // the effect parameter
    CRect knob, label;
    float displayMin, displayMax;
    long labelTag;
};

struct ShellButton {
    long tag;  // the effect parameter
    CRect rect;
    const char* label;
    const char* onText;
};

// A knob showing the effect's display, label and value of its parameter.
VGGrommetKnob* addShellKnob(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                            const ShellKnob& place);
// The caption under a knob: its parameter's name.
VGSimpleLabel* addShellKnobLabel(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                                 const ShellKnob& place);
// A text button, on when its parameter reads 0.5 or more (or not a number).
VGTextButton* addShellButton(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                             const ShellButton& place);

// Alternates between three random palette entries and the defaults, as `scheme` says.
void switchColourScheme(bool& scheme, CColor* palette, const CColor* defaults);

// Each control in `order` takes the default and current value of the host control of its parameter.
void loadShellControls(IShellProcess* process, const long* order, int count,
                       const std::function<CControl*(long)>& controlFor);
