#pragma once
// Pieces VST/RTAS editors build from: the refresh clock, and knobs with their captions and text buttons placed
// from tables.
#include <cstdint>

#include "vgcontrols.h"
#include "vstgui.h"

class AudioEffect;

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
