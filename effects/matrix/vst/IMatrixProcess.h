#pragma once
// What the matrix editor holds of its RTAS process: control access as user edits, gestures, host idle,
// the bundle's resource file and the effect.
#include <cstdint>

class matrix;
class IMatrixCustomUI;

class IMatrixProcess {
public:
    virtual ~IMatrixProcess() = default;
    virtual int32_t setControlValue(int32_t index, int32_t value) = 0;
    virtual int32_t getControlValue(int32_t index, int32_t* value) = 0;
    virtual int32_t getControlDefaultValue(int32_t index, int32_t* value) = 0;
    virtual void setCustomUI(IMatrixCustomUI* customUI) = 0;
    virtual int32_t touchControl(int32_t index) = 0;
    virtual int32_t releaseControl(int32_t index) = 0;
    virtual void runHostIdle() = 0;
    virtual int16_t useResourceFile() = 0;
    virtual void restoreResourceFile(int16_t previous) = 0;
    virtual matrix* getAudioEffect() = 0;
};
