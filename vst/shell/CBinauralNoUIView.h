#pragma once
// The library view inside the plug-in window: passes its drawing and clicks to the custom UI.
#include "CCustomView.h"

class IBinauralCustomUI;

class CBinauralNoUIView : public CCustomView {
public:
    void draw(PlugInRect update) override;
    void mouse(PlugInPoint where) override;
    void setCustomUI(IBinauralCustomUI* ui) { customUI = ui; }

    static CCustomView* create();

private:
    IBinauralCustomUI* customUI = nullptr;
};
