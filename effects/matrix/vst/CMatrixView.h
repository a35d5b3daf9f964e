#pragma once
// The library view inside the plug-in window: passes its drawing and clicks to the custom UI.
#include <memory>

#include "CCustomView.h"

class IMatrixCustomUI;

class CMatrixView : public CCustomView {
public:
    void draw(PlugInRect update) override;
    void mouse(PlugInPoint where) override;
    void setCustomUI(IMatrixCustomUI* ui) { customUI = ui; }

    // Expires when the library deletes the view, so whoever made it never touches it afterwards.
    std::weak_ptr<const void> liveness() const { return alive; }

    static CCustomView* create();

private:
    IMatrixCustomUI* customUI = nullptr;
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);
};
