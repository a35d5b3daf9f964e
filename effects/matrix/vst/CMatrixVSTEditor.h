#pragma once
// The matrix plug-in window: two gain sliders, the direction switch and the colour button inside the RTAS
// host's window. Edits go to the process as user edits; host-side changes come back through setParameter.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class IMatrixProcess;
class matrix;

class CMatrixVSTEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 110;
    enum { kTagLogo = -1, kTagColour = -8888, kTagBottomLabel = -99 };

    CMatrixVSTEditor(IMatrixProcess* process, matrix* effect);
    ~CMatrixVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void idle() override;
    void draw(ERect* rect) override;
    void doIdleStuff() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // The host's highlight of a control: this editor shows none. No control answers a point.
    void setControlHighlight(int32_t, bool, int32_t) override {}
    void getControlIndexFromPoint(int32_t, int32_t, int32_t* index) override {
        if (index) *index = 0;
    }

    ERect& editorRect() override { return rect; }

    // Read access for tests and tools.
    CColor* getPalette() { return palette; }
    VGSlider* getMidSlider() const { return midSlider; }
    VGSlider* getSideSlider() const { return sideSlider; }
    VGTextButton* getEncodeButton() const { return encodeButton; }
    VGTargetButton* getColourButton() const { return colourButton; }
    VGLogo* getLogo() const { return logo; }
    VGBottomLabel* getBottomLabel() const { return bottomLabel; }

private:
    void setDefaultPalette();

    IMatrixProcess* ownerProcess = nullptr;
    CColor palette[4];
    VGLogo* logo = nullptr;
    VGSlider* midSlider = nullptr;
    VGSlider* sideSlider = nullptr;
    VGTextButton* encodeButton = nullptr;
    VGTargetButton* colourButton = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    int32_t frameRect[4] = {0, 0, kWidth, kHeight};  // left, top, right, bottom
    int16_t savedResourceFile = 0;
    bool inIdle = false;
};
