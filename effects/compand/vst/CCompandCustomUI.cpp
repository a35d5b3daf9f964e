#include "CCompandCustomUI.h"

#include "CCompandVSTEditor.h"
#include "ICompandProcess.h"
#include "compand.h"

namespace {

// The effect keeps the editor it was given: a custom UI made again for the same effect takes that editor
// over instead of leaving it orphaned.
CCompandVSTEditor* editorOf(ICompandProcess* process) {
    compand* fx = process ? process->getAudioEffect() : nullptr;
    CCompandVSTEditor* editor = fx ? dynamic_cast<CCompandVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CCompandVSTEditor(process, fx);
}

}  // namespace

CCompandCustomUI::CCompandCustomUI(ICompandProcess* process) : CCompandCustomUI(editorOf(process)) {}

CCompandCustomUI::CCompandCustomUI(CCompandVSTEditor* editor)
    : CShellCustomUI(editor, editor, compand::kRatio, compand::kStereoLinked) {}

CCompandVSTEditor* CCompandCustomUI::getEditor() const { return static_cast<CCompandVSTEditor*>(editor); }
