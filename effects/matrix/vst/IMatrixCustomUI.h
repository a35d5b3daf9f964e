#pragma once
// The matrix plug-in window as the process drives it: open and close in the host window, idle, drawing,
// clicks, host-side control changes and highlighting.
#include <cstdint>

class IMatrixProcess;

class IMatrixCustomUI {
public:
    explicit IMatrixCustomUI(IMatrixProcess* process) : process(process) {}
    virtual ~IMatrixCustomUI() = default;
    virtual int32_t open(void* window) = 0;
    virtual int32_t close() = 0;
    virtual int32_t setControlValue(int32_t index, int32_t value) = 0;
    virtual void idle() = 0;
    virtual void draw(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;
    virtual void getRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) = 0;
    virtual void setRect(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;
    virtual void setControlHighlight(int32_t index, bool highlighted, int32_t colour) = 0;
    virtual void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) = 0;
    virtual int32_t mouseDown(int32_t x, int32_t y) = 0;

protected:
    IMatrixProcess* process;
};
