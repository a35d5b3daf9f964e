#pragma once
// The matrix plug-in instance in an RTAS host: owns one matrix effect and its custom UI, declares the
// controls, forwards control changes to the effect and renders through it with the master bypass.
#include <memory>

#include "CProcess.h"
#include "IMatrixCustomUI.h"
#include "IMatrixProcess.h"

class matrix;
class CMatrixView;

// One host control: kind, range, step, default, whether the host may automate it.
struct MatrixControlSpec {
    enum Kind { onOff, linear };
    OSType id;
    const char* name;
    Kind kind;
    double min, max, step, defaultValue;
    bool automatable;
};
extern const MatrixControlSpec kMatrixControls[4];

class CMatrixProcess : public virtual CEffectProcessMIDI, private IMatrixProcess {
public:
    CMatrixProcess();
    ~CMatrixProcess() override;

    IMatrixProcess* getProcessInterface() { return this; }

    // library hooks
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
    // IMatrixProcess
    int32_t setControlValue(int32_t index, int32_t value) override;
    int32_t getControlValue(int32_t index, int32_t* value) override;
    int32_t getControlDefaultValue(int32_t index, int32_t* value) override;
    void setCustomUI(IMatrixCustomUI* ui) override;
    int32_t touchControl(int32_t index) override;
    int32_t releaseControl(int32_t index) override;
    void runHostIdle() override;
    int16_t useResourceFile() override;
    void restoreResourceFile(int16_t previous) override;
    matrix* getAudioEffect() override { return effect; }

    void makeCustomUI();
    void readViewRect();
    CMatrixView* liveView();

    void* viewPort = nullptr;
    IMatrixCustomUI* customUI = nullptr;
    matrix* effect = nullptr;
    PlugInRect viewRect{0, 0, 0, 0};
    CMatrixView* view = nullptr;
    std::weak_ptr<const void> viewAlive;  // the library owns the view and may delete it at any close
};

class CMatrixProcessRTAS : public CMatrixProcess, public CEffectProcessRTAS {
public:
    static constexpr int kMaxMeters = 48;
    CMatrixProcessRTAS();

    int32_t getMeters(int32_t* values, int32_t* clips) override;
    void renderAudio(float** inputs, float** outputs, int32_t frames) override;

    matrix* getEffect() { return effect; }
};

CProcess* createMatrixProcessRTAS();
// Creates the custom UI of a process.
IMatrixCustomUI* createMatrixCustomUI(IMatrixProcess* process);
