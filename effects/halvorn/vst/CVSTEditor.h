#pragma once
// The spectral compander's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with
// the threshold curves drawn and edited over the spectra. Control edits go to the process as user edits of
// its host controls; host-side changes come back through setParameter.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class IHalvornProcess;
class dehiss;

class CVSTEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    static constexpr int kWidth = 445;
    static constexpr int kHeight = 370;

    CVSTEditor(IHalvornProcess* process, dehiss* effect);
    ~CVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;
    void doIdleStuff() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Highlighting from the host is kept but changes nothing on screen; no control answers a point.
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;
    ERect& editorRect() override { return rect; }

    // Read access for tests and tools.
    CColor* getPalette() { return palette; }
    const VGSpectData& getSpectData() const { return spectData; }
    CControl* controlForParameter(VstInt32 index) const;
    VGSpect* getSpect() const { return spect; }
    bool getColourScheme() const { return colourScheme; }
    bool getHighlight() const { return highlightOn; }

private:
    void setDefaultPalette();

    IHalvornProcess* ownerProcess;
    VGSpectData spectData{};
    VGLogo* logo = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    CBitmap* splashBitmap = nullptr;
    CSplashScreen* splash = nullptr;
    VGSpect* spect = nullptr;
    // In parameter order 2..13: knobs and buttons, one per parameter.
    CControl* controls[14] = {};
    VGSimpleLabel* knobLabels[6] = {};
    VGVertMeter* meter = nullptr;
    VGTargetButton* colourButton = nullptr;
    float unity = 1.0f;
    int32_t editedWord = 0;
    bool inIdle = false;
    uint64_t lastRefresh = 0;
    CColor palette[4];
    bool colourScheme = false;
    bool highlightOn = false;
    int16_t highlightColour = 0;
    int32_t frameRect[4] = {0, 0, kWidth, kHeight};  // left, top, right, bottom
    int16_t savedResourceFile = 0;
};
