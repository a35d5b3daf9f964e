#pragma once
// What the phase scope's editor holds of its RTAS process: control edits, gestures, host idle, the
// bundle's resource file and the effect.
#include <cstdint>

class orvane;
class IOrvaneCustomUI;

class IOrvaneProcess {
public:
    virtual ~IOrvaneProcess() = default;
    virtual int32_t setControlValue(int32_t index, int32_t value) = 0;
    virtual int32_t touchControl(int32_t index) = 0;
    virtual int32_t releaseControl(int32_t index) = 0;
    virtual void runHostIdle() = 0;
    virtual int16_t useResourceFile() = 0;
    virtual void restoreResourceFile(int16_t previous) = 0;
    virtual orvane* getAudioEffect() = 0;
};
