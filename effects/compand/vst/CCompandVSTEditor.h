#pragma once
// The compander window: three magic eyes (input level, gain, output level), six knobs and two
// switches, a VSTGUI editor of VG controls inside the RTAS host's window. Control edits go to the
// process as user edits of its host controls; host-side changes come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "CompandLayout.h"
#include "vgcontrols.h"

class ICompandProcess;
class compand;

class CCompandVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = compand_layout::kWindow.vst.width;
    static constexpr int kHeight = compand_layout::kWindow.vst.height;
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
    bool getIsOpen() const { return isOpen; }

private:
    void forgetControls() override;

    VGMagicEye* inputEye = nullptr;
    VGMagicEye* gainEye = nullptr;
    VGMagicEye* outputEye = nullptr;
    bool isOpen = false;
};
