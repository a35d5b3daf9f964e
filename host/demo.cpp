// The main job: runs the built-in signal through every bundle that exists (build/bundles, found beside the
// executable) and writes OUTDIR/<bundle>.wav, and OUTDIR/<bundle>.png where the format can draw an editor.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "options.h"
#include "registry.h"

namespace {

// One line per bundle whose demo should show more than the defaults: its settings, in the form of
// `tamblor process` options. Bundles without a line run with their defaults.
struct DemoRecipe {
    const char* bundle;                // file name without .so
    std::vector<std::string> options;  // e.g. {"--set", "lfo speed=0.75"}
};

const DemoRecipe kRecipes[] = {
    {"binaural-vst", {"--set", "lfo speed=0.75"}},
    {"halvorn-au", {"--preset", "0"}},
    {"quenmire-vst", {"--set", "filter depth=1", "--set", "filter lfo=0.1"}},
    {"halvorn-vst", {"--program", "0"}},
    {"compand-au", {"--set", "ratio=-9", "--set", "threshold=-30"}},
    {"compand-vst", {"--set", "ratio=0.7", "--set", "threshold=0.5"}},
    {"skelwing-au", {"--set", "pitch shift=19", "--set", "feedback=40", "--set", "time=250"}},
    {"skelwing-vst", {"--set", "pitch factor=0.55", "--set", "feedback=0.2"}},
    {"vossker-au", {"--set", "density=150", "--set", "grain size=40", "--set", "pitch 7=1", "--set", "feedback=40"}},
    {"delay-au", {"--preset", "1"}},
    {"decimate-au", {"--set", "depth=2.5", "--set", "average=2"}},
    {"tessaly-au", {"--set", "3rd harmonic=-12", "--set", "5th harmonic=-18"}},
    {"matrix-au", {"--set", "side gain=6"}},
};

// VST/RTAS bundles whose editor exists only in their RTAS window: the picture comes from the RTAS back end,
// with settings in the RTAS controls' own names and ranges.
const DemoRecipe kRtasWindows[] = {
    {"binaural-vst", {"--set", "Envelope Speed=0.5"}},
    {"quenmire-vst", {"--set", "lfo speed=1"}},
    {"compand-vst", {"--type", "1", "--set", "Ratio=-9", "--set", "Threshold=-30"}},
    {"skelwing-vst", {"--set", "pitch shift=19"}},
    {"orvane-vst", {}},
    {"matrix-vst", {"--set", "Side Gain=6"}},
};

// Editor options of bundles whose window needs more than the defaults (an AudioUnit view's picture
// takes the view's own size).
const std::vector<DemoRecipe> kEditorOptions = {
    {"compand-au", {"--set", "ratio=-9", "--set", "threshold=-30"}},
};

// The format a bundle is shown in: named by its suffix, else whatever serves it.
const tamblor::FormatBackend* formatFor(const std::filesystem::path& bundle) {
    const std::string stem = bundle.stem().string();
    for (const char* suffix : {"vst", "au"}) {
        const std::string tail = std::string("-") + suffix;
        // A bundle named for its format is left alone when this build has no back end for it.
        if (stem.size() > tail.size() && stem.compare(stem.size() - tail.size(), tail.size(), tail) == 0)
            return tamblor::findFormat(suffix);
    }
    for (const auto& f : tamblor::formats())
        if (f.probe && f.probe(bundle.string())) return &f;
    return nullptr;
}

std::filesystem::path executableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : p.parent_path();
}

}  // namespace

int tamblorDemo(int argc, char** argv) {
    tamblor::CommandLine demo;
    demo.command = "demo";
    if (argc > 1)
        return tamblor::fail(demo,
                             std::string("unexpected argument '") + argv[1] + "' (demo takes one OUTDIR at most)");
    if (argc > 0 && argv[0][0] == '-') return tamblor::fail(demo, tamblor::host::unknownOption(argv[0]));
    std::string out = argc > 0 ? argv[0] : "demo-out";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "tamblor demo: cannot create %s: %s\n", tamblor::printable(out).c_str(),
                     ec.message().c_str());
        return 1;
    }
    std::printf("tamblor demo: writing to %s\n", std::filesystem::absolute(out).c_str());

    const std::filesystem::path dir = executableDir() / "bundles";
    std::vector<std::filesystem::path> bundles;
    if (std::filesystem::is_directory(dir, ec))
        for (const auto& e : std::filesystem::directory_iterator(dir, ec))
            if (e.path().extension() == ".so") bundles.push_back(e.path());
    std::sort(bundles.begin(), bundles.end());
    if (bundles.empty()) {
        std::printf("tamblor demo: no bundles built yet in %s\n", dir.c_str());
        return 0;
    }

    int failed = 0;
    for (const auto& bundle : bundles) {
        const std::string name = bundle.stem().string();
        const tamblor::FormatBackend* format = formatFor(bundle);
        if (!format) {
            // A bundle of a format whose back end this build does not have yet.
            std::printf("  %-20s      skipped: no back end of this build serves it\n", name.c_str());
            continue;
        }
        std::vector<std::string> options;
        for (const auto& r : kRecipes)
            if (name == r.bundle) options = r.options;

        tamblor::CommandLine cl;
        cl.command = "process";
        cl.bundle = bundle.string();
        cl.args.push_back((std::filesystem::path(out) / (name + ".wav")).string());
        cl.args.insert(cl.args.end(), options.begin(), options.end());
        std::fflush(stdout);
        int rc = format->process ? format->process(cl) : 1;
        std::printf("  %-20s %-4s audio   %s\n", name.c_str(), format->name, rc == 0 ? "ok" : "FAILED");
        failed += rc != 0;

        // The picture comes from whichever format of the bundle can show its editor (VST/RTAS bundles
        // show theirs through RTAS).
        const tamblor::FormatBackend* drawer = format->editor ? format : nullptr;
        for (const auto& f : tamblor::formats())
            if (!drawer && f.editor && f.probe && f.probe(bundle.string())) drawer = &f;
        // An editor takes the recipe's parameter settings only (--set NAME=VALUE), not its process options.
        std::vector<std::string> editorOptions;
        for (size_t i = 0; i + 1 < options.size(); ++i)
            if (options[i] == "--set") editorOptions.insert(editorOptions.end(), {options[i], options[++i]});
        const tamblor::FormatBackend* rtas = tamblor::findFormat("rtas");
        for (const auto& r : kRtasWindows)
            if (name == r.bundle && rtas && rtas->editor) {
                drawer = rtas;
                editorOptions = r.options;
            }
        for (const auto& r : kEditorOptions)
            if (name == r.bundle && drawer == format)
                editorOptions.insert(editorOptions.end(), r.options.begin(), r.options.end());
        if (drawer) {
            cl.command = "editor";
            cl.args.assign(1, (std::filesystem::path(out) / (name + ".png")).string());
            cl.args.insert(cl.args.end(), editorOptions.begin(), editorOptions.end());
            std::fflush(stdout);
            rc = drawer->editor(cl);
            std::printf("  %-20s %-4s editor  %s\n", name.c_str(), drawer->name, rc == 0 ? "ok" : "FAILED");
            failed += rc != 0;
        }
    }
    std::fflush(stdout);
    if (failed) std::fprintf(stderr, "tamblor demo: %d step(s) failed\n", failed);
    return failed ? 1 : 0;
}
