#pragma once
// The matrix plug-in window: two gain sliders, the direction switch and the colour button inside the RTAS
// host's window, as the matrix's layout places them. Edits go to the process as user edits; host-side changes
// come back through setParameter.
#include <cstdint>

#include "CVGEditor.h"
#include "MatrixLayout.h"
#include "vgcontrols.h"

class IMatrixProcess;
class matrix;

class CMatrixVSTEditor : public CVGEditor {
public:
    static constexpr int kWidth = matrix_layout::kWindow.vst.width;
    static constexpr int kHeight = matrix_layout::kWindow.vst.height;
    enum { kTagLogo = -1, kTagColour = -8888, kTagBottomLabel = -99 };

    CMatrixVSTEditor(IMatrixProcess* process, matrix* effect);
    ~CMatrixVSTEditor() override;

    bool open(void* window) override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
};
