/*
 * Times idle refreshes through a replaceable clock, and builds knobs, captions and buttons from
 * table rows. Each builder sets a control up from the effect, adds it to the frame and returns a
 * pointer to it.
 */
#include "ShellEditorParts.h"

#include <chrono>

#include "audioeffect.h"

namespace {

uint64_t steadyMicroseconds() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t (*gClock)() = steadyMicroseconds;

constexpr uint32_t kRefreshInterval = 119999;  // microseconds: about 8 refreshes a second

}  // namespace

uint64_t shellEditorMicroseconds() { return gClock(); }
void setShellEditorClock(uint64_t (*clock)()) { gClock = clock ? clock : steadyMicroseconds; }

bool shellRefreshDue(uint64_t& lastRefresh) {
    const uint64_t now = shellEditorMicroseconds();
    // Unsigned 32-bit subtraction stays right when the low word wraps: from 4294967290 to 10 is 16
    // microseconds. A gap of 119999 is not yet due, 120000 is.
    if (uint32_t(uint32_t(now) - uint32_t(lastRefresh)) <= kRefreshInterval) return false;
    lastRefresh = now;
    return true;
}

VGGrommetKnob* addShellKnob(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                            const ShellKnob& k) {
    // The same tag identifies the knob to the listener and the parameter to the effect.
    auto* knob = new VGGrommetKnob(k.knob, listener, k.tag, palette, fx);
    char text[64] = {};
    fx->getParameterLabel(VstInt32(k.tag), text);
    knob->setUnitText(text);
    knob->setDisplayMin(k.displayMin);
    knob->setDisplayMax(k.displayMax);
    knob->setValue(fx->getParameter(VstInt32(k.tag)));
    frame->addView(knob);
    return knob;
}

VGSimpleLabel* addShellKnobLabel(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                                 const ShellKnob& k) {
    // The caption carries labelTag as its own tag, but its text comes from the knob's parameter.
    auto* label = new VGSimpleLabel(k.label, listener, k.labelTag, palette);
    char name[64] = {};
    fx->getParameterName(VstInt32(k.tag), name);
    label->setLabelText(name);
    frame->addView(label);
    return label;
}

VGTextButton* addShellButton(CFrame* frame, CControlListener* listener, CColor* palette, AudioEffect* fx,
                             const ShellButton& b) {
    auto* button = new VGTextButton(b.rect, listener, b.tag, palette);
    button->setLabelText(b.label);
    button->setOnText(b.onText);
    // Written as a negated less-than because a comparison with NaN is false, which turns the
    // button on.
    button->setValue(!(fx->getParameter(VstInt32(b.tag)) < 0.5f) ? 1.0f : 0.0f);
    frame->addView(button);
    return button;
}
