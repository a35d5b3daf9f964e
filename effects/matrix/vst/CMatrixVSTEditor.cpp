#include "CMatrixVSTEditor.h"

#include "ControlValue.h"
#include "IMatrixProcess.h"
#include "matrix.h"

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

    auto slider = [&](long top, long tag, const char* label) {
        auto* s = new VGSlider(CRect(5, top, 345, top + 16), this, tag, palette);
        s->setLabelText(label);
        s->setUnitText("dB");
        s->setValue(fx->getParameter(tag));
        s->setValueMax(12);
        s->setValueMin(-12);
        frame->addView(s);
        return s;
    };
    midSlider = slider(40, matrix::kMidGain, "mid gain");
    sideSlider = slider(60, matrix::kSideGain, "side gain");

    encodeButton = new VGTextButton(CRect(5, 79, 85, 97), this, matrix::kEncode, palette);
    encodeButton->setLabelText("lr to ms");
    encodeButton->setOnText("ms to lr");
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
