/*
 * Builds the editor pane: a row of six knobs, a caption under each, then a bottom label, logo and
 * colour button. The knob index k runs in parameter id order, so captions and ids must stay
 * aligned.
 */
#include "tessalyView.h"

#include <TBKnobOne.h>
#include <TBLabel.h>

#include "TessalyIds.h"

OSStatus tessalyView::CreateUI(Float32 inXOffset, Float32 inYOffset) {
    // The unit may not be initialised yet: this view opens whatever the count reads.
    numChannels = readChannelCount();
    setDefaultScheme();
    TBEditor::CreateUI(inXOffset, inYOffset);
    setViewArea(inXOffset, inYOffset);

    static const char* const kCaptions[tessaly_ids::kNumParams] = {"1st c. p.", "2nd c. p.", "3rd c. p.",
                                                                   "4th c. p.", "5th c. p.", "7th c. p."};
    for (long k = 0; k < tessaly_ids::kNumParams; ++k) {
        // Columns are 65 apart and 60 wide, leaving gaps of 5: k = 5 spans 330 to 390, inside the
        // 395-wide bottom label.
        knobs[k] = own(new TBKnobOne(this, 5 + 65 * k, 40, 60, 60, k));
        knobs[k]->setLabelStr("dB");
    }
    for (long k = 0; k < tessaly_ids::kNumParams; ++k) {
        captions[k] = own(new TBLabel(this, 5 + 65 * k, 100, 60, 15));
        captions[k]->setNameStr(kCaptions[k]);
    }
    addBottomLabel({0, 135, 395, 10}, "tessaly cosine-polynomial waveshaper - tamblor");
    addLogo({5, 5, 385, 25}, "+ t e s s a l y");
    addColourButton({375, 115, 15, 15});
    return noErr;
}
