#pragma once
// Audio for a unit whose view is open: the view host plays a steady signal through the unit, as a
// host with its transport running does, so meters and displays show live data.
#include <cstdint>
#include <vector>

#include "auhost.h"

namespace tamblor::host {

class AUAudioFeed {
public:
    explicit AUAudioFeed(AUUnit& unit);
    // Renders `seconds` of the signal in blocks; false once the unit refuses a render (then no more).
    bool run(double seconds);
    // Frames rendered so far.
    size_t frames() const { return size_t(position_); }

private:
    AUUnit& unit_;
    UInt32 in_, out_, block_;
    double rate_;
    uint64_t position_ = 0;
    uint32_t noise_ = 0x2545F491u;
    bool failed_ = false;
    std::vector<std::vector<float>> inBuffers_, outBuffers_;
};

}  // namespace tamblor::host
