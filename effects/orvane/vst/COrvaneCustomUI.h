#pragma once
// The phase scope's plug-in window as its RTAS process drives it: the VSTGUI editor in the host
// window, with idle, drawing, clicks and host-side changes of the samples control passed on.
#include "IOrvaneCustomUI.h"

class COrvaneVSTEditor;

class COrvaneCustomUI : public IOrvaneCustomUI {
public:
    explicit COrvaneCustomUI(IOrvaneProcess* process);
    ~COrvaneCustomUI() override;  // the effect owns the editor

    int32_t open(void* window) override;
    int32_t close() override;
    int32_t setControlValue(int32_t index, int32_t value) override;
    void idle() override;
    void draw(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
    void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) override;
    void setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
    void setControlHighlight(int32_t index, bool highlighted, int32_t colour) override;
    void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) override;
    int32_t mouseDown(int32_t x, int32_t y) override;

    COrvaneVSTEditor* getEditor() const { return editor; }

private:
    void* window = nullptr;
    COrvaneVSTEditor* editor = nullptr;
};

IOrvaneCustomUI* createOrvaneCustomUI(IOrvaneProcess* process);
