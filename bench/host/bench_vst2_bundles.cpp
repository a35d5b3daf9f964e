// Real-time factor (seconds of audio per CPU second) of every VST bundle of the build at 44.1 kHz,
// blocks of 64, 512 and 4096, with default settings and noise in, driven through the VST 2 host.
#include <benchmark/benchmark.h>

#include <fstream>
#include <random>
#include <sstream>

#include "vst2plugin.h"

using tamblor::host::Vst2Plugin;

namespace {

// Loads the bundle anew for each benchmark run; a failed load marks that benchmark as skipped with
// the loader's message, and the others go on.
void run(benchmark::State& state, const std::string& path, VstInt32 block) {
    std::string error;
    auto p = Vst2Plugin::load(path, error);
    if (!p) {
        state.SkipWithError(error.c_str());
        return;
    }
    p->open();
    // Rate and block size are set before resume, since a VST 2 effect expects them while
    // suspended.
    p->setSampleRate(44100);
    p->setBlockSize(block);
    p->resume();
    // The fixed seed gives every bundle the same noise, filled in once before the timed loop.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    // At least one input channel, so that a bundle without inputs still gets a valid pointer
    // array.
    std::vector<std::vector<float>> in(size_t(std::max(p->numInputs(), 1)), std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> out(size_t(p->numOutputs()), std::vector<float>(size_t(block)));
    for (auto& c : in)
        for (float& x : c) x = noise(rng);
    std::vector<float*> ip, op;
    for (auto& c : in) ip.push_back(c.data());
    for (auto& c : out) op.push_back(c.data());
    for (auto _ : state) {
        p->processReplacing(ip.data(), op.data(), block);
        benchmark::DoNotOptimize(op[0][0]);
    }
    state.counters["realtime"] =
        benchmark::Counter(double(state.iterations()) * block / 44100.0, benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
    // If the list can't be opened, the loop ends at once and nothing is registered.
    std::ifstream list(std::string(TAMBLOR_BUILD_DIR) + "/bundles.txt");
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream ls(line);
        std::string name, format, path;
        // Fields are split at white space, so a path containing a space would be cut short.
        if (!(ls >> name >> format >> path) || format != "vst") continue;
        // The lambda copies path and block, because it runs after these loop variables are gone.
        for (VstInt32 block : {64, 512, 4096})
            benchmark::RegisterBenchmark((name + "/block:" + std::to_string(block)).c_str(),
                                         [path, block](benchmark::State& s) { run(s, path, block); });
    }
    // Runs after registration, so that the command-line filter applies to the names built above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
