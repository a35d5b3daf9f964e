#include "CBinauralCustomUI.h"

#include "CVSTEditor.h"
#include "ControlValue.h"
#include "IBinauralProcess.h"
#include "binaural.h"

namespace {
constexpr int32_t kFirstEffectControl = 2, kLastEffectControl = 24;
constexpr int32_t kFirstHighlightControl = 2, kLastHighlightControl = 8;
}  // namespace

CBinauralCustomUI::CBinauralCustomUI(IBinauralProcess* owner) : IBinauralCustomUI(owner) {
    binaural* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again for the same effect (after a view
    // that could not be built) takes that editor over instead of leaving it orphaned.
    if (fx) editor = dynamic_cast<CVSTEditor*>(fx->getEditor());
    if (!editor) editor = new CVSTEditor(owner, fx);
}

CBinauralCustomUI::~CBinauralCustomUI() { editor = nullptr; }

int32_t CBinauralCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CBinauralCustomUI::close() {
    if (window && editor) editor->close();
    return 0;
}

int32_t CBinauralCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && index >= kFirstEffectControl && index <= kLastEffectControl)
        editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CBinauralCustomUI::idle() {
    if (editor) editor->idle();
}

void CBinauralCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CBinauralCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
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

void CBinauralCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (editor) editor->editorRect() = ERect{top, left, bottom, right};
}

void CBinauralCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (editor && index >= kFirstHighlightControl && index <= kLastHighlightControl)
        editor->setControlHighlight(index, highlighted, colour);
}

void CBinauralCustomUI::getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) {
    if (!index) return;
    *index = 0;
    if (editor) editor->getControlIndexFromPoint(x, y, index);
}

int32_t CBinauralCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}
