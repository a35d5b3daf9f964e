#include "CSkelwingCustomUI.h"

#include "CSkelwingVSTEditor.h"
#include "ISkelwingProcess.h"
#include "Skelwing.h"

namespace {

constexpr int32_t kFirstControl = 1, kLastControl = 9;
constexpr int32_t kFirstHighlightControl = 1, kLastHighlightControl = 8;

// The effect keeps the editor it was given: a custom UI made again for the same effect takes it over.
CSkelwingVSTEditor* editorOf(ISkelwingProcess* process) {
    Skelwing* fx = process ? process->getAudioEffect() : nullptr;
    CSkelwingVSTEditor* editor = fx ? dynamic_cast<CSkelwingVSTEditor*>(fx->getEditor()) : nullptr;
    return editor ? editor : new CSkelwingVSTEditor(process, fx);
}

}  // namespace

CSkelwingCustomUI::CSkelwingCustomUI(ISkelwingProcess* process) : CSkelwingCustomUI(editorOf(process)) {}

CSkelwingCustomUI::CSkelwingCustomUI(CSkelwingVSTEditor* editor)
    : CShellCustomUI(editor, editor, kFirstControl, kLastControl, kFirstHighlightControl, kLastHighlightControl) {}

CSkelwingVSTEditor* CSkelwingCustomUI::getEditor() const { return static_cast<CSkelwingVSTEditor*>(editor); }
