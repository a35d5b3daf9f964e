/*
 * Gives a view its colours, its fixed size and three shared controls. Each control made here
 * passes through own(), which records it for deletion, and a named pointer is kept for later use.
 * A value change from the colour button switches the scheme, and the pane's draw event is answered
 * before the base class sees it.
 */
#include "TBSchemeView.h"

#include <algorithm>
#include <iterator>

#include "TBBottomLabel.h"
#include "TBButtonTwo.h"
#include "TBLogo.h"
#include "TBPaneDraw.h"

namespace {
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;
}  // namespace

TBSchemeView::TBSchemeView(ComponentInstance inInstance) : TBEditor(inInstance) {}

TBSchemeView::~TBSchemeView() {
    // Runs before the base editor's destructor, so the controls go while the editor they were made
    // with still exists. colourButton, logo and bottomLabel are in this list too and must not be
    // deleted separately.
    for (TBControl* c : owned_) delete c;
}

UInt32 TBSchemeView::readChannelCount() {
    UInt32 channels = 0, size = sizeof channels;
    // A reply of another size counts as a failure, so a partly written value is not returned.
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
            noErr ||
        size != sizeof channels)
        channels = 0;
    return channels;
}

void TBSchemeView::setDefaultScheme() {
    std::copy(std::begin(kDefaultScheme), std::end(kDefaultScheme), scheme);
    takeColourScheme(scheme);
}

// Coordinates are truncated to whole pixels: (10, 20) gives a right edge of 475 and a bottom of
// 390. Without a pane nothing happens.
void TBSchemeView::setViewArea(Float32 x, Float32 y) {
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(x), SInt16(y), SInt16(x + kViewWidth), SInt16(y + kViewHeight));
        SetControlBounds(pane, &area);
    }
}

void TBSchemeView::addColourButton(const tamblor::Box& b) {
    colourButton = own(new TBButtonTwo(this, b.x, b.y, b.width, b.height, -1));
    colourButton->setNameStr("");
}

void TBSchemeView::addLogo(const tamblor::Box& b, const char* title) {
    logo = own(new TBLogo(this, b.x, b.y, b.width, b.height));
    logo->setNameStr(title);
}

void TBSchemeView::addBottomLabel(const tamblor::Box& b, const char* credits) {
    bottomLabel = own(new TBBottomLabel(this, b.x, b.y, b.width, b.height));
    bottomLabel->setNameStr(credits);
}

void TBSchemeView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    // Until addColourButton has run the pointer is null, so every control goes to the base.
    if (control != colourButton) {
        TBEditor::handleControlValueChange(control, value);
        return;
    }
    switchColourScheme(value, scheme, kDefaultScheme);
}

bool TBSchemeView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    return tbAnswerPaneDraw(*this, event) || AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}
