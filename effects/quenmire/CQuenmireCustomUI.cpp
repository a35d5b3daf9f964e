#include "CQuenmireCustomUI.h"

#include "CVSTEditor.h"
#include "IQuenmireProcess.h"
#include "quenmire.h"

namespace {

// The effect keeps the editor it was given: a custom UI made again for the same effect (after a view that
// could not be built) takes that editor over instead of leaving it orphaned.
CVSTEditor* editorOf(IQuenmireProcess* process) {
    quenmire* fx = process ? process->getAudioEffect() : nullptr;
    CVSTEditor* editor = fx ? dynamic_cast<CVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CVSTEditor(process, fx);
}

}  // namespace

CQuenmireCustomUI::CQuenmireCustomUI(IQuenmireProcess* process) : CQuenmireCustomUI(editorOf(process)) {}

CQuenmireCustomUI::CQuenmireCustomUI(CVSTEditor* editor)
    : CShellCustomUI(editor, editor, quenmire::kDepth, quenmire::kLfoRate) {}

CVSTEditor* CQuenmireCustomUI::getEditor() const { return static_cast<CVSTEditor*>(editor); }
