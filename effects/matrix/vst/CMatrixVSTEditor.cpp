#include "CMatrixVSTEditor.h"

#include "ControlValue.h"
#include "IMatrixProcess.h"
#include "matrix.h"

using matrix_params::kParams;

namespace {
const CColor kDefaultPalette[4] = {{13, 0, 39, 255}, {144, 8, 0, 255}, {80, 189, 216, 255}, {0, 0, 0, 255}};
}  // namespace

CMatrixVSTEditor::CMatrixVSTEditor(IMatrixProcess* process, matrix* fx)
    : CVGEditor(fx, process, kWidth, kHeight, kDefaultPalette) {
    touchResourceFile();
}

CMatrixVSTEditor::~CMatrixVSTEditor() = default;

bool CMatrixVSTEditor::open(void* window) {
    auto* fx = static_cast<matrix*>(effect);
    if (!fx) return false;
    beginOpen(window);
    openFrame(window, CColor{255, 255, 255, 255});
    addLogo(CRect(5, 5, 345, 31), kTagLogo, "+ m a t r i x");

    auto slider = [&](long top, long tag) {
        const matrix_params::ParamDef& p = kParams[tag - matrix_params::kVstFirstSlot];
        auto* s = new VGSlider(CRect(5, top, 345, top + 16), this, tag, palette);
        s->setLabelText(p.name);
        s->setUnitText(p.window.unit);
        s->setValue(fx->getParameter(tag));
        s->setValueMax(p.maxValue);
        s->setValueMin(p.minValue);
        frame->addView(s);
        return s;
    };
    midSlider = slider(40, matrix::kMidGain);
    sideSlider = slider(60, matrix::kSideGain);

    const matrix_params::ParamDef& encode = kParams[matrix_params::kEncode];
    encodeButton = new VGTextButton(CRect(5, 79, 85, 97), this, matrix::kEncode, palette);
    encodeButton->setLabelText(encode.window.offText);
    encodeButton->setOnText(encode.window.onText);
    encodeButton->setValue(fx->getParameter(matrix::kEncode));
    frame->addView(encodeButton);

    addColourButton(CRect(330, 80, 347, 97), kTagColour, 0);
    addBottomLabel(CRect(0, 100, 350, 110), kTagBottomLabel, "+matrix mid/side matrix - tamblor");

    endOpen();
    return true;
}

void CMatrixVSTEditor::forgetControls() {
    midSlider = sideSlider = nullptr;
    encodeButton = nullptr;
}

void CMatrixVSTEditor::valueChanged(CDrawContext*, CControl* control) {
    if (!control) return;
    const long tag = control->getTag();
    switch (tag) {
    case kTagColour: showColourScheme(control->getValue() > 0.5f); break;
    case matrix::kMidGain:
    case matrix::kSideGain:
    case matrix::kEncode:
        if (ownerProcess) ownerProcess->setControlValue(int32_t(tag), controlFloatToLong(control->getValue()));
        break;
    default: break;
    }
}

void CMatrixVSTEditor::setParameter(VstInt32 index, float value) {
    if (!frame) return;
    auto* fx = static_cast<matrix*>(effect);
    fx->setParameter(index, value);
    CControl* shown = nullptr;
    switch (index) {
    case matrix::kMidGain: shown = midSlider; break;
    case matrix::kSideGain: shown = sideSlider; break;
    case matrix::kEncode: shown = encodeButton; break;
    default: break;
    }
    if (shown) shown->setValue(fx->getParameter(index));
}
