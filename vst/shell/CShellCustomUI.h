#pragma once
// A build's plug-in window as its RTAS process drives it: the VSTGUI editor opened in the host window, with
// idle, drawing, clicks and host-side control changes (controls first..last) passed on to it, and the host's
// highlight of controls firstHighlight..lastHighlight (by default the same ones). The effect owns the editor; a
// custom UI made again for the same effect takes that editor over.
#include <cstdint>

#include "aeffguieditor.h"

class IShellEditor;

class CShellCustomUI {
public:
    CShellCustomUI(AEffGUIEditor* editor, IShellEditor* hooks, int32_t firstControl, int32_t lastControl);
    CShellCustomUI(AEffGUIEditor* editor, IShellEditor* hooks, int32_t firstControl, int32_t lastControl,
                   int32_t firstHighlight, int32_t lastHighlight);
    virtual ~CShellCustomUI();

    int32_t open(void* window);
    int32_t close();
    int32_t setControlValue(int32_t index, int32_t value);
    void idle();
    void draw(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
    void setRect(int16_t left, int16_t top, int16_t right, int16_t bottom);
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour);
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index);
    int32_t mouseDown(int32_t x, int32_t y);

protected:
    AEffGUIEditor* editor;
    IShellEditor* hooks;

private:
    void* window = nullptr;
    int32_t firstControl, lastControl;
    int32_t firstHighlight, lastHighlight;
};
