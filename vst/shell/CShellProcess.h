#pragma once
// The part every VST/RTAS build's process shares: its plug-in window (the custom UI made on demand, the
// library view holding it, opening and closing it on the host's port, idle, highlighting, hit-testing) and
// the control access its editor uses.
#include <memory>

#include "CProcess.h"
#include "CShellCustomUI.h"
#include "IShellProcess.h"

class CShellView;

class CShellProcess : public virtual CEffectProcess, public virtual IShellProcess {
public:
    ~CShellProcess() override;

    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;

    // IShellProcess
    int32_t setControlValue(int32_t index, int32_t value) override { return SetControlValue(index, value); }
    int32_t getControlValue(int32_t index, int32_t* value) override { return GetControlValue(index, value); }
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override {
        return GetControlDefaultValue(index, value);
    }
    int32_t touchControl(int32_t index) override { return TouchControl(index); }
    int32_t releaseControl(int32_t index) override { return ReleaseControl(index); }
    void runHostIdle() override { RunHostIdle(); }
    int16_t useResourceFile() override { return RTASUseResourceFile(); }
    void restoreResourceFile(int16_t previous) override { RTASRestoreResourceFile(previous); }

protected:
    // The build's custom UI for this process (null: no window).
    virtual CShellCustomUI* newCustomUI() = 0;
    // The name the build's group registers its view factory under.
    virtual const char* viewName() const { return "NoUIView"; }
    // Closes and deletes the custom UI. A build's destructor calls it before deleting its effect, which owns
    // the editor the custom UI drives.
    void releaseCustomUI();

    CShellCustomUI* customUI = nullptr;

private:
    void makeCustomUI();
    void readViewRect();
    CShellView* liveView();

    PlugInRect viewRect{0, 0, 0, 0};
    CShellView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
};
