/*
 * Connects the host's editor calls to a GUI frame through a replaceable table of function
 * pointers. The table is shared by all editors in the module, while each editor has its own frame;
 * a call is forwarded only when the frame, the table and the wanted entry are all present.
 */
#include "aeffguieditor.h"

#include <atomic>

#include "audioeffect.h"

namespace {
// Holds only the pointer, so the table must outlive its use. Callers load it once into a local, so
// the null check and the call see the same table.
std::atomic<const AEffGUIFrameOps*> gFrameOps{nullptr};
}

void AEffGUIEditorSetFrameOps(const AEffGUIFrameOps* ops) { gFrameOps.store(ops); }
const AEffGUIFrameOps* AEffGUIEditorGetFrameOps() { return gFrameOps.load(); }

VstInt32 AEffGUIEditor::knobMode = 0;

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect)
    : AEffEditor(effect), rect{0, 0, 0, 0}, frame(nullptr), inIdleStuff_(false) {
    if (effect) effect->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor() {
    // A window still open when the effect goes away: its frame goes with the editor.
    const AEffGUIFrameOps* ops = gFrameOps.load();
    if (frame && ops && ops->release) ops->release(frame);
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r) {
    if (!r) return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr) {
    AEffEditor::open(ptr);
    // The base class stores the window but returns false, so its result is not passed on.
    return true;
}

void AEffGUIEditor::idle() {
    // Keeps a host idle call that arrives during doIdleStuff from entering the frame's idle again.
    if (inIdleStuff_) return;
    AEffEditor::idle();
    const AEffGUIFrameOps* ops = gFrameOps.load();
    if (frame && ops && ops->idle) ops->idle(frame);
}

void AEffGUIEditor::draw(ERect* r) {
    const AEffGUIFrameOps* ops = gFrameOps.load();
    if (frame && ops && ops->draw) ops->draw(frame, r);
}

VstInt32 AEffGUIEditor::mouse(VstInt32 x, VstInt32 y) {
    const AEffGUIFrameOps* ops = gFrameOps.load();
    if (frame && ops && ops->mouse) return ops->mouse(frame, x, y);
    return 0;
}

void AEffGUIEditor::doIdleStuff() {
    if (inIdleStuff_) return;
    inIdleStuff_ = true;
    const AEffGUIFrameOps* ops = gFrameOps.load();
    if (frame && ops && ops->idle) ops->idle(frame);
    inIdleStuff_ = false;
}

void AEffGUIEditor::beginControlEdit(VstInt32 index) {
    if (effect) effect->beginEdit(index);
}

void AEffGUIEditor::endControlEdit(VstInt32 index) {
    if (effect) effect->endEdit(index);
}
