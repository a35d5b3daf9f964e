// The main job: runs the built-in signal through every bundle that exists and writes audio
// (and editor pictures) into one folder. Each format back end adds its part of the demo.
#include <cstdio>
#include <filesystem>
#include <string>

int tamblorDemo(int argc, char** argv) {
    std::string out = argc > 0 ? argv[0] : "demo-out";
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec) {
        std::fprintf(stderr, "tamblor demo: cannot create %s: %s\n", out.c_str(), ec.message().c_str());
        return 1;
    }
    std::printf("tamblor demo: writing to %s\n", std::filesystem::absolute(out).c_str());
    return 0;
}
