#include "CEffectMIDIRTASBufferedNode.h"

int32_t CEffectMIDIRTASBufferedNode::Post(const RTASMIDIEvent* events, int32_t count) {
    if (!events || count <= 0) return 0;
    int32_t taken = 0;
    for (int32_t i = 0; i < count && count_ < kCapacity; ++i, ++taken) {
        BufferedMIDIEvent e{events[i].frame < 0 ? 0 : events[i].frame, events[i].status, events[i].data1,
                            events[i].data2};
        // Insert after every event of the same or an earlier frame: order by frame, stable.
        int32_t at = count_;
        while (at > 0 && events_[at - 1].frame > e.frame) {
            events_[at] = events_[at - 1];
            --at;
        }
        events_[at] = e;
        ++count_;
    }
    return taken;
}
