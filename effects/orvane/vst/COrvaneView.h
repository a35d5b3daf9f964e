#pragma once
// The library view inside the plug-in window: passes its drawing and clicks to the custom UI.
#include <memory>

#include "CCustomView.h"

class IOrvaneCustomUI;

class COrvaneView : public CCustomView {
public:
    void draw(PlugInRect update) override;
    void mouse(PlugInPoint where) override;
    void setCustomUI(IOrvaneCustomUI* ui) { customUI = ui; }
    // Expires when the library deletes the view.
    std::weak_ptr<const void> liveness() const { return alive; }
    static CCustomView* create();

private:
    IOrvaneCustomUI* customUI = nullptr;
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);
};
