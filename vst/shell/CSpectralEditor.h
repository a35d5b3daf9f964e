#pragma once
// The editor of the spectral VST/RTAS builds, laid out from data: the logo with the splash over it, the
// spectrum display, knobs with their captions and text buttons from tables, the meter, the colour-scheme button
// (a flag that survives a close) and the credits; edits of the effect's controls sent to the process as user
// edits with their gestures, host-side changes moving the matching control, switches released back to off, a
// refresh at most once per refresh interval, and the host's highlight kept.
#include <cstdint>

#include "CVGEditor.h"
#include "ShellEditorParts.h"
#include "vgcontrols.h"

class CSpectralEditor : public CVGEditor {
public:
    struct Layout {
        int width, height;
        const CColor* defaultPalette;       // four colours
        long colourTag;                     // the colour-scheme button
        int32_t firstControl, lastControl;  // the effect parameters that are host controls
    };

    CSpectralEditor(AudioEffect* effect, IShellProcess* process, const Layout& layout);

    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Highlighting from the host is kept but changes nothing on screen; no control answers a point.
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;

    const VGSpectData& getSpectData() const { return spectData; }
    VGSpect* getSpect() const { return spect; }
    VGVertMeter* getMeter() const { return meter; }

    // Read access for tests and tools.
    bool getColourScheme() const { return colourScheme; }
    bool getHighlight() const { return highlightOn; }

protected:
    static constexpr long kTagBottomLabel = 999, kTagSpect = 1001, kTagMeter = 1005, kTagLogo = 1234;
    static constexpr int kMaxKnobs = 8;

    // The first steps of open: the bundle's resource file made current, the palette reset, the frame with its
    // background, the logo with its text and the splash bitmap 129 over it.
    void beginOpen(void* window, CColor background, const CRect& logoRect, const CRect& splashRect,
                   const char* logoText);
    // The spectrum display of spectData over `area` (curves drawn reciprocal or not).
    void addSpect(const CRect& area, bool reciprocal);
    // The knobs (with their captions under them) and text buttons of the effect's parameters.
    void addControls(const ShellButton* buttons, int buttonCount, const ShellKnob* knobs, int knobCount);
    // The last steps: the meter, the colour-scheme button and the credits line, then each control in `order`
    // takes its host control's default and value, and the resource file is restored.
    void endOpen(const CRect& meterRect, const CRect& colourRect, const CRect& creditsRect, const char* credits,
                 const long* order, int count);

    // What an idle updates while the window is open, at most once per refresh interval.
    virtual void refresh() {}
    void idleOpen() override;
    void forgetControls() override;

    bool isEffectControl(long tag) const { return tag >= layout.firstControl && tag <= layout.lastControl; }
    // A switch the effect reads as on goes back to off: on the effect, on its button and at the host.
    void releaseSwitch(VstInt32 index);

    const Layout layout;
    bool colourScheme = false;
    uint64_t lastRefresh = 0;
    bool highlightOn = false;
    int16_t highlightColour = 0;
    VGVertMeter* meter = nullptr;
    VGSimpleLabel* knobLabels[kMaxKnobs] = {};
    VGSpectData spectData{};
    VGSpect* spect = nullptr;
    float unity = 1.0f;  // a scale or gain the display reads that stays 1
};
