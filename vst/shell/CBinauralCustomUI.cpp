#include "CBinauralCustomUI.h"

#include "CVSTEditor.h"
#include "IBinauralProcess.h"
#include "binaural.h"

namespace {

constexpr int32_t kFirstEffectControl = 2, kLastEffectControl = 24;
constexpr int32_t kFirstHighlightControl = 2, kLastHighlightControl = 8;

// The effect keeps the editor it was given: a custom UI made again for the same effect (after a view that
// could not be built) takes that editor over instead of leaving it orphaned.
CVSTEditor* editorOf(IBinauralProcess* process) {
    binaural* fx = process ? process->getAudioEffect() : nullptr;
    CVSTEditor* editor = fx ? dynamic_cast<CVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CVSTEditor(process, fx);
}

}  // namespace

CBinauralCustomUI::CBinauralCustomUI(IBinauralProcess* process) : CBinauralCustomUI(editorOf(process)) {}

CBinauralCustomUI::CBinauralCustomUI(CVSTEditor* editor)
    : CShellCustomUI(editor, editor, kFirstEffectControl, kLastEffectControl, kFirstHighlightControl,
                     kLastHighlightControl) {}

CVSTEditor* CBinauralCustomUI::getEditor() const { return static_cast<CVSTEditor*>(editor); }
