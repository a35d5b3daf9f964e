#pragma once
// AEffGUIEditor: an editor whose window content is a VSTGUI frame. Constructing one registers it with its
// effect, which then owns it and deletes it in its destructor.
#include "aeffeditor.h"

class CFrame;
class AudioEffectX;

// How the editor drives its frame. The VSTGUI layer installs these (once, when it creates a frame), so this
// layer needs none of its headers; until then the frame calls do nothing.
struct AEffGUIFrameOps {
    void (*idle)(CFrame* frame);                               // draw what is dirty, run timers
    void (*draw)(CFrame* frame, ERect* rect);                  // redraw (the whole frame when rect is null)
    VstInt32 (*mouse)(CFrame* frame, VstInt32 x, VstInt32 y);  // a click at (x, y)
    void (*release)(CFrame* frame);  // deletes a frame still open when its editor is destroyed
};
void AEffGUIEditorSetFrameOps(const AEffGUIFrameOps* ops);
const AEffGUIFrameOps* AEffGUIEditorGetFrameOps();

class AEffGUIEditor : public AEffEditor {
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    // A host-side parameter change the editor should show.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) {}

    bool getRect(ERect** rect) override;
    bool open(void* ptr) override;
    void idle() override;
    void draw(ERect* rect) override;
    VstInt32 mouse(VstInt32 x, VstInt32 y) override;

    // Called by controls during a mouse drag so that the host and the frame keep running.
    virtual void doIdleStuff();
    // Start and end of an edit gesture on a parameter; by default the effect's beginEdit and endEdit.
    virtual void beginControlEdit(VstInt32 index);
    virtual void endControlEdit(VstInt32 index);

    virtual VstInt32 getKnobMode() const { return knobMode; }
    bool setKnobMode(VstInt32 mode) override {
        knobMode = mode;
        return true;
    }

    AudioEffect* getEffect() override { return effect; }
    CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }

    static VstInt32 knobMode;  // 0 circular, 1 relative circular, 2 linear

protected:
    ERect rect;
    CFrame* frame;

private:
    bool inIdleStuff_;
};
