#pragma once
// The skelwing plug-in window: six knobs, the time-lock and MIDI tuning switches, the logo, a colour-scheme
// button and the credits, as VG controls in a VSTGUI frame inside the RTAS host's window. Edits go to the
// process as user edits of its controls and straight to the effect; host-side changes come back through
// setParameter.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class ISkelwingProcess;
class Skelwing;

class CSkelwingVSTEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    static constexpr int kWidth = 425;
    static constexpr int kHeight = 155;
    static constexpr long kColourTag = -8888;

    CSkelwingVSTEditor(ISkelwingProcess* process, Skelwing* effect);
    ~CSkelwingVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;
    void doIdleStuff() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Highlighting from the host: this editor shows none. No control answers a point.
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t, int32_t, int32_t* index) override {
        if (index) *index = 0;
    }

    ERect& editorRect() override { return rect; }
    CColor* getPalette() { return palette; }
    // The control of an effect parameter (2..9), null for others or while closed.
    CControl* controlFor(VstInt32 index) const;
    VGTargetButton* getColourButton() const { return colourButton; }
    VGLogo* getLogo() const { return logo; }
    VGSimpleLabel* getLabel(int i) const { return labels[i]; }
    VGBottomLabel* getBottomLabel() const { return bottomLabel; }

private:
    void setDefaultPalette();

    ISkelwingProcess* ownerProcess;
    VGTextButton* timeLockButton = nullptr;
    VGTextButton* midiButton = nullptr;
    VGGrommetKnob* knobs[6] = {};  // time, pitch, feedback, octave, loop depth, mix: parameters 2..7
    VGSimpleLabel* labels[6] = {};
    VGTargetButton* colourButton = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    VGLogo* logo = nullptr;
    bool inIdle = false;
    bool opened = false;
    int16_t savedResourceFile = 0;
    CColor palette[4];
};
