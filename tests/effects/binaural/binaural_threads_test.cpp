// The binaural effect called as hosts call it, from an interface thread while the audio thread plays: what
// the interface sets holds over what the LFO does meanwhile, in the values read back and in the program saved.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "binaural.h"
#include "testsupport.h"

namespace {

std::vector<unsigned char> programChunk(binaural& fx) {
    void* data = nullptr;
    const VstInt32 n = fx.getChunk(&data, true);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + n);
}

// The interface starts the LFO and stops it at a position, again and again, while the audio thread plays
// blocks with the LFO running between the two calls. Each stop must stand as it does on one thread: the
// position, the angle the envelope gives there, and the program record that says so.
TEST(BinauralThreads, AStopFromTheInterfaceHoldsOverTheRunningLfo) {
    SCOPED_TRACE(tamblor::test::seedText());
    tamblor::test::Noise noise(tamblor::test::seed());
    binaural fx{nullptr}, reference{nullptr};
    for (binaural* e : {&fx, &reference}) {
        e->setParameter(binaural::kPointValue1 + 2, 0.9f);  // an envelope whose angle is no straight line
        e->setParameter(binaural::kPointValue1 + 5, 0.2f);
        e->setParameter(binaural::kLfoDivide, 0.0f);
    }
    std::atomic<bool> done{false};
    std::atomic<uint32_t> blocks{0};
    std::thread audio([&] {
        std::vector<float> in(binaural::kBlockSize), left(in.size()), right(in.size());
        float* ins[1] = {in.data()};
        float* outs[2] = {left.data(), right.data()};
        while (!done.load()) {
            fx.processReplacing(ins, outs, binaural::kBlockSize);
            blocks.fetch_add(1);
        }
    });
    auto waitBlocks = [&](uint32_t n) {
        const uint32_t until = blocks.load() + n;
        while (blocks.load() < until) std::this_thread::yield();
    };
    int mismatches = 0;
    for (int round = 0; round < 1000 && mismatches < 5; ++round) {
        const float position = float(noise.nextInt() % 1000) / 1000.0f;
        fx.setParameter(binaural::kLfoSpeed, 1.0f);
        waitBlocks(1);
        fx.setParameter(binaural::kLfoPosition, position);
        waitBlocks(2);
        reference.setParameter(binaural::kLfoSpeed, 1.0f);
        reference.setParameter(binaural::kLfoPosition, position);
        const bool same = fx.getParameter(binaural::kLfoPosition) == position &&
                          fx.getParameter(binaural::kAngle) == reference.getParameter(binaural::kAngle) &&
                          programChunk(fx) == programChunk(reference);
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "round " << round << ": position " << fx.getParameter(binaural::kLfoPosition) << " for "
                          << position << ", angle " << fx.getParameter(binaural::kAngle) << " for "
                          << reference.getParameter(binaural::kAngle);
        }
    }
    done = true;
    audio.join();
}

}  // namespace
