#include "CHalvornCustomUI.h"

#include "CVSTEditor.h"
#include "IHalvornProcess.h"
#include "dehiss.h"

namespace {

// The effect keeps the editor it was given: a custom UI made again takes that editor over.
CVSTEditor* editorOf(IHalvornProcess* process) {
    dehiss* fx = process ? process->getAudioEffect() : nullptr;
    CVSTEditor* editor = fx ? dynamic_cast<CVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CVSTEditor(process, fx);
}

}  // namespace

CHalvornCustomUI::CHalvornCustomUI(IHalvornProcess* process) : CHalvornCustomUI(editorOf(process)) {}

CHalvornCustomUI::CHalvornCustomUI(CVSTEditor* editor) : CShellCustomUI(editor, editor, dehiss::kThreshold, dehiss::kTilt) {}

CVSTEditor* CHalvornCustomUI::getEditor() const { return static_cast<CVSTEditor*>(editor); }
