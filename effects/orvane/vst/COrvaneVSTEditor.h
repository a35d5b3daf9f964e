#pragma once
// The phase scope's plug-in window: the scope between two bit meters, the samples slider, the
// peak/bits switch and the colour button, refreshed from the effect at every idle.
#include <cstdint>

#include "CVGEditor.h"
#include "OrvaneLayout.h"
#include "vgcontrols.h"

class IOrvaneProcess;
class orvane;

class COrvaneVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = orvane_layout::kWindow.vst.width;
    static constexpr int kHeight = orvane_layout::kWindow.vst.height;
    enum : long { kTagColour = -8888, kTagNone = -99 };

    COrvaneVSTEditor(IOrvaneProcess* process, orvane* effect);
    ~COrvaneVSTEditor() override;

    bool open(void* window) override;
    void idleOpen() override;
    void draw(ERect* rect) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;

    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;

    VGOrvane* getScope() const { return scope; }
    VGVUBitMeter* getLeftMeter() const { return meterLeft; }
    VGVUBitMeter* getRightMeter() const { return meterRight; }
    VGTextButton* getModeButton() const { return modeButton; }

private:
    void forgetControls() override;

    VGOrvane* scope = nullptr;
    VGVUBitMeter* meterLeft = nullptr;
    VGVUBitMeter* meterRight = nullptr;
    VGTextButton* modeButton = nullptr;
};
