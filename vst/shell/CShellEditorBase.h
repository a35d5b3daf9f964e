#pragma once
// What every VST/RTAS editor shares: the process it edits through, its palette of four colours and the
// defaults it starts from, the first and last steps of opening (the bundle's resource file current between
// them), host idle, gestures passed on as touches and releases of the host control, and the host's highlight
// and hit-test hooks (no control shows a highlight or answers a point unless an editor says otherwise).
#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vstgui.h"

class IShellProcess;

class CShellEditorBase : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    void draw(ERect* rect) override;
    // Host idle, never re-entered (a redraw may idle the host again): the frame's own idle, then
    // idleOpen() while the window is still open.
    void idle() override;
    void doIdleStuff() override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;

    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;
    ERect& editorRect() override { return rect; }

    CColor* getPalette() { return palette; }

protected:
    CShellEditorBase(AudioEffect* effect, IShellProcess* process, int width, int height, const CColor* defaultPalette);

    // The bundle's resource file made current and the previous one restored at once.
    void touchResourceFile();
    // The first steps of open: a frame still open goes, the bundle's resource file is made current and the
    // palette starts from its defaults.
    void beginOpen(void* window);
    // The last step of open: the resource file current before it comes back.
    void endOpen();
    void setDefaultPalette();
    // The colour button's scheme: three random colours when on, the defaults when off.
    void setColourScheme(bool on);
    // An idle's own work while the window is open; nothing here.
    virtual void idleOpen() {}

    IShellProcess* ownerProcess;
    const CColor* defaultPalette;  // four colours
    CColor palette[4];
    bool inIdle = false;
    int16_t savedResourceFile = 0;
};
