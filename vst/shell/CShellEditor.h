#pragma once
// What the editors of the spectral VST/RTAS builds share: the palette and its colour-scheme button, edits of
// the effect's controls sent to the process as user edits with their gestures, host-side changes moving the
// matching control, switches released back to off, and the host's highlight and hit-test hooks.
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vstgui.h"

class IShellProcess;

class CShellEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    struct Layout {
        int width, height;
        const CColor* defaultPalette;  // four colours
        long colourTag;                // the colour-scheme button
        int32_t firstControl, lastControl;  // the effect parameters that are host controls
    };

    CShellEditor(AudioEffect* effect, IShellProcess* process, const Layout& layout);

    void draw(ERect* rect) override;
    void doIdleStuff() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(VstInt32 index, float value) override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    // Highlighting from the host is kept but changes nothing on screen; no control answers a point.
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;
    ERect& editorRect() override { return rect; }

    // The control that shows an effect parameter, while the window is open.
    virtual CControl* controlForParameter(VstInt32 index) const = 0;

    // Read access for tests and tools.
    CColor* getPalette() { return palette; }
    bool getColourScheme() const { return colourScheme; }
    bool getHighlight() const { return highlightOn; }

protected:
    bool isEffectControl(long tag) const { return tag >= layout.firstControl && tag <= layout.lastControl; }
    void setDefaultPalette();
    // A switch the effect reads as on goes back to off: on the effect, on its button and at the host.
    void releaseSwitch(VstInt32 index);

    IShellProcess* shellProcess;
    const Layout layout;
    CColor palette[4];
    bool colourScheme = false;
    bool inIdle = false;
    uint64_t lastRefresh = 0;
    bool highlightOn = false;
    int16_t highlightColour = 0;
    int16_t savedResourceFile = 0;
};
