/*
 * Passes the host's window calls on to one editor through two pointers: editor for window, drawing
 * and parameter work, hooks for its rectangle, highlights and hit testing. Either may be null, and
 * the calls that need it then do nothing or answer zero. Control changes and highlights are each
 * filtered by their own inclusive range.
 */
#include "CShellCustomUI.h"

#include "ControlValue.h"
#include "IShellEditor.h"

CShellCustomUI::CShellCustomUI(AEffGUIEditor* editor, IShellEditor* hooks, int32_t first, int32_t last,
                               int32_t firstHighlight, int32_t lastHighlight)
    : editor(editor),
      hooks(hooks),
      firstControl(first),
      lastControl(last),
      firstHighlight(firstHighlight),
      lastHighlight(lastHighlight) {}

// Does not delete the editor, which belongs to the effect and can be taken over by a later custom
// UI.
CShellCustomUI::~CShellCustomUI() = default;

int32_t CShellCustomUI::open(void* w) {
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t CShellCustomUI::close() {
    // An editor that was never given a window is not closed.
    if (window && editor) editor->close();
    return 0;
}

int32_t CShellCustomUI::setControlValue(int32_t index, int32_t value) {
    if (editor && index >= firstControl && index <= lastControl) editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void CShellCustomUI::idle() {
    if (editor) editor->idle();
}

void CShellCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    if (!editor) return;
    // ERect starts with top, while the arguments start with left.
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void CShellCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) {
    ERect e{0, 0, 0, 0};
    if (hooks) e = hooks->editorRect();
    if (top) *top = e.top;
    if (left) *left = e.left;
    if (bottom) *bottom = e.bottom;
    if (right) *right = e.right;
}

void CShellCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) {
    // editorRect returns a reference, so this changes the rectangle getRect reads.
    if (hooks) hooks->editorRect() = ERect{top, left, bottom, right};
}

void CShellCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour) {
    if (hooks && index >= firstHighlight && index <= lastHighlight)
        hooks->setControlHighlight(index, highlighted, colour);
}

void CShellCustomUI::getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) {
    if (!index) return;
    *index = 0;
    if (hooks) hooks->getControlIndexFromPoint(x, y, index);
}

int32_t CShellCustomUI::mouseDown(int32_t x, int32_t y) {
    if (editor) editor->mouse(x, y);
    return 0;
}
