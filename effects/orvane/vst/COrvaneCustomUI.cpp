#include "COrvaneCustomUI.h"

#include "COrvaneVSTEditor.h"
#include "ControlValue.h"
#include "IOrvaneProcess.h"
#include "orvane.h"

COrvaneCustomUI::COrvaneCustomUI(IOrvaneProcess* owner) : IOrvaneCustomUI(owner)
{
    orvane* fx = owner ? owner->getAudioEffect() : nullptr;
    // The effect keeps the editor it was given: a custom UI made again takes that editor over.
    if (fx) editor = dynamic_cast<COrvaneVSTEditor*>(fx->getEditor());
    if (!editor) editor = new COrvaneVSTEditor(owner, fx);
}

COrvaneCustomUI::~COrvaneCustomUI() { editor = nullptr; }

int32_t COrvaneCustomUI::open(void* w)
{
    window = w;
    if (editor) editor->open(w);
    return 1;
}

int32_t COrvaneCustomUI::close()
{
    if (window && editor) editor->close();
    return 0;
}

int32_t COrvaneCustomUI::setControlValue(int32_t index, int32_t value)
{
    if (editor && index == orvane::kDisplay) editor->setParameter(index, controlLongToFloat(value));
    return 0;
}

void COrvaneCustomUI::idle()
{
    if (editor) editor->idle();
}

void COrvaneCustomUI::draw(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (!editor) return;
    ERect r{top, left, bottom, right};
    editor->draw(&r);
}

void COrvaneCustomUI::getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom)
{
    ERect e{0, 0, 0, 0};
    if (editor) e = editor->editorRect();
    if (top) *top = e.top;
    if (left) *left = e.left;
    if (bottom) *bottom = e.bottom;
    if (right) *right = e.right;
}

void COrvaneCustomUI::setRect(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (editor) editor->editorRect() = ERect{top, left, bottom, right};
}

void COrvaneCustomUI::setControlHighlight(int32_t index, bool highlighted, int32_t colour)
{
    if (editor) editor->setControlHighlight(index, highlighted, colour);
}

void COrvaneCustomUI::getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index)
{
    if (!index) return;
    *index = 0;
    if (editor) editor->getControlIndexFromPoint(x, y, index);
}

int32_t COrvaneCustomUI::mouseDown(int32_t x, int32_t y)
{
    if (editor) editor->mouse(x, y);
    return 0;
}

IOrvaneCustomUI* createOrvaneCustomUI(IOrvaneProcess* process) { return new COrvaneCustomUI(process); }
