/*
 * Lays out the decimator's controls once the unit's channel count is known, tying each slider to
 * its parameter id.
 */
#include "decimateView.h"

#include <TBSliderTwo.h>

#include "DecimateIds.h"

OSStatus decimateView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    numChannels = readChannelCount();
    // Without a channel count, gives up before the base view or any control is created.
    if (numChannels == 0) return kAudioUnitErr_FailedInitialization;
    setDefaultScheme();
    TBEditor::CreateUI(inXOffset, inYOffset);
    setViewArea(inXOffset, inYOffset);

    auto slider = [&](long y, long id, bool integer, const char* name, const char* unit) {
        TBSliderTwo* s = own(new TBSliderTwo(this, 5, y, 340, 15, id, true, integer));
        s->setNameStr(name);
        s->setLabelStr(unit);
        return s;
    };
    depthSlider = slider(40, decimator::kDepthParam, false, "depth", "bits");
    // Integer steps suit the group size of 2^int(average): 3 gives groups of 8 samples.
    averageSlider = slider(60, decimator::kAverageParam, true, "averaging", "samples");
    addLogo({5, 5, 340, 25}, "+ d e c i m a t e");
    addColourButton({330, 80, 15, 15});
    addBottomLabel({0, 100, 350, 10}, "decimate bit and rate reducer - tamblor");
    updateDisplays();
    return noErr;
}
