// Third-party Linux VST 2 plug-ins (Debian's dpf-plugins-vst and lsp-plugins-vst) through our host:
// the interface is the real one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "audiofile.h"
#include "vst2plugin.h"

using namespace tamblor::host;
namespace fs = std::filesystem;

// LSP's wrappers load and unload a core library of their own and leave a few blocks behind; that is
// theirs, not the host's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:/usr/lib/vst/\n";
}
// Full stacks on allocation, so that the suppression above can see which module allocated.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

namespace {

// The channel counts are what the plug-in must report once loaded; the package name only serves
// the skip message.
struct ThirdParty {
    const char* name;
    const char* path;
    const char* package;
    int inputs, outputs;
};

const ThirdParty kPlugins[] = {
    {"MaBitcrush", "/usr/lib/vst/MaBitcrush-vst.so", "dpf-plugins-vst", 1, 2},
    {"LSP Compressor Stereo", "/usr/lib/vst/lsp-plugins/compressor-stereo.so", "lsp-plugins-vst", 2, 2},
};

class ThirdPartyVst2 : public testing::TestWithParam<ThirdParty> {
protected:
    // A skip raised here keeps the test body from running, so a machine without the package
    // reports a skip, not a failed load.
    void SetUp() override {
        if (!fs::exists(GetParam().path))
            GTEST_SKIP() << GetParam().path << " is not installed (Debian package " << GetParam().package << ")";
    }
};

// Appends stdout and stderr together to `out`, without clearing it. Returns the exit status, or -1
// if the pipe could not be opened or the command did not exit normally, for instance when a signal
// killed it.
int run(const std::string& cmd, std::string& out) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

TEST_P(ThirdPartyVst2, ListsItsParameters) {
    std::string error;
    auto p = Vst2Plugin::load(GetParam().path, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->numInputs(), GetParam().inputs);
    EXPECT_EQ(p->numOutputs(), GetParam().outputs);
    // Fatal, because parameter 0 is read by name at the end of the test.
    ASSERT_GT(p->numParams(), 0);
    for (VstInt32 i = 0; i < p->numParams(); ++i) {
        EXPECT_FALSE(p->paramName(i).empty()) << i;
        float v = p->getParam(i);
        // A value that is not a number fails both comparisons, so it is caught here too.
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << i << ": " << v;
    }
    std::string out;
    ASSERT_EQ(run(std::string(TAMBLOR_EXE) + " info '" + GetParam().path + "'", out), 0) << out;
    EXPECT_NE(out.find("parameters: " + std::to_string(p->numParams())), std::string::npos) << out;
    EXPECT_NE(out.find(p->paramName(0)), std::string::npos) << out;
}

TEST_P(ThirdPartyVst2, ProcessesAFile) {
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string dir = (fs::temp_directory_path() / ("tamblor-3p-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    const std::string wav = dir + "/out.wav";
    std::string out;
    ASSERT_EQ(
        run(std::string(TAMBLOR_EXE) + " process '" + GetParam().path + "' '" + wav + "' --seconds 3 --block 256", out),
        0)
        << out;
    AudioBuffer b;
    std::string error;
    ASSERT_TRUE(readAudioFile(wav, b, error)) << error;
    EXPECT_EQ(b.channelCount(), size_t(GetParam().outputs));
    // 132300 frames are 516 blocks of 256 and 204 frames more, so this also fails if the length is
    // rounded to whole blocks.
    EXPECT_EQ(b.frames(), 3u * 44100u);
    double energy = 0;
    for (const auto& c : b.channels)
        for (float x : c) {
            // Checked for each sample because an infinite one would still satisfy the energy test
            // below.
            ASSERT_TRUE(std::isfinite(x));
            energy += double(x) * x;
        }
    // The sum runs over all channels: with two, 264600 samples, 1.0 is an RMS level of about
    // 0.002.
    EXPECT_GT(energy, 1.0) << "silent output";
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Debian, ThirdPartyVst2, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<ThirdParty>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names: "LSP Compressor Stereo" becomes "LSP_Compressor_Stereo".
                             // Names must stay distinct after the replacement.
                             std::string s = info.param.name;
                             for (char& c : s)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return s;
                         });
