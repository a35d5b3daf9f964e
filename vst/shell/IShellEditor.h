#pragma once
// What a custom UI asks of its editor beyond the VST editor calls: its rectangle, and the host's highlight and
// hit-test hooks.
#include <cstdint>

#include "aeffeditor.h"

class IShellEditor {
public:
    virtual ~IShellEditor() = default;
    virtual ERect& editorRect() = 0;
    virtual void setControlHighlight(int32_t index, bool highlighted, int32_t colour) = 0;
    virtual void getControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) = 0;
};
