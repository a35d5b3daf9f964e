#include "TBSchemeView.h"

#include <cstdlib>

#include "TBBottomLabel.h"
#include "TBButtonTwo.h"
#include "TBLogo.h"
#include "TBPaneDraw.h"

namespace {
constexpr AudioUnitPropertyID kChannelCountProperty = 64000;
UInt16 randomComponent() { return static_cast<UInt16>(std::rand() % 0xFFFF); }
}  // namespace

TBSchemeView::TBSchemeView(ComponentInstance inInstance) : TBEditor(inInstance) {}

TBSchemeView::~TBSchemeView() {
    for (TBControl* c : owned_) delete c;
}

UInt32 TBSchemeView::readChannelCount() {
    UInt32 channels = 0, size = sizeof channels;
    if (AudioUnitGetProperty(GetEditAudioUnit(), kChannelCountProperty, kAudioUnitScope_Global, 0, &channels, &size) !=
            noErr ||
        size != sizeof channels)
        channels = 0;
    return channels;
}

void TBSchemeView::applyScheme() {
    setBackColor(scheme[0]);
    setForeColor(scheme[1]);
    setHiliteColor(scheme[2]);
}

void TBSchemeView::setDefaultScheme() {
    scheme[0] = kDefaultBack;
    scheme[1] = kDefaultFore;
    scheme[2] = kDefaultHilite;
    applyScheme();
}

void TBSchemeView::setViewArea(Float32 x, Float32 y) {
    if (ControlRef pane = GetCarbonPane()) {
        Rect area;
        SetRect(&area, SInt16(x), SInt16(y), SInt16(x + kViewWidth), SInt16(y + kViewHeight));
        SetControlBounds(pane, &area);
    }
}

void TBSchemeView::addColourButton(long x, long y) {
    colourButton = own(new TBButtonTwo(this, x, y, 15, 15, -1));
    colourButton->setNameStr("");
}

void TBSchemeView::addLogo(long x, long y, long width, long height, const char* title) {
    logo = own(new TBLogo(this, x, y, width, height));
    logo->setNameStr(title);
}

void TBSchemeView::addBottomLabel(long x, long y, long width, long height, const char* credits) {
    bottomLabel = own(new TBBottomLabel(this, x, y, width, height));
    bottomLabel->setNameStr(credits);
}

void TBSchemeView::handleControlValueChange(TBControl* control, long value) {
    if (!control) return;
    if (control != colourButton) {
        TBEditor::handleControlValueChange(control, value);
        return;
    }
    if (value < 1) {
        setDefaultScheme();
    } else {
        // Back, fore and hilite, red, green and blue each.
        for (RGBColor& c : scheme) {
            c.red = randomComponent();
            c.green = randomComponent();
            c.blue = randomComponent();
        }
        applyScheme();
    }
    if (IsCompositWindow())
        HIViewSetNeedsDisplay(GetCarbonPane(), true);
    else
        DrawControls(GetCarbonWindow());
}

bool TBSchemeView::HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) {
    return tbAnswerPaneDraw(*this, event) || AUCarbonViewBase::HandleEvent(inHandlerRef, event);
}
