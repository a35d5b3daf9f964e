#include "CSkelwingCustomUI.h"

#include "CSkelwingVSTEditor.h"
#include "ControlValue.h"
#include "ISkelwingProcess.h"
#include "Skelwing.h"

namespace {
constexpr int32_t kFirstControl = 1, kLastControl = 9;
constexpr int32_t kFirstHighlightControl = 1, kLastHighlightControl = 8;
}  // namespace

ISkelwingCustomUI* createSkelwingCustomUI(ISkelwingProcess* process) { return new CSkelwingCustomUI(process); }

CSkelwingCustomUI::CSkelwingCustomUI(ISkelwingProcess* owner) : ISkelwingCustomUI(owner) {
    Skelwing* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again for the same effect takes it over.
    if (fx) editor = dynamic_cast<CSkelwingVSTEditor*>(fx->getEditor());
    if (!editor) editor = new CSkelwingVSTEditor(owner, fx);
}

CSkelwingCustomUI::~CSkelwingCustomUI() { editor = nullptr; }

int32_t CSkelwingCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CSkelwingCustomUI::close() {
    if (window && editor) editor->close();
    return 0;
}

int32_t CSkelwingCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && index >= kFirstControl && index <= kLastControl) editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CSkelwingCustomUI::idle() {
    if (editor) editor->idle();
}

void CSkelwingCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CSkelwingCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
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

void CSkelwingCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (editor) editor->editorRect() = ERect{top, left, bottom, right};
}

void CSkelwingCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (editor && index >= kFirstHighlightControl && index <= kLastHighlightControl)
        editor->setControlHighlight(index, highlighted, colour);
}

void CSkelwingCustomUI::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}

int32_t CSkelwingCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}
