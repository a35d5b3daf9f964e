#include "COrvaneCustomUI.h"

#include <cstdint>

#include "COrvaneVSTEditor.h"
#include "IOrvaneProcess.h"
#include "orvane.h"

namespace {

// The effect keeps the editor it was given: a custom UI made again takes that editor over.
COrvaneVSTEditor* editorOf(IOrvaneProcess* process)
{
    orvane* fx = process ? process->getAudioEffect() : nullptr;
    COrvaneVSTEditor* editor = fx ? dynamic_cast<COrvaneVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new COrvaneVSTEditor(process, fx);
}

}  // namespace

COrvaneCustomUI::COrvaneCustomUI(IOrvaneProcess* process) : COrvaneCustomUI(editorOf(process)) {}

COrvaneCustomUI::COrvaneCustomUI(COrvaneVSTEditor* editor)
    : CShellCustomUI(editor, editor, orvane::kDisplay, orvane::kDisplay, INT32_MIN, INT32_MAX)
{
}

COrvaneVSTEditor* COrvaneCustomUI::getEditor() const { return static_cast<COrvaneVSTEditor*>(editor); }
