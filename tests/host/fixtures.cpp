/*
 * Looks up fixture plug-in paths in a name=path list, read once per process on first use, and
 * hands out scratch directories wiped on each request.
 */
#include "fixtures.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace tamblor::test {

std::string vst2Fixture(const std::string& name) {
    static const auto all = [] {
        std::map<std::string, std::string> out;
        std::ifstream in(TAMBLOR_VST2_FIXTURES);
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            // Splitting at the first '=' lets the path contain more of them.
            if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return out;
    }();
    auto it = all.find(name);
    // An unknown name gives an empty string.
    return it == all.end() ? std::string() : it->second;
}

std::string scratchDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("tamblor-test-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace tamblor::test
