#pragma once
// The compander window: three magic eyes (input level, gain, output level), six knobs and two
// switches, a VSTGUI editor of VG controls inside the RTAS host's window. Control edits go to the
// process as user edits of its host controls; host-side changes come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "vgcontrols.h"

class ICompandProcess;
class compand;

class CCompandVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = 424;
    static constexpr int kHeight = 285;
    enum : long { kTagNone = -99, kTagLogo = -1, kTagColour = -8888 };

    CCompandVSTEditor(ICompandProcess* process, compand* effect);
    ~CCompandVSTEditor() override;

    bool open(void* window) override;
    void idleOpen() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;

    // Read access for tests and tools.
    VGMagicEye* getInputEye() const { return inputEye; }
    VGMagicEye* getGainEye() const { return gainEye; }
    VGMagicEye* getOutputEye() const { return outputEye; }
    // The control of a parameter index (2 to 9), null for others.
    CControl* controlFor(VstInt32 index) const;
    bool getIsOpen() const { return isOpen; }

private:
    void forgetControls() override;

    VGMagicEye* inputEye = nullptr;
    VGMagicEye* gainEye = nullptr;
    VGMagicEye* outputEye = nullptr;
    VGGrommetKnob* knobs[6] = {};  // parameters 2 to 7
    VGSimpleLabel* labels[6] = {};
    VGTextButton* linkButton = nullptr;
    VGTextButton* detectorButton = nullptr;
    bool isOpen = false;
};
