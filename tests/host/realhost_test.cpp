// The other direction: a real Linux VST host loads our bundles. Qtractor's plug-in scanner (Debian's
// qtractor package) opens each one through VSTPluginMain and reports what it found.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "fixtures.h"
#include "testsupport.h"
#include "vst2plugin.h"

namespace {

const char* const kScanner = "/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan";

// One line per bundle: VST|name|audio in:out|midi in:out|parameters:...|flags|path|index|0xID
std::vector<std::string> scan(const std::vector<std::string>& paths) {
    std::string input;
    // The scanner reads one "VST2:path" request per line on its standard input.
    for (const auto& p : paths) input += "VST2:" + p + "\n";
    const std::string listFile = tamblor::test::scratchDir("scan") + "/list";
    FILE* f = std::fopen(listFile.c_str(), "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
    // Qt's offscreen platform lets the scanner run without a display. Its standard error is
    // dropped so that only the report is read.
    std::string cmd = "QT_QPA_PLATFORM=offscreen " + std::string(kScanner) + " < '" + listFile + "' 2>/dev/null";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    while (p && std::fgets(buf, sizeof buf, p)) {
        std::string l(buf);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        // Other output the scanner prints is ignored, so a bundle it could not load is simply
        // absent here and shows up as a wrong count in the test.
        if (l.rfind("VST|", 0) == 0) lines.push_back(l);
    }
    if (p) pclose(p);
    // Removed only after pclose has waited for the scanner, which reads its requests from this
    // file.
    std::filesystem::remove_all(std::filesystem::path(listFile).parent_path());
    return lines;
}

// Empty fields between two bars are kept, so the positions used below stay fixed.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '|')) out.push_back(f);
    return out;
}

}  // namespace

TEST(RealVst2Host, QtractorScansEveryBundle) {
    if (!std::filesystem::exists(kScanner)) GTEST_SKIP() << kScanner << " is not installed (Debian package qtractor)";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "bundles built with the sanitizer load only into instrumented programs";
#endif
    // The fixture makes sure there is something to scan even when no VST bundle was built.
    std::vector<std::string> paths = {tamblor::test::vst2Fixture("ok")};
    for (const auto& b : tamblor::test::bundles("vst")) paths.push_back(b.path);
    auto lines = scan(paths);
    // Lines and paths are paired by position below, so the counts must agree first; the path in
    // field 6 then confirms each pair.
    ASSERT_EQ(lines.size(), paths.size()) << "the scanner did not report every bundle";
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(lines[k]);
        std::string error;
        // Our own host loads the same bundle, and its answers serve as the expected values.
        auto ours = tamblor::host::Vst2Plugin::load(paths[k], error);
        ASSERT_TRUE(ours) << error;
        auto f = fields(lines[k]);
        ASSERT_GE(f.size(), 9u);
        // A plug-in that names no effect is listed under its file's name.
        const std::string stem = std::filesystem::path(paths[k]).stem().string();
        EXPECT_EQ(f[1], ours->effectName().empty() ? stem : ours->effectName());
        EXPECT_EQ(f[2], std::to_string(ours->numInputs()) + ":" + std::to_string(ours->numOutputs()));
        // The parameter field has further parts after a colon; the number before it is the count.
        EXPECT_EQ(f[4].substr(0, f[4].find(':')), std::to_string(ours->numParams()));
        // A bundle that takes MIDI is seen with one MIDI input.
        if (ours->canDo("receiveVstMidiEvent") == 1) {
            EXPECT_EQ(f[3].substr(0, f[3].find(':')), "1");
        }
        EXPECT_EQ(f[6], paths[k]);
        char id[16];
        // The ID is printed as eight lower-case hexadecimal digits with leading zeros, and
        // compared as text.
        std::snprintf(id, sizeof id, "0x%08x", unsigned(ours->uniqueId()));
        EXPECT_EQ(f[8], id);
    }
}
