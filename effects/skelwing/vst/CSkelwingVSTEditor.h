#pragma once
// The skelwing plug-in window: six knobs, the time-lock and MIDI tuning switches, the logo, a colour-scheme
// button and the credits, as VG controls in a VSTGUI frame inside the RTAS host's window, placed by the
// pitch-shifting delay's layout. Edits go to the process as user edits of its controls and straight to the
// effect; host-side changes come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "SkelwingLayout.h"
#include "vgcontrols.h"

class ISkelwingProcess;
class Skelwing;

class CSkelwingVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = skelwing_layout::kWindow.vst.width;
    static constexpr int kHeight = skelwing_layout::kWindow.vst.height;
    static constexpr long kColourTag = -8888;

    CSkelwingVSTEditor(ISkelwingProcess* process, Skelwing* effect);
    ~CSkelwingVSTEditor() override;

    bool open(void* window) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

private:
    void forgetControls() override;

    bool opened = false;
};
