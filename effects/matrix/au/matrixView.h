#pragma once
// The matrix's view: the mid and side gain sliders and the direction switch, as the matrix's layout
// places them.
#include <TBSchemeView.h>

class matrixView : public TBSchemeView {
public:
    explicit matrixView(ComponentInstance inInstance) : TBSchemeView(inInstance) {}

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;

    UInt32 numChannels = 0;
};
