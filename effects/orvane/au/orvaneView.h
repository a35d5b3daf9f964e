#pragma once
// The phase scope's view: the goniometer between two bit meters, the slider for how many samples
// it draws, the peak/bits switch and the colour button, refreshed whenever the unit announces new
// display data.
#include <TBEditor.h>

#include <vector>

#include "OrvaneLayout.h"
#include "orvaneIds.h"

class TBControl;
class TBLogo;
class TBBottomLabel;
class TBVUBitMeter;
class TBOrvane;
class TBButtonOne;
class TBButtonTwo;

class orvaneView : public TBEditor {
public:
    static constexpr int kWidth = orvane_layout::kWindow.au.width;
    static constexpr int kHeight = orvane_layout::kWindow.au.height;
    // Back, fore and hilite.
    static constexpr RGBColor kDefaultScheme[3] = {
        {0x0D00, 0x0000, 0x2700}, {0x9000, 0x0800, 0x0000}, {0x5000, 0xBD00, 0xD800}};

    explicit orvaneView(ComponentInstance inInstance);
    ~orvaneView() override;

    OSStatus CreateUI(Float32 inXOffset, Float32 inYOffset) override;
    bool HandleEvent(EventHandlerCallRef inHandlerRef, EventRef event) override;
    using TBEditor::HandleEvent;
    void updateDisplays() override;
    void handleControlValueChange(TBControl* control, long value) override;
    void HandleParameterChange(AudioUnitParameter parameter, UInt64 hostTime, float value) override;
    void HandlePropertyChange(AudioUnitProperty property) override;
    void AddListenerEvents() override;

    // The scope's part of a parameter change: parameter 0, as the unit holds it, becomes its count.
    void updateControl(float value, long id);

    UInt32 inputChannels = 0;
    // What the scope draws and the meters show: the last values read from the unit. They start
    // at zero and a failed read leaves them as they were.
    float historyL[OrvaneAnalysis::kHistory] = {};
    float historyR[OrvaneAnalysis::kHistory] = {};
    float bitLevelsL[OrvaneAnalysis::kBits] = {};
    float bitLevelsR[OrvaneAnalysis::kBits] = {};
    float peakL = 0.f;
    float peakR = 0.f;
    bool inUpdate = false;

    TBLogo* logo = nullptr;
    TBBottomLabel* bottomLabel = nullptr;
    TBVUBitMeter* leftMeter = nullptr;
    TBVUBitMeter* rightMeter = nullptr;
    TBOrvane* scope = nullptr;
    TBButtonOne* modeSwitch = nullptr;
    TBButtonTwo* colourButton = nullptr;

private:
    // Parameter 0 as the unit holds it, to the scope.
    void showSampleCount();

    std::vector<TBControl*> controls_;
};
