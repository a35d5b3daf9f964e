#pragma once
// The compander window: three magic eyes (input level, gain, output level), six knobs and two
// switches, a VSTGUI editor of VG controls inside the RTAS host's window. Control edits go to the
// process as user edits of its host controls; host-side changes come back through setParameter.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class ICompandProcess;
class compand;

class CCompandVSTEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    static constexpr int kWidth = 424;
    static constexpr int kHeight = 285;
    enum : long { kTagNone = -99, kTagLogo = -1, kTagColour = -8888 };

    CCompandVSTEditor(ICompandProcess* process, compand* effect);
    ~CCompandVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;
    void doIdleStuff() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Highlighting from the host: this build shows none. No control answers a point.
    void setControlHighlight(int32_t, bool, int32_t) override {}
    void getControlIndexFromPoint(int32_t, int32_t, int32_t* index) override {
        if (index) *index = 0;
    }

    ERect& editorRect() override { return rect; }

    // Read access for tests and tools.
    CColor* getPalette() { return palette; }
    VGMagicEye* getInputEye() const { return inputEye; }
    VGMagicEye* getGainEye() const { return gainEye; }
    VGMagicEye* getOutputEye() const { return outputEye; }
    // The control of a parameter index (2 to 9), null for others.
    CControl* controlFor(VstInt32 index) const;
    VGTargetButton* getColourButton() const { return colourButton; }
    bool getIsOpen() const { return isOpen; }

private:
    void setDefaultPalette();

    ICompandProcess* ownerProcess;
    VGLogo* logo = nullptr;
    VGMagicEye* inputEye = nullptr;
    VGMagicEye* gainEye = nullptr;
    VGMagicEye* outputEye = nullptr;
    VGGrommetKnob* knobs[6] = {};  // parameters 2 to 7
    VGSimpleLabel* labels[6] = {};
    VGTextButton* linkButton = nullptr;
    VGTextButton* detectorButton = nullptr;
    VGTargetButton* colourButton = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    bool inIdle = false;
    bool isOpen = false;
    CColor palette[4];
    int16_t savedResourceFile = 0;
};
