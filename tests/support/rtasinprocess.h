#pragma once
// A test's side of an RTAS plug-in linked into the test program itself: the library's entries called as a host
// calls them, one helper a request. Include only where the library's entries are linked in.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rtasabi.h"

extern "C" {
int32_t NewMachOPlugIn(const char* bundlePath, int32_t abiVersion);
int32_t CloseMachOPlugIn(void);
int32_t Dispatcher(int32_t selector, void* record);
}

namespace tamblor::test::rtas {

// A four-char code from its text.
inline uint32_t code(const char* s) {
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

inline int32_t create(int32_t type, const RTASHostInterface* host, int32_t rate = 44100) {
    RTASCreateProcess r{sizeof r, type, rate, host, 0};
    EXPECT_EQ(Dispatcher(kRTASSelCreateProcess, &r), kRTASNoErr);
    return r.instance;
}

// A change from the host (automation, a restored setting).
inline void set(int32_t id, int32_t index, int32_t value) {
    RTASControlValue r{sizeof r, id, index, value};
    EXPECT_EQ(Dispatcher(kRTASSelSetControlValue, &r), kRTASNoErr);
}

inline int32_t get(int32_t id, int32_t index) {
    RTASControlValue r{sizeof r, id, index, 0};
    EXPECT_EQ(Dispatcher(kRTASSelGetControlValue, &r), kRTASNoErr);
    return r.value;
}

// The control value that shows `number` on the control's own scale.
inline int32_t fromNumber(int32_t id, int32_t index, double number) {
    RTASControlText t{};
    t.size = sizeof t;
    t.instance = id;
    t.index = index;
    t.number = number;
    EXPECT_EQ(Dispatcher(kRTASSelControlValueFromNumber, &t), kRTASNoErr);
    return t.value;
}

// A saved chunk record, header included.
inline std::vector<uint8_t> chunk(int32_t id, uint32_t chunkID) {
    RTASChunk r{sizeof r, id, chunkID, 0, nullptr};
    EXPECT_EQ(Dispatcher(kRTASSelGetChunkSize, &r), kRTASNoErr);
    std::vector<uint8_t> data(size_t(r.dataSize));
    r.data = data.data();
    EXPECT_EQ(Dispatcher(kRTASSelGetChunk, &r), kRTASNoErr);
    data.resize(size_t(r.dataSize));
    return data;
}

inline int32_t restore(int32_t id, uint32_t chunkID, std::vector<uint8_t>& data) {
    RTASChunk r{sizeof r, id, chunkID, int32_t(data.size()), data.data()};
    return Dispatcher(kRTASSelSetChunk, &r);
}

inline void render(int32_t id, std::vector<float>& l, std::vector<float>& r, std::vector<float>& outL,
                   std::vector<float>& outR) {
    const float* ins[] = {l.data(), r.data()};
    float* outs[] = {outL.data(), outR.data()};
    RTASRender rr{sizeof rr, id, ins, outs, int32_t(l.size())};
    EXPECT_EQ(Dispatcher(kRTASSelRender, &rr), kRTASNoErr);
}

inline void idle(int32_t id) {
    RTASInstance r{sizeof r, id};
    EXPECT_EQ(Dispatcher(kRTASSelIdle, &r), kRTASNoErr);
}

}  // namespace tamblor::test::rtas
