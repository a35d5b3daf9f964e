#pragma once
// The morphing filter's plug-in window: a VSTGUI editor of VG controls inside the RTAS host's window, with the
// curve-editing spectrum display. Control edits go to the process as user edits of its host controls;
// host-side changes come back through setParameter.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class IQuenmireProcess;
class quenmire;

class CVSTEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    static constexpr int kWidth = 440;
    static constexpr int kHeight = 370;

    CVSTEditor(IQuenmireProcess* process, quenmire* effect);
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
    VGVertMeter* getMeter() const { return meter; }
    VGTargetButton* getColourButton() const { return colourButton; }
    bool getColourScheme() const { return colourScheme; }
    bool getHighlight() const { return highlightOn; }

private:
    void setDefaultPalette();
    void loadFromHostControls();

    IQuenmireProcess* ownerProcess;
    VGSpectData spectData{};
    VGLogo* logo = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    CBitmap* splashBitmap = nullptr;
    CSplashScreen* splash = nullptr;
    VGGrommetKnob* filterKnob = nullptr;
    VGGrommetKnob* depthKnob = nullptr;
    VGGrommetKnob* makeupKnob = nullptr;
    VGGrommetKnob* tiltKnob = nullptr;
    VGGrommetKnob* lfoKnob = nullptr;
    VGGrommetKnob* divideKnob = nullptr;
    VGSimpleLabel* knobLabels[6] = {};
    VGTextButton* scaleButton = nullptr;
    VGTextButton* learnButton = nullptr;
    VGTextButton* resetButton = nullptr;
    VGTextButton* autoGainButton = nullptr;
    VGTextButton* linkButton = nullptr;
    VGTextButton* syncButton = nullptr;
    VGVertMeter* meter = nullptr;
    VGSpect* spect = nullptr;
    VGTargetButton* colourButton = nullptr;
    bool colourScheme = false;
    float unity = 1.0f;
    bool inIdle = false;
    uint64_t lastRefresh = 0;
    CColor palette[4];
    bool highlightOn = false;
    int16_t highlightColour = 0;
    int32_t frameRect[4] = {0, 0, kWidth, kHeight};  // left, top, right, bottom
    int16_t savedResourceFile = 0;
};
