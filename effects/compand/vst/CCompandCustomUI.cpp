#include "CCompandCustomUI.h"

#include "CCompandVSTEditor.h"
#include "ControlValue.h"
#include "ICompandProcess.h"
#include "compand.h"

namespace {
constexpr int32_t kFirstEffectControl = compand::kRatio, kLastEffectControl = compand::kStereoLinked;
}  // namespace

ICompandCustomUI* createCompandCustomUI(ICompandProcess* process) { return new CCompandCustomUI(process); }

CCompandCustomUI::CCompandCustomUI(ICompandProcess* owner) : ICompandCustomUI(owner) {
    compand* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again for the same effect takes
    // that editor over instead of leaving it orphaned.
    if (fx) editor = dynamic_cast<CCompandVSTEditor*>(fx->getEditor());
    if (!editor) editor = new CCompandVSTEditor(owner, fx);
}

CCompandCustomUI::~CCompandCustomUI() { editor = nullptr; }

int32_t CCompandCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CCompandCustomUI::close() {
    if (window && editor) editor->close();
    return 0;
}

int32_t CCompandCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && index >= kFirstEffectControl && index <= kLastEffectControl)
        editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CCompandCustomUI::idle() {
    if (editor) editor->idle();
}

void CCompandCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CCompandCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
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

void CCompandCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (editor) editor->editorRect() = ERect{top, left, bottom, right};
}

void CCompandCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (editor && index >= kFirstEffectControl && index <= kLastEffectControl)
        editor->setControlHighlight(index, highlighted, colour);
}

void CCompandCustomUI::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}

int32_t CCompandCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}
