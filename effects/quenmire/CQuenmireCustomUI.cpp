#include "CQuenmireCustomUI.h"

#include "CQuenmireProcess.h"
#include "CVSTEditor.h"
#include "ControlValue.h"
#include "IQuenmireProcess.h"
#include "quenmire.h"

namespace {
constexpr int32_t kFirstEffectControl = quenmire::kDepth, kLastEffectControl = quenmire::kLfoRate;
}  // namespace

CQuenmireCustomUI::CQuenmireCustomUI(IQuenmireProcess* owner) : IQuenmireCustomUI(owner) {
    quenmire* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again for the same effect (after a view
    // that could not be built) takes that editor over instead of leaving it orphaned.
    if (fx) editor = dynamic_cast<CVSTEditor*>(fx->getEditor());
    if (!editor) editor = new CVSTEditor(owner, fx);
}

CQuenmireCustomUI::~CQuenmireCustomUI() { editor = nullptr; }

int32_t CQuenmireCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CQuenmireCustomUI::close() {
    if (window && editor) editor->close();
    return 0;
}

int32_t CQuenmireCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && index >= kFirstEffectControl && index <= kLastEffectControl)
        editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CQuenmireCustomUI::idle() {
    if (editor) editor->idle();
}

void CQuenmireCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CQuenmireCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    ERect e{0, 0, 0, 0};
    if (editor) e = editor->editorRect();
    if (top) *top = e.top;
    if (left) *left = e.left;
    if (bottom) *bottom = e.bottom;
    if (right) *right = e.right;
}

void CQuenmireCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (editor && index >= kFirstEffectControl && index <= kLastEffectControl)
        editor->setControlHighlight(index, highlighted, colour);
}

void CQuenmireCustomUI::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}

int32_t CQuenmireCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}

IQuenmireCustomUI* createQuenmireCustomUI(IQuenmireProcess* process) { return new CQuenmireCustomUI(process); }
