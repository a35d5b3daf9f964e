#pragma once
// The decimator's view: the depth and averaging sliders, showing bits and samples as powers of two.
#include <TBSchemeView.h>

class TBSliderTwo;

class decimateView : public TBSchemeView {
public:
    explicit decimateView(ComponentInstance inInstance) : TBSchemeView(inInstance) {}

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;

    UInt32 numChannels = 0;
    TBSliderTwo* depthSlider = nullptr;
    TBSliderTwo* averageSlider = nullptr;
};
