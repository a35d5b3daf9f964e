#include "CMatrixCustomUI.h"

#include "CMatrixVSTEditor.h"
#include "ControlValue.h"
#include "IMatrixProcess.h"
#include "matrix.h"

namespace {
bool effectControl(int32_t index) { return index >= matrix::kMidGain && index <= matrix::kEncode; }
}  // namespace

CMatrixCustomUI::CMatrixCustomUI(IMatrixProcess* owner) : IMatrixCustomUI(owner) {
    matrix* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again for the same effect takes it over.
    if (fx) editor = dynamic_cast<CMatrixVSTEditor*>(fx->getEditor());
    if (!editor) editor = new CMatrixVSTEditor(owner, fx);
}

CMatrixCustomUI::~CMatrixCustomUI() { editor = nullptr; }

int32_t CMatrixCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CMatrixCustomUI::close() {
    if (window && editor) editor->close();
    return 0;
}

int32_t CMatrixCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && effectControl(index)) editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CMatrixCustomUI::idle() {
    if (editor) editor->idle();
}

void CMatrixCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CMatrixCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    if (editor) {
        const ERect& e = editor->editorRect();
        rect[0] = e.top;
        rect[1] = e.left;
        rect[2] = e.bottom;
        rect[3] = e.right;
    }
    if (top) *top = rect[0];
    if (left) *left = rect[1];
    if (bottom) *bottom = rect[2];
    if (right) *right = rect[3];
}

void CMatrixCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (editor) editor->editorRect() = ERect{top, left, bottom, right};
}

void CMatrixCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (editor && effectControl(index)) editor->setControlHighlight(index, highlighted, colour);
}

void CMatrixCustomUI::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}

int32_t CMatrixCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}

IMatrixCustomUI* createMatrixCustomUI(IMatrixProcess* process) { return new CMatrixCustomUI(process); }
