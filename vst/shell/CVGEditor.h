#pragma once
// The frame every VST/RTAS editor shares: a VSTGUI frame of VG controls in the RTAS host's window, the process
// it edits through, its palette of four colours and the defaults it starts from, and the pieces every window
// has: the logo over the top, the colour-scheme button, the credits line along the bottom, and closing (the
// frame deletes its controls). Opening starts and ends with the bundle's resource file current; gestures reach
// the host as touches and releases of its controls; no control shows the host's highlight or answers a point
// unless an editor says otherwise.
#include <tamblor/windowlayout.h>

#include <cstdint>

#include "CNoUIControlListener.h"
#include "IShellEditor.h"
#include "aeffguieditor.h"
#include "vgcontrols.h"
#include "vstgui.h"

class IShellProcess;

// A window layout's box as the editor's rectangle.
inline CRect vstRect(const tamblor::Box& b) { return CRect(b.x, b.y, b.right(), b.bottom()); }

class CVGEditor : public AEffGUIEditor, public CNoUIControlListener, public IShellEditor {
public:
    void draw(ERect* rect) override;
    // Host idle, never re-entered (a redraw may idle the host again): the frame's own idle, then
    // idleOpen() while the window is still open.
    void idle() override;
    void doIdleStuff() override;
    void beginControlEdit(VstInt32 index) override;
    void endControlEdit(VstInt32 index) override;
    // The frame goes with every control in it.
    void close() override;

    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;
    ERect& editorRect() override { return rect; }

    CColor* getPalette() { return palette; }
    // The control that shows effect parameter `index` while the window is open; null for any other.
    CControl* controlForParameter(VstInt32 index) const;
    // Read access for tests and tools, while the window is open.
    VGLogo* getLogo() const { return logo; }
    VGTargetButton* getColourButton() const { return colourButton; }
    VGBottomLabel* getBottomLabel() const { return bottomLabel; }

protected:
    CVGEditor(AudioEffect* effect, IShellProcess* process, int width, int height, const CColor* defaultPalette);

    // The bundle's resource file made current and the previous one restored at once.
    void touchResourceFile();
    // The first steps of open: a frame still open goes, the bundle's resource file is made current and the
    // palette starts from its defaults.
    void beginOpen(void* window);
    // The frame of the whole window, on the host's window.
    void openFrame(void* window, CColor background);
    // The window's standard pieces, each added to the frame.
    void addLogo(const CRect& area, long tag, const char* title);
    void addSplash(const CRect& area);  // bitmap 129 shown over the logo
    void addColourButton(const CRect& area, long tag, float value);
    void addBottomLabel(const CRect& area, long tag, const char* credits);
    // A knob for effect parameter `index`, added to the frame to show it: its unit from the effect's label
    // and its value, and under it a caption in `captionArea` with the parameter's name.
    void addKnob(VGControl* knob, VstInt32 index, const CRect& captionArea, long captionTag);
    // The last step of open: the resource file current before it comes back.
    void endOpen();

    // Makes `control` the one that shows effect parameter `index`, until the window closes.
    void showParameterOn(VstInt32 index, CControl* control);
    // Whether a control of the window shows effect parameter `index`.
    bool showsParameter(long index) const { return index >= 0 && index < kMaxParameterControls && shown[index]; }

    // The control takes the default and the current value of host control `index` (complemented: 1 when the
    // control is off, 0 when it is on); nothing when either cannot be read.
    void loadHostControl(int32_t index, CControl* control, bool complement = false);

    void setDefaultPalette();
    // The colour button's scheme: three random colours when on, the defaults when off.
    void setColourScheme(bool on);
    // The scheme set, and the whole window redrawn in it at once.
    void showColourScheme(bool on);
    // An idle's own work while the window is open; nothing here.
    virtual void idleOpen() {}
    // Forgets the editor's own controls when the frame that held them goes.
    virtual void forgetControls() {}

    const int width, height;
    IShellProcess* ownerProcess;
    const CColor* defaultPalette;  // four colours
    CColor palette[4];
    bool inIdle = false;
    int16_t savedResourceFile = 0;
    VGLogo* logo = nullptr;
    CSplashScreen* splash = nullptr;
    VGTargetButton* colourButton = nullptr;
    VGBottomLabel* bottomLabel = nullptr;

private:
    static constexpr int kMaxParameterControls = 32;
    CControl* shown[kMaxParameterControls] = {};  // by parameter index
};
