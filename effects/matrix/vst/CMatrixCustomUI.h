#pragma once
// The matrix plug-in window as its RTAS process drives it: the VSTGUI editor opened in the host window,
// with idle, drawing, clicks and host-side control changes passed on to it.
#include <cstdint>

#include "IMatrixCustomUI.h"

class CMatrixVSTEditor;

class CMatrixCustomUI : public IMatrixCustomUI {
public:
    explicit CMatrixCustomUI(IMatrixProcess* process);
    ~CMatrixCustomUI() override;  // the effect owns the editor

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

    CMatrixVSTEditor* getEditor() const { return editor; }

private:
    void* window = nullptr;
    int16_t rect[4] = {0, 0, 0, 0};  // top, left, bottom, right
    CMatrixVSTEditor* editor = nullptr;
};
