// halvorn-au in the program's own AudioUnit host: the engine's delay and gain ripple as a user
// of `tamblor process` gets them.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <vector>

#include "auhost.h"
#include "testsupport.h"

namespace {

TEST(HalvornAUHost, EngineDelayAndRippleThroughTheHost) {
    SCOPED_TRACE(tamblor::test::seedText());
    std::string error;
    auto bundle = tamblor::host::AUBundle::load(tamblor::test::bundlePath("halvorn-au"), error);
    ASSERT_TRUE(bundle) << error;
    // Keep the module mapped to the end, as a host does: the transform library it pulls in holds
    // process-wide planner caches that would otherwise read as leaks once it is unloaded.
    dlopen(tamblor::test::bundlePath("halvorn-au").c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    for (bool unitBuffers : {false, true}) {
        SCOPED_TRACE(unitBuffers ? "the unit's buffers" : "the host's buffers");
        auto unit = tamblor::host::AUUnit::open(bundle, error);
        ASSERT_TRUE(unit) << error;
        ASSERT_EQ(unit->setFormat(48000.0, 2, 2), noErr);
        ASSERT_EQ(unit->initialize(), noErr);
        EXPECT_DOUBLE_EQ(unit->latencySeconds(), 1024.0 / 48000.0);

        const size_t total = 5 * 1024 + 300, block = 300;
        std::vector<float> l(total), r(total), outL(total), outR(total);
        tamblor::test::Noise(tamblor::test::seed(), 0.9f).fill(l);
        for (size_t n = 0; n < total; ++n) r[n] = 0.5f;  // a constant shows the ripple directly
        for (size_t pos = 0; pos < total; pos += block) {
            const UInt32 frames = static_cast<UInt32>(std::min(block, total - pos));
            const float* in[2] = {l.data() + pos, r.data() + pos};
            float* out[2] = {outL.data() + pos, outR.data() + pos};
            ASSERT_EQ(unit->render(in, 2, out, 2, frames, unitBuffers), noErr);
        }
        float worst = 0, lo = 2, hi = 0;
        for (size_t n = 1024; n < total; ++n) worst = std::max(worst, std::fabs(outL[n] - l[n - 1024]));
        for (size_t n = 2048; n < total; ++n) {
            lo = std::min(lo, outR[n] / 0.5f);
            hi = std::max(hi, outR[n] / 0.5f);
        }
        EXPECT_LE(worst, 1.2e-5f);
        EXPECT_GT(lo, 1.0f - 1.3e-5f);
        EXPECT_LT(hi, 1.0f + 1.3e-5f);
    }
}

}  // namespace
