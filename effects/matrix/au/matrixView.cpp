/*
 * Builds the AudioUnit's window from the shared layout table: each row becomes a slider or a
 * two-state button bound to its parameter id, followed by the logo, the colour button and the
 * credits.
 */
#include "matrixView.h"

#include <TBButtonOne.h>
#include <TBSliderTwo.h>

#include "MatrixIds.h"
#include "MatrixLayout.h"

using namespace matrix_layout;

static_assert(kWindow.au.width == TBSchemeView::kViewWidth && kWindow.au.height == TBSchemeView::kViewHeight,
              "the matrix's view takes the dark scheme's pane");

OSStatus matrixView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    // Read before anything is made, since a count of 0 refuses the view.
    numChannels = readChannelCount();
    if (numChannels == 0) return kAudioUnitErr_FailedInitialization;
    setDefaultScheme();
    TBEditor::CreateUI(inXOffset, inYOffset);
    setViewArea(inXOffset, inYOffset);

    for (const Control& c : kControls) {
        const matrix_params::ParamDef& p = matrix_params::kParams[c.param];
        const tamblor::Box& b = c.at.au;
        if (c.shows == Shows::slider) {
            auto* s = own(new TBSliderTwo(this, b.x, b.y, b.width, b.height, c.param, false, p.au.viewWhole));
            s->setNameStr(p.name);
            s->setLabelStr(p.window.unit);
        } else {
            // The button starts with its off caption as its name; the on caption is set beside it.
            auto* s = own(new TBButtonOne(this, b.x, b.y, b.width, b.height, c.param));
            s->setNameStr(p.window.offText);
            s->setOnStr(p.window.onText);
        }
    }
    addLogo(kLogo.au, kLogoText.au);
    addColourButton(kColourButton.au);
    addBottomLabel(kCredits.au, kCreditsText.au);
    updateDisplays();
    return noErr;
}
