#pragma once
// The skelwing plug-in window: six knobs, the time-lock and MIDI tuning switches, the logo, a colour-scheme
// button and the credits, as VG controls in a VSTGUI frame inside the RTAS host's window. Edits go to the
// process as user edits of its controls and straight to the effect; host-side changes come back through
// setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "vgcontrols.h"

class ISkelwingProcess;
class Skelwing;

class CSkelwingVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 155;
    static constexpr long kColourTag = -8888;

    CSkelwingVSTEditor(ISkelwingProcess* process, Skelwing* effect);
    ~CSkelwingVSTEditor() override;

    bool open(void* window) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // The control of an effect parameter (2..9), null for others or while closed.
    CControl* controlFor(VstInt32 index) const;
    VGSimpleLabel* getLabel(int i) const { return labels[i]; }

private:
    void forgetControls() override;

    VGTextButton* timeLockButton = nullptr;
    VGTextButton* midiButton = nullptr;
    VGGrommetKnob* knobs[6] = {};  // time, pitch, feedback, octave, loop depth, mix: parameters 2..7
    VGSimpleLabel* labels[6] = {};
    bool opened = false;
};
