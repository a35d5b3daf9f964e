// tamblor: loads a plug-in bundle in one of its formats and runs, inspects or draws it.
#include <cstdio>
#include <cstring>
#include <string>

#include "registry.h"

namespace {

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: tamblor info BUNDLE [--format F]\n"
                 "       tamblor process BUNDLE [IN.wav] OUT.wav [--format F] [options]\n"
                 "       tamblor editor BUNDLE OUT.png [--format F] [options]\n"
                 "       tamblor demo [OUTDIR]\n"
                 "formats:\n");
    for (const auto& f : tamblor::formats()) std::fprintf(to, "  %-5s %s\n", f.name, f.summary);
}

}  // namespace

int tamblorDemo(int argc, char** argv);  // host/demo.cpp

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    if (command == "demo") return tamblorDemo(argc - 2, argv + 2);
    if (command != "info" && command != "process" && command != "editor") {
        std::fprintf(stderr, "tamblor: unknown command '%s'\n", command.c_str());
        usage(stderr);
        return 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "tamblor %s: no bundle given\n", command.c_str());
        return 2;
    }
    tamblor::CommandLine cl;
    cl.command = command;
    cl.bundle = argv[2];
    std::string format;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--format") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tamblor: --format needs a value\n");
                return 2;
            }
            format = argv[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            format = a.substr(9);
        } else {
            cl.args.push_back(a);
        }
    }
    const tamblor::FormatBackend* backend = nullptr;
    if (!format.empty()) {
        backend = tamblor::findFormat(format);
        if (!backend) {
            std::fprintf(stderr, "tamblor: unknown format '%s'\n", format.c_str());
            return 2;
        }
    } else {
        for (const auto& f : tamblor::formats())
            if (f.probe && f.probe(cl.bundle)) {
                backend = &f;
                break;
            }
        if (!backend) {
            std::fprintf(stderr, "tamblor: cannot load '%s' as any known plug-in format\n", cl.bundle.c_str());
            return 1;
        }
    }
    int (*fn)(const tamblor::CommandLine&) =
        command == "info" ? backend->info : command == "process" ? backend->process : backend->editor;
    if (!fn) {
        std::fprintf(stderr, "tamblor: the %s format has no '%s' command\n", backend->name, command.c_str());
        return 2;
    }
    return fn(cl);
}
