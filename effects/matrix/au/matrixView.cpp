#include "matrixView.h"

#include <TBButtonOne.h>
#include <TBSliderTwo.h>

#include "MatrixIds.h"

using matrix_params::kParams;

OSStatus matrixView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    numChannels = readChannelCount();
    if (numChannels == 0) return kAudioUnitErr_FailedInitialization;
    setDefaultScheme();
    TBEditor::CreateUI(inXOffset, inYOffset);
    setViewArea(inXOffset, inYOffset);

    auto slider = [&](long y, long id) {
        TBSliderTwo* s = own(new TBSliderTwo(this, 5, y, 340, 15, id, false, kParams[id].au.viewWhole));
        s->setNameStr(kParams[id].name);
        s->setLabelStr(kParams[id].window.unit);
        return s;
    };
    midSlider = slider(40, matrix_ids::kMidGainParam);
    sideSlider = slider(60, matrix_ids::kSideGainParam);
    directionButton = own(new TBButtonOne(this, 5, 79, 80, 18, matrix_ids::kEncodeParam));
    directionButton->setNameStr(kParams[matrix_ids::kEncodeParam].window.offText);
    directionButton->setOnStr(kParams[matrix_ids::kEncodeParam].window.onText);
    addLogo(5, 5, 340, 25, "+ m a t r i x");
    addColourButton(330, 80);
    addBottomLabel(0, 100, 350, 10, "+matrix mid/side matrix - tamblor");
    updateDisplays();
    return noErr;
}
