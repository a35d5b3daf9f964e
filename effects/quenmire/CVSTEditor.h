#pragma once
// The morphing filter's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with the
// curve-editing spectrum display.
#include <cstdint>

#include "CShellEditor.h"
#include "vgcontrols.h"

class IQuenmireProcess;
class quenmire;

class CVSTEditor : public CShellEditor {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 370;

    CVSTEditor(IQuenmireProcess* process, quenmire* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void idle() override;
    CControl* controlForParameter(VstInt32 index) const override;

    const VGSpectData& getSpectData() const { return spectData; }
    VGSpect* getSpect() const { return spect; }
    VGVertMeter* getMeter() const { return meter; }
    VGTargetButton* getColourButton() const { return colourButton; }

private:
    VGSpectData spectData{};
    VGLogo* logo = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    CBitmap* splashBitmap = nullptr;
    CSplashScreen* splash = nullptr;
    // In parameter order 2..13: knobs and buttons, one per parameter.
    CControl* controls[14] = {};
    VGSimpleLabel* knobLabels[6] = {};
    VGVertMeter* meter = nullptr;
    VGSpect* spect = nullptr;
    VGTargetButton* colourButton = nullptr;
    float unity = 1.0f;
};
