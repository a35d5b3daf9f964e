#pragma once
// The matrix's view: mid and side gain sliders and the direction switch.
#include <TBSchemeView.h>

class TBButtonOne;
class TBSliderTwo;

class matrixView : public TBSchemeView {
public:
    explicit matrixView(ComponentInstance inInstance) : TBSchemeView(inInstance) {}

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;

    UInt32 numChannels = 0;
    TBSliderTwo* midSlider = nullptr;
    TBSliderTwo* sideSlider = nullptr;
    TBButtonOne* directionButton = nullptr;
};
