// The RTAS host side: automation parsing, control lookup and value entry as `tamblor process --format rtas`
// uses them, on the correct fixture plug-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "options.h"
#include "rtascommands.h"
#include "rtasplugin.h"
#include "testsupport.h"

#include <unistd.h>

namespace {

using namespace tamblor::host;

std::string fixture() { return std::string(RTAS_FIXTURE_DIR) + "/rtas-fixture-good.so"; }

TEST(RtasHost, AutomationArguments) {
    struct Case {
        const char* text;
        bool ok;
        double seconds;
        const char* control;
        const char* value;
    } cases[] = {{"1.5:Gain=0.25", true, 1.5, "Gain", "0.25"},
                 {"0:Master Bypass = on", true, 0, "Master Bypass", "on"},
                 {"2:knb3=4", true, 2, "knb3", "4"},
                 {"-1:Gain=0", false, 0, "", ""},
                 {"x:Gain=0", false, 0, "", ""},
                 {"1:Gain", false, 0, "", ""},
                 {"Gain=1", false, 0, "", ""}};
    for (const auto& c : cases) {
        RtasAutomationPoint p;
        std::string error;
        EXPECT_EQ(parseRtasAutomationArg(c.text, p, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(p.seconds, c.seconds);
        EXPECT_EQ(p.control, c.control);
        EXPECT_EQ(p.value, c.value);
    }
}

TEST(RtasHost, AutomationFiles) {
    std::vector<RtasAutomationPoint> points;
    std::string error;
    ASSERT_TRUE(
        parseRtasAutomationText("# time control value\n0 Gain 0.5\n\n1.25  LFO Mult  7  # comment\n", points, error))
        << error;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].seconds, 1.25);
    EXPECT_EQ(points[1].control, "LFO Mult");
    EXPECT_EQ(points[1].value, "7");
    for (const char* bad : {"1 Gain\n", "Gain 1 2\n", "-2 Gain 1\n"}) {
        points.clear();
        EXPECT_FALSE(parseRtasAutomationText(bad, points, error)) << bad;
        EXPECT_NE(error.find("line 1"), std::string::npos);
    }
}

TEST(RtasHost, ControlsByIndexIdAndNameAndValuesByDisplay) {
    std::string error;
    auto m = RtasModule::load(fixture(), error);
    ASSERT_TRUE(m) << error;
    auto p = RtasProcess::create(m, 0, 44100, error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->findControl("1"), 1);
    EXPECT_EQ(p->findControl("bypa"), 1);
    EXPECT_EQ(p->findControl("master bypass"), 1);
    EXPECT_EQ(p->findControl("Lvl"), 4);
    EXPECT_EQ(p->findControl("5"), 0);
    EXPECT_EQ(p->findControl("nothing"), 0);
    int32_t v = 0;
    ASSERT_TRUE(rtasValueFromText(*p, 1, "on", v, error)) << error;
    EXPECT_EQ(v, INT32_MAX);
    ASSERT_TRUE(rtasValueFromText(*p, 4, "2", v, error)) << error;
    std::string text;
    p->valueToText(4, v, text);
    EXPECT_EQ(text, "2");
    EXPECT_FALSE(rtasValueFromText(*p, 4, "9", v, error));
    EXPECT_NE(error.find("out of range 1..4"), std::string::npos) << error;
    EXPECT_FALSE(rtasValueFromText(*p, 2, "loud", v, error));
    EXPECT_FALSE(rtasValueFromText(*p, 2, "nan", v, error));
}

TEST(RtasHost, UserEditsReachTheHostRecord) {
    std::string error;
    auto m = RtasModule::load(fixture(), error);
    ASSERT_TRUE(m) << error;
    auto p = RtasProcess::create(m, 0, 44100, error);
    ASSERT_TRUE(p) << error;
    // Host changes are not user edits: nothing is recorded.
    p->setControl(2, 0);
    EXPECT_TRUE(p->host().edits.empty());
    // A plug-in without a window answers the window calls harmlessly.
    int16_t w = -1, h = -1;
    EXPECT_EQ(p->viewRect(&w, &h), kRTASNoErr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(p->createView(), kRTASErrNotSupported);
    EXPECT_EQ(p->drawView(0, 0, 10, 10), kRTASErrNotSupported);
    EXPECT_EQ(p->setViewPort(nullptr), kRTASNoErr);
    EXPECT_EQ(p->deleteView(), kRTASNoErr);
    EXPECT_EQ(RtasModule::load(fixture(), error), m);  // one library per bundle, shared
    EXPECT_FALSE(RtasModule::exportsEntries("/nonexistent.so"));
    EXPECT_FALSE(RtasModule::load("/nonexistent.so", error));
    EXPECT_NE(error.find("cannot load"), std::string::npos);
}

// The library holds a fixed number of MIDI events for one render: more than that in one block are handed
// over across several renders, every one of them, in order, each inside the render it is posted with. An
// event is late only when the render of its frame was full: it then opens the next.
TEST(RtasHost, MidiBeyondWhatOneRenderHoldsIsDeliveredInOrder) {
    constexpr size_t kHolds = 3;
    const struct {
        const char* name;
        std::vector<long long> frames, delivered;  // of the events in order: as given, as the plug-in gets them
    } cases[] = {
        {"fits", {0, 10}, {0, 10}},
        {"spread", {0, 1, 2, 3, 5, 8, 13, 21, 34}, {0, 1, 2, 3, 5, 8, 13, 21, 34}},
        {"one frame", {4, 4, 4, 4, 4, 4, 4}, {4, 4, 4, 5, 5, 5, 6}},
        {"mixed", {0, 0, 1, 1, 1, 1, 2, 9, 9, 9, 9, 9}, {0, 0, 1, 2, 2, 2, 3, 9, 9, 10, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TimedMidi> pending;
        for (size_t i = 0; i < c.frames.size(); ++i) pending.push_back({c.frames[i], {0x90, uint8_t(i), 100}});
        std::vector<long long> at;
        std::vector<uint8_t> order;
        std::vector<RTASMIDIEvent> node;
        long long start = 0, renders = 0;
        const long long block = 64;
        while (start < block) {
            node.clear();
            std::string error;
            const long long frames = rtasPostMidi(
                pending, start, block - start,
                [&](const RTASMIDIEvent& e) {
                    if (node.size() == kHolds) return int32_t(kRTASErrBufferTooSmall);
                    node.push_back(e);
                    return int32_t(kRTASNoErr);
                },
                error);
            ASSERT_GT(frames, 0) << error;
            for (const auto& e : node) {
                EXPECT_LT(e.frame, frames) << "an event outside the render it came with";
                at.push_back(start + e.frame);
                order.push_back(e.data1);
            }
            start += frames;
            ASSERT_LT(++renders, 100);
        }
        EXPECT_TRUE(pending.empty());
        EXPECT_EQ(at, c.delivered);
        for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i) << "out of order";
    }
    // A plug-in that takes no event at all ends the run with the library's answer.
    std::vector<TimedMidi> pending{{0, {0x90, 60, 100}}};
    std::string error;
    EXPECT_EQ(rtasPostMidi(
                  pending, 0, 64, [](const RTASMIDIEvent&) { return int32_t(kRTASErrBufferTooSmall); }, error),
              -1);
    EXPECT_EQ(error, "the plug-in refused MIDI: buffer too small");
}

// Every control of every RTAS bundle takes the range ends `tamblor info` prints, and they set the true ends.
TEST(RtasHost, PrintedRangeEndsSetTheTrueEnds) {
    for (const auto& b : tamblor::test::bundles("vst")) {
        if (!RtasModule::exportsEntries(b.path)) continue;
        SCOPED_TRACE(b.name);
        std::string error;
        auto m = RtasModule::load(b.path, error);
        ASSERT_TRUE(m) << error;
        for (int32_t type = 0; type < int32_t(m->types().size()); ++type) {
            auto p = RtasProcess::create(m, type, 44100, error);
            ASSERT_TRUE(p) << error;
            for (const auto& c : p->controls()) {
                if (c.info.kind == kRTASControlOnOff) continue;  // printed as off/on
                for (double end : {c.info.min, c.info.max}) {
                    SCOPED_TRACE(c.longName + " = " + rangeText(end));
                    int32_t value = 0, expected = 0;
                    ASSERT_TRUE(rtasValueFromText(*p, c.index, rangeText(end), value, error)) << error;
                    ASSERT_EQ(p->valueFromNumber(c.index, end, &expected), kRTASNoErr);
                    EXPECT_EQ(value, expected);
                }
            }
        }
    }
}

// `tamblor process --format rtas` end to end: automation from a file and the command line, bypass, state out
// and back in, and nothing written when an option is wrong.
TEST(RtasHost, ProcessCommand) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("rtas-host-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string out = (dir / "out.wav").string(), state = (dir / "state.bin").string(),
                automation = (dir / "automation.txt").string();
    std::ofstream(automation) << "# seconds control value\n0.25 Gain 0.8\n0.5 Level 2\n";
    auto run = [&](std::vector<std::string> args) {
        tamblor::CommandLine cl{"process", fixture(), std::move(args)};
        return rtasProcess(cl);
    };
    EXPECT_EQ(run({out, "--seconds", "1", "--automation", automation, "--at", "0.75:Pan=0.1", "--bypass", "off",
                   "--save-state", state}),
              0);
    EXPECT_TRUE(fs::exists(out));
    EXPECT_TRUE(fs::exists(state));
    std::string second = (dir / "second.wav").string();
    EXPECT_EQ(run({second, "--seconds", "1", "--load-state", state, "--set", "Level=4"}), 0);
    const std::vector<std::vector<std::string>> wrong = {// clang-format off
        {second + "x.wav", "--set", "Level=9"},  {second + "x.wav", "--at", "0.2:Nope=1"},
        {second + "x.wav", "--bypass", "maybe"}, {second + "x.wav", "--load-state", automation},
        {second + "x.wav", "--type", "2"},       {second + "x.wav", "--midi", "0.1:on,1,60,100"},
                                                         // clang-format on
                                                         {second + "x.wav", "--at", "5:Gain=1", "--seconds", "1"}};
    for (const auto& args : wrong) {
        EXPECT_EQ(run(args), 1) << args[1] << " " << args[2];
        EXPECT_FALSE(fs::exists(second + "x.wav"));
    }
    fs::remove_all(dir);
}

}  // namespace
