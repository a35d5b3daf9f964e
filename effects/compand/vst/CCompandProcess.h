#pragma once
// The compander instance in an RTAS host: owns one compand effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it.
#include <memory>

#include "CProcess.h"
#include "ICompandCustomUI.h"
#include "ICompandProcess.h"

class compand;
class CCompandView;

// One host control: kind, range, the step argument passed to the library, default.
struct CompandControlSpec {
    enum Kind { onOff, linear };
    OSType id;
    const char* name;
    Kind kind;
    double min, max, step, defaultValue;
};
extern const CompandControlSpec kCompandControls[9];

class CCompandProcess : public virtual CEffectProcess, private ICompandProcess {
public:
    CCompandProcess();
    ~CCompandProcess() override;

    ICompandProcess* getProcessInterface() { return this; }

    void setViewPort(void* port) override;
    void getViewRect(PlugInRect* rect) override;
    void doIdle() override;
    int32_t updateControlGraphic(int32_t index, int32_t value) override;
    CCustomView* createView() override;  // the caller owns the view it returns
    int32_t setControlHighliteInfo(int32_t index, bool highlighted, int32_t colour) override;
    int32_t chooseControl(PlugInPoint where, int32_t* index) override;
    void buildControls() override;
    void updateControlValueInAlgorithm(int32_t index) override;

protected:
    int32_t setControlValue(int32_t index, int32_t value) override;
    int32_t getControlValue(int32_t index, int32_t* value) override;
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(ICompandCustomUI* ui) override;
    int32_t touchControl(int32_t index) override;
    int32_t releaseControl(int32_t index) override;
    void runHostIdle() override;
    int16_t useResourceFile() override;
    void restoreResourceFile(int16_t previous) override;
    compand* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void readViewRect();
    CCompandView* liveView();

    void* viewPort = nullptr;
    ICompandCustomUI* customUI = nullptr;
    compand* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    CCompandView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
};

class CCompandProcessRTAS : public CCompandProcess, public CEffectProcessRTAS {
public:
    CCompandProcessRTAS();

    void renderAudio(float** inputs, float** outputs, int32_t frames) override;
    // The compander looks at no sample ahead: no delay to compensate.
    int32_t getLatency(int32_t* samples) override;

    compand* getEffect() { return effect; }
};

CProcess* createCompandProcessRTAS();
