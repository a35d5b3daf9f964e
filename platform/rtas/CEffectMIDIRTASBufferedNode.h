#pragma once
// A MIDI input of a process: the host posts the events of the next buffer, the render reads them in order.
// Fixed capacity, so neither side allocates while audio runs.
#include <cstdint>
#include <string>

#include "rtasabi.h"

struct BufferedMIDIEvent {
    int32_t frame;  // offset in the render buffer
    uint8_t status, data1, data2;
};

class CEffectMIDIRTASBufferedNode {
public:
    static constexpr int32_t kCapacity = 1024;
    explicit CEffectMIDIRTASBufferedNode(const char* name) : name_(name ? name : "") {}

    const std::string& GetName() const { return name_; }
    // Appends events; returns how many were taken (the rest do not fit before the next render).
    int32_t Post(const RTASMIDIEvent* events, int32_t count);
    // The events of this buffer, ordered by frame.
    const BufferedMIDIEvent* GetBufferedEvents(int32_t* count) const {
        *count = count_;
        return events_;
    }
    void Clear() { count_ = 0; }

private:
    std::string name_;
    BufferedMIDIEvent events_[kCapacity];
    int32_t count_ = 0;
};
