/*
 * Feeds arbitrary bytes to one loaded plug-in as saved state, then checks that its parameters and
 * one rendered block are still finite. The instance and its audio buffers are globals that
 * fuzzLoad() sets up, so it has to come before fuzzSeed() and fuzzOne(), which otherwise return
 * empty strings. The instance is kept between inputs, so a result can depend on the states fed
 * before it.
 */
#include "fuzz_vst2_state.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fxstate.h"
#include "vst2plugin.h"

namespace tamblor::test::vst2 {

namespace {
std::unique_ptr<host::Vst2Plugin> gPlugin;
std::vector<std::vector<float>> gIn, gOut;
std::vector<float*> gInPtr, gOutPtr;
constexpr VstInt32 kBlock = 64;
}  // namespace

bool fuzzLoad(const std::string& bundlePath, std::string& error) {
    gPlugin = host::Vst2Plugin::load(bundlePath, error);
    if (!gPlugin) return false;
    gPlugin->open();
    gPlugin->setSampleRate(44100);
    gPlugin->setBlockSize(kBlock);
    gPlugin->resume();
    // At least one input channel is made, even for a plug-in that reports none, so gInPtr is never
    // empty.
    gIn.assign(size_t(std::max(gPlugin->numInputs(), 1)), std::vector<float>(kBlock, 0.25f));
    gOut.assign(size_t(gPlugin->numOutputs()), std::vector<float>(kBlock));
    gInPtr.clear();
    gOutPtr.clear();
    // Collected only once the buffers have their final size; resizing them later would leave these
    // pointers dangling.
    for (auto& c : gIn) gInPtr.push_back(c.data());
    for (auto& c : gOut) gOutPtr.push_back(c.data());
    return true;
}

void fuzzUnload() { gPlugin.reset(); }

std::string fuzzSeed(int which) {
    std::string s, error;
    if (!gPlugin) return s;
    if (which == 2)
        host::saveFxState(*gPlugin, true, s, error);
    else
        gPlugin->getChunk(s, which == 1);
    return s;
}

std::string fuzzOne(const uint8_t* data, size_t size) {
    if (!gPlugin || size == 0) return {};
    const std::string state(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    // The remainder makes every first byte valid: 7 gives 1, the chunk with the flag set. Whether
    // the plug-in accepts the state is not judged, only its condition afterwards.
    switch (data[0] % 3) {
    case 0: gPlugin->setChunk(state, false); break;
    case 1: gPlugin->setChunk(state, true); break;
    default: host::loadFxState(*gPlugin, state, error); break;
    }
    for (VstInt32 i = 0; i < gPlugin->numParams(); ++i)
        if (!std::isfinite(gPlugin->getParam(i))) return "parameter " + std::to_string(i) + " is not finite";
    gPlugin->processReplacing(gInPtr.data(), gOutPtr.data(), kBlock);
    for (const auto& c : gOut)
        for (float x : c)
            if (!std::isfinite(x)) return "output is not finite";
    return {};
}

}  // namespace tamblor::test::vst2

#ifdef TAMBLOR_LIBFUZZER
// libFuzzer entry: TAMBLOR_FUZZ_BUNDLE names the plug-in.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tamblor::test::vst2;
    // A static initialiser, so the plug-in loads on the first input only.
    static bool loaded = [] {
        const char* bundle = std::getenv("TAMBLOR_FUZZ_BUNDLE");
        std::string error;
        if (!bundle || !fuzzLoad(bundle, error)) {
            std::fprintf(stderr, "set TAMBLOR_FUZZ_BUNDLE to a VST bundle: %s\n", error.c_str());
            std::abort();
        }
        return true;
    }();
    (void)loaded;
    std::string problem = fuzzOne(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        // Aborting is how the target tells libFuzzer that this input failed.
        std::abort();
    }
    return 0;
}
#endif
