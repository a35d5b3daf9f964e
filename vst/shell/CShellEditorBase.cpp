/*
 * Keeps the palette, the window rectangle and the link to the process for a plug-in editor. An
 * opening is bracketed by beginOpen and endOpen, and savedResourceFile carries the earlier
 * resource file from the first to the second. Host idle reaches idleOpen only through idle. Calls
 * that need the process do nothing when ownerProcess is null.
 */
#include "CShellEditorBase.h"

#include <cstdlib>

#include "IShellProcess.h"

CShellEditorBase::CShellEditorBase(AudioEffect* fx, IShellProcess* process, int width, int height,
                                   const CColor* defaults)
    : AEffGUIEditor(fx), ownerProcess(process), defaultPalette(defaults) {
    setDefaultPalette();
    // ERect lists top, left, bottom, right, so the height comes before the width.
    rect = ERect{0, 0, int16_t(height), int16_t(width)};
}

// Writes the same savedResourceFile that endOpen reads, so it must not run between beginOpen and
// endOpen.
void CShellEditorBase::touchResourceFile() {
    if (!ownerProcess) return;
    savedResourceFile = ownerProcess->useResourceFile();
    ownerProcess->restoreResourceFile(savedResourceFile);
}

void CShellEditorBase::beginOpen(void* window) {
    // A second open without a close first: the old frame goes, or it would stay attached to a window.
    if (frame) close();
    if (ownerProcess) savedResourceFile = ownerProcess->useResourceFile();
    AEffGUIEditor::open(window);
    inIdle = false;
    setDefaultPalette();
}

void CShellEditorBase::endOpen() {
    if (ownerProcess) ownerProcess->restoreResourceFile(savedResourceFile);
}

void CShellEditorBase::setDefaultPalette() {
    for (int i = 0; i < 4; ++i) palette[i] = defaultPalette[i];
}

void CShellEditorBase::setColourScheme(bool on) {
    if (!on) {
        setDefaultPalette();
        return;
    }
    // The fourth colour stays as it was; each random component lies between 0 and 254.
    for (int i = 0; i < 3; ++i)
        palette[i] = CColor{uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), 255};
}

void CShellEditorBase::draw(ERect* r) { AEffGUIEditor::draw(r); }

void CShellEditorBase::idle() {
    if (!frame || inIdle) return;
    inIdle = true;
    AEffGUIEditor::idle();
    // The base idle may end with the window closed, so the frame is tested again.
    if (frame) idleOpen();
    inIdle = false;
}

void CShellEditorBase::doIdleStuff() {
    if (ownerProcess) ownerProcess->runHostIdle();
}

void CShellEditorBase::beginControlEdit(VstInt32 index) {
    if (ownerProcess) ownerProcess->touchControl(index);
}

void CShellEditorBase::endControlEdit(VstInt32 index) {
    if (ownerProcess) ownerProcess->releaseControl(index);
}

void CShellEditorBase::setControlHighlight(int32_t, bool, int32_t) {}

void CShellEditorBase::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}
