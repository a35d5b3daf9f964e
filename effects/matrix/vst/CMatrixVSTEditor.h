#pragma once
// The matrix plug-in window: two gain sliders, the direction switch and the colour button inside the RTAS
// host's window. Edits go to the process as user edits; host-side changes come back through setParameter.
#include <cstdint>

#include "CShellEditorBase.h"
#include "vgcontrols.h"

class IMatrixProcess;
class matrix;

class CMatrixVSTEditor : public CShellEditorBase {
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 110;
    enum { kTagLogo = -1, kTagColour = -8888, kTagBottomLabel = -99 };

    CMatrixVSTEditor(IMatrixProcess* process, matrix* effect);
    ~CMatrixVSTEditor() override;

    bool open(void* window) override;
    void close() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;

    // Read access for tests and tools.
    VGSlider* getMidSlider() const { return midSlider; }
    VGSlider* getSideSlider() const { return sideSlider; }
    VGTextButton* getEncodeButton() const { return encodeButton; }
    VGTargetButton* getColourButton() const { return colourButton; }
    VGLogo* getLogo() const { return logo; }
    VGBottomLabel* getBottomLabel() const { return bottomLabel; }

private:
    VGLogo* logo = nullptr;
    VGSlider* midSlider = nullptr;
    VGSlider* sideSlider = nullptr;
    VGTextButton* encodeButton = nullptr;
    VGTargetButton* colourButton = nullptr;
    VGBottomLabel* bottomLabel = nullptr;
    int32_t frameRect[4] = {0, 0, kWidth, kHeight};  // left, top, right, bottom
};
