#pragma once
// The matrix plug-in window: two gain sliders, the direction switch and the colour button inside the RTAS
// host's window. Edits go to the process as user edits; host-side changes come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "vgcontrols.h"

class IMatrixProcess;
class matrix;

class CMatrixVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = 350;
    static constexpr int kHeight = 110;
    enum { kTagLogo = -1, kTagColour = -8888, kTagBottomLabel = -99 };

    CMatrixVSTEditor(IMatrixProcess* process, matrix* effect);
    ~CMatrixVSTEditor() override;

    bool open(void* window) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;

    // Read access for tests and tools.
    VGSlider* getMidSlider() const { return midSlider; }
    VGSlider* getSideSlider() const { return sideSlider; }
    VGTextButton* getEncodeButton() const { return encodeButton; }

private:
    void forgetControls() override;

    VGSlider* midSlider = nullptr;
    VGSlider* sideSlider = nullptr;
    VGTextButton* encodeButton = nullptr;
};
