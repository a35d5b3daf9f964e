// tamblor: loads a plug-in bundle in one of its formats and runs, inspects or draws it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "outputfile.h"
#include "registry.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr when the command line was
// wrong.
void usage(FILE* to) {
    std::fprintf(
        to,
        "usage: tamblor info BUNDLE [--format vst|rtas|au] [--set NAME=VALUE]... [--program N] [--load-state FILE]\n"
        "       tamblor process BUNDLE [IN.wav] OUT.wav [--format vst|rtas|au] [options]\n"
        "       tamblor editor BUNDLE [IN.wav] OUT.png [--format rtas|au] [options]\n"
        "       tamblor demo [OUTDIR]\n"
        "settings (info, process, editor):\n"
        "  --set NAME=VALUE     a parameter or control by name or number (repeatable); the value is\n"
        "                       vst: 0..1; rtas: in the control's own range, or on/off;\n"
        "                       au: in the parameter's own units, one of its value names, or on/off\n"
        "  --program N, --preset N   program or factory preset, from 0 (not rtas)\n"
        "  --load-state FILE, --save-state FILE   vst: .fxp program or .fxb bank; rtas: the\n"
        "                       controls chunk; au: the class info property list\n"
        "process:\n"
        "  --midi T:EVENT       e.g. 0.5:on,1,60,100  1.0:off,1,60  0:cc,1,7,64  2f:0x90,60,1\n"
        "  --tempo BPM  --block N  --rate HZ  --seconds S (length of the built-in signal)\n"
        "  rtas: --at SECONDS:CONTROL=VALUE  --automation FILE  --bypass on|off  --type N\n"
        "editor:\n"
        "  --mouse SCRIPT       lines of press X Y [mods], move X Y [mods], release X Y [mods], idle N\n"
        "  rtas: --seconds S  --tempo BPM  --block N  --rate HZ  --type N (IN.wav is played)\n"
        "  au: --size WxH (default: the view's own size)  --channels N  --seconds S  --tempo BPM\n"
        "formats:\n");
    // Read from the registry, so the list names just the back ends registered in this build.
    for (const auto& f : tamblor::formats()) std::fprintf(to, "  %-5s %s\n", f.name, f.summary);
}

}  // namespace

int tamblorDemo(int argc, char** argv);  // host/demo.cpp

// Settles the command, the bundle and the format, in that order, then hands over to one back end
// function and returns its exit status. Malformed command lines mostly give 2; errors reported
// through fail(), and a bundle that no probe accepts, give 1.
int main(int argc, char** argv) {
    // Comes before any command is dispatched, so that it also covers the demo.
    tamblor::host::removeTemporaryOutputsOnSignal();
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    // Leaves before the bundle parsing, as the demo takes no bundle. It gets only its own
    // arguments: for `tamblor demo out`, argc is 1 and argv[0] is "out", not the program name.
    if (command == "demo") return tamblorDemo(argc - 2, argv + 2);
    if (command != "info" && command != "process" && command != "editor") {
        std::fprintf(stderr, "tamblor: unknown command '%s'\n", tamblor::printable(command).c_str());
        usage(stderr);
        return 2;
    }
    tamblor::CommandLine cl;
    cl.command = command;
    std::string format;
    // Kept apart from the string so that `--format=` with nothing after it differs from no
    // --format at all.
    bool formatGiven = false;
    // --format may stand anywhere; the bundle is the first other argument.
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--format") {
            // The next argument is taken as the value whatever it looks like, so only the end of
            // the line counts as a missing one. When --format is repeated, the last one wins.
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tamblor: --format needs a value\n");
                return 2;
            }
            format = argv[++i];
            formatGiven = true;
        } else if (a.rfind("--format=", 0) == 0) {
            format = a.substr(9);
            formatGiven = true;
        } else if (cl.bundle.empty()) {
            // Options follow the bundle: one here would otherwise be looked for as the bundle's file.
            if (!a.empty() && a[0] == '-') {
                const std::string hint = " (a file whose name begins with '-' is given as ./" + a + ")";
                return tamblor::fail(cl, "expected the bundle before any option, got '" + a + "'" + hint);
            }
            // An empty argument leaves `bundle` empty, so the following argument is still
            // considered for it.
            cl.bundle = a;
        } else {
            // Passed on unexamined and in order; the back end interprets them.
            cl.args.push_back(a);
        }
    }
    if (cl.bundle.empty()) {
        std::fprintf(stderr, "tamblor %s: no bundle given\n", command.c_str());
        return 2;
    }
    std::error_code ec;
    // Checked before any probing, so that a mistyped path is reported as missing rather than as an
    // unknown format. The error_code overload returns false instead of throwing when the path
    // cannot be examined.
    if (!std::filesystem::exists(cl.bundle, ec)) {
        return tamblor::fail(cl, "cannot load '" + cl.bundle + "': no such file");
    }
    const tamblor::FormatBackend* backend = nullptr;
    // A named format is taken at its word: the bundle is not probed here, and the back end finds
    // out for itself whether it can open it.
    if (formatGiven) {
        // An empty name is a mistake in a script, not a request to guess the format.
        backend = tamblor::findFormat(format);
        if (!backend) {
            std::fprintf(stderr, "tamblor: unknown format '%s'\n", tamblor::printable(format).c_str());
            return 2;
        }
    } else {
        // A bundle that serves VST and RTAS opens as VST unless told otherwise, or unless only another of
        // its formats has the command (the editors of VST/RTAS bundles are shown through RTAS).
        auto has = [&](const tamblor::FormatBackend& f) {
            return command == "info"      ? f.info != nullptr
                   : command == "process" ? f.process != nullptr
                                          : f.editor != nullptr;
        };
        // VST goes to the front explicitly because registration order is not fixed; the other
        // formats keep the table's order. The pointers refer to the registry's own entries, so
        // nothing may be registered while they are in use.
        std::vector<const tamblor::FormatBackend*> order;
        if (const auto* vst = tamblor::findFormat("vst")) order.push_back(vst);
        for (const auto& f : tamblor::formats())
            if (std::string(f.name) != "vst") order.push_back(&f);
        // Remembers the first format whose probe accepts the bundle, even if it lacks the command.
        // For `editor` on a bundle serving VST and RTAS, a VST back end without an editor is noted
        // here and the search goes on to RTAS, which is chosen if it has one.
        const tamblor::FormatBackend* first = nullptr;
        for (const auto* f : order)
            if (f->probe && f->probe(cl.bundle)) {
                if (!first) first = f;
                if (has(*f)) {
                    backend = f;
                    break;
                }
            }
        // The bundle was recognised but no matching format has the command. Falling back to the
        // first match lets the check below name that format, instead of claiming that the bundle
        // cannot be loaded.
        if (!backend) backend = first;
        if (!backend) {
            std::fprintf(stderr, "tamblor: cannot load '%s' as any known plug-in format\n",
                         tamblor::printable(cl.bundle).c_str());
            return 1;
        }
    }
    int (*fn)(const tamblor::CommandLine&) = command == "info"      ? backend->info
                                             : command == "process" ? backend->process
                                                                    : backend->editor;
    // Reached with a null pointer either through an explicit --format or through the fallback
    // above, since a registration may leave commands empty.
    if (!fn) {
        std::fprintf(stderr, "tamblor: the %s format has no '%s' command\n", backend->name, command.c_str());
        return 2;
    }
    return fn(cl);
}
