/*
 * Builds and tears down an editor's window. beginOpen, openFrame, the add methods and endOpen run
 * in that order, because views need the frame and the splash bitmap is loaded while the bundle's
 * resource file is current. The frame owns the views; the member pointers and the shown table only
 * refer to them and are cleared in close. showParameterOn fills that table and controlForParameter
 * reads it while a frame exists.
 */
#include "CVGEditor.h"

#include <cstdlib>

#include "ControlValue.h"
#include "IShellProcess.h"
#include "audioeffect.h"

namespace {
constexpr long kTagSplash = 748;
constexpr int kSplashBitmap = 129;
}  // namespace

// The default palette is kept as a pointer, so the array passed in must outlive the editor.
CVGEditor::CVGEditor(AudioEffect* fx, IShellProcess* process, int width, int height, const CColor* defaults)
    : AEffGUIEditor(fx), width(width), height(height), ownerProcess(process), defaultPalette(defaults) {
    setDefaultPalette();
    rect = ERect{0, 0, int16_t(height), int16_t(width)};
}

// Overwrites savedResourceFile, so a call between beginOpen and endOpen would lose the file that
// endOpen has to restore.
void CVGEditor::touchResourceFile() {
    if (!ownerProcess) return;
    savedResourceFile = ownerProcess->useResourceFile();
    ownerProcess->restoreResourceFile(savedResourceFile);
}

void CVGEditor::beginOpen(void* window) {
    // A second open without a close first: the old frame goes, or it would stay attached to a window.
    if (frame) close();
    if (ownerProcess) savedResourceFile = ownerProcess->useResourceFile();
    AEffGUIEditor::open(window);
    inIdle = false;
    setDefaultPalette();
}

void CVGEditor::openFrame(void* window, CColor background) {
    frame = new CFrame(CRect(0, 0, width, height), window, this);
    frame->setBackgroundColor(background);
}

void CVGEditor::addLogo(const CRect& area, long tag, const char* title) {
    logo = new VGLogo(area, this, tag, palette);
    logo->setLabelText(title);
    frame->addView(logo);
}

// The unit text, value and caption come from the effect, not the host; loadHostControl can replace
// the value later. The knob is registered for its parameter, the caption is not.
void CVGEditor::addKnob(VGControl* knob, VstInt32 index, const CRect& captionArea, long captionTag) {
    char text[256] = {};
    effect->getParameterLabel(index, text);
    knob->setUnitText(text);
    knob->setValue(effect->getParameter(index));
    frame->addView(knob);
    showParameterOn(index, knob);
    auto* caption = new VGSimpleLabel(captionArea, this, captionTag, palette);
    // Clears the unit text, so it cannot appear as the caption if the effect writes no name.
    text[0] = 0;
    effect->getParameterName(index, text);
    caption->setLabelText(text);
    frame->addView(caption);
}

void CVGEditor::addSplash(const CRect& area) {
    CBitmap* bitmap = new CBitmap(kSplashBitmap);
    // Sizes below zero become 0, so the rectangle is never inverted.
    CRect shown(0, 0, bitmap->getWidth() > 0 ? bitmap->getWidth() : 0,
                bitmap->getHeight() > 0 ? bitmap->getHeight() : 0);
    CPoint offset(0, 0);
    splash = new CSplashScreen(area, this, kTagSplash, bitmap, shown, offset);
    frame->addView(splash);
    // Gives up the creator's reference; the splash screen holds its own.
    bitmap->forget();
}

void CVGEditor::addColourButton(const CRect& area, long tag, float value) {
    colourButton = new VGTargetButton(area, this, tag, palette);
    colourButton->setLabelText("");
    colourButton->setValue(value);
    frame->addView(colourButton);
}

void CVGEditor::addBottomLabel(const CRect& area, long tag, const char* credits) {
    bottomLabel = new VGBottomLabel(area, this, tag, palette);
    bottomLabel->setLabelText(credits);
    frame->addView(bottomLabel);
}

void CVGEditor::endOpen() {
    if (ownerProcess) ownerProcess->restoreResourceFile(savedResourceFile);
}

void CVGEditor::loadHostControl(int32_t index, CControl* control, bool complement) {
    int32_t def = 0, cur = 0;
    // A nonzero return means failure. Both reads must succeed before the control is touched, so it
    // never gets a new default without its value.
    if (!control || !ownerProcess || ownerProcess->getControlDefaultValue(index, &def) ||
        ownerProcess->getControlValue(index, &cur))
        return;
    float d = controlLongToFloat(def), v = controlLongToFloat(cur);
    // Inverts a switch: a host value of 0.25 becomes 1, while 0.5 or 0.75 becomes 0.
    if (complement) {
        d = d < 0.5f ? 1.f : 0.f;
        v = v < 0.5f ? 1.f : 0.f;
    }
    control->setDefaultValue(d);
    control->setValue(v);
}

void CVGEditor::showParameterOn(VstInt32 index, CControl* control) {
    // An index outside the table is ignored, and controlForParameter answers null for it.
    if (index >= 0 && index < kMaxParameterControls) shown[index] = control;
}

CControl* CVGEditor::controlForParameter(VstInt32 index) const {
    return frame && index >= 0 && index < kMaxParameterControls ? shown[index] : nullptr;
}

void CVGEditor::close() {
    delete frame;  // deletes its controls
    frame = nullptr;
    for (CControl*& c : shown) c = nullptr;
    logo = nullptr;
    splash = nullptr;
    colourButton = nullptr;
    bottomLabel = nullptr;
    // Lets a derived editor drop its own view pointers, which dangle once the frame is deleted.
    forgetControls();
    AEffGUIEditor::close();
}

void CVGEditor::setDefaultPalette() {
    // Copies the colours into the editor's own array, so a random scheme never alters the
    // defaults.
    for (int i = 0; i < 4; ++i) palette[i] = defaultPalette[i];
}

void CVGEditor::setColourScheme(bool on) {
    if (!on) {
        setDefaultPalette();
        return;
    }
    for (int i = 0; i < 3; ++i)
        palette[i] = CColor{uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), uint8_t(std::rand() % 255), 255};
}

void CVGEditor::showColourScheme(bool on) {
    setColourScheme(on);
    // The palette is set before this full redraw; with no window only the palette changes.
    if (frame) frame->drawRect(nullptr, CRect(0, 0, width, height));
}

void CVGEditor::draw(ERect* r) { AEffGUIEditor::draw(r); }

void CVGEditor::idle() {
    if (!frame || inIdle) return;
    inIdle = true;
    AEffGUIEditor::idle();
    // The base idle may end with the window closed, and idleOpen expects an open one.
    if (frame) idleOpen();
    inIdle = false;
}

void CVGEditor::doIdleStuff() {
    if (ownerProcess) ownerProcess->runHostIdle();
}

void CVGEditor::beginControlEdit(VstInt32 index) {
    if (ownerProcess) ownerProcess->touchControl(index);
}

void CVGEditor::endControlEdit(VstInt32 index) {
    if (ownerProcess) ownerProcess->releaseControl(index);
}

void CVGEditor::setControlHighlight(int32_t, bool, int32_t) {}

void CVGEditor::getControlIndexFromPoint(int32_t, int32_t, int32_t* index) {
    if (index) *index = 0;
}
