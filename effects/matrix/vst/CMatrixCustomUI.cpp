#include "CMatrixCustomUI.h"

#include "CMatrixVSTEditor.h"
#include "IMatrixProcess.h"
#include "matrix.h"

namespace {

// The effect keeps the editor it was given: a custom UI made again for the same effect takes it over.
CMatrixVSTEditor* editorOf(IMatrixProcess* process) {
    matrix* fx = process ? process->getAudioEffect() : nullptr;
    CMatrixVSTEditor* editor = fx ? dynamic_cast<CMatrixVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CMatrixVSTEditor(process, fx);
}

}  // namespace

CMatrixCustomUI::CMatrixCustomUI(IMatrixProcess* process) : CMatrixCustomUI(editorOf(process)) {}

CMatrixCustomUI::CMatrixCustomUI(CMatrixVSTEditor* editor)
    : CShellCustomUI(editor, editor, matrix::kMidGain, matrix::kEncode) {}

CMatrixVSTEditor* CMatrixCustomUI::getEditor() const { return static_cast<CMatrixVSTEditor*>(editor); }
