// Every view (AudioUnit) and editor (VST/RTAS) of the build, opened through the host as a user opens it, with
// each parameter in turn at its minimum, its maximum and its default (and a list parameter at each of its
// steps): every text a control draws fits the room the control gives it. The GUI layers tell the host's window where
// each text went and what room it had, so the check reads the layers' own text measures, not glyph pixels.
#include <AudioUnit/AudioUnitCarbonView.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "auhost.h"
#include "rtascommands.h"
#include "rtaseditor.h"
#include "rtasplugin.h"
#include "testsupport.h"
#include "window.h"

namespace {

using tamblor::window::HostWindow;

// The layers measure text in whole pixels: half a pixel either way is their rounding, not a cut.
constexpr double kRounding = 0.5;

struct Cut {
    std::string text;
    double left, right, roomLeft, roomRight;
    int32_t control[4];
};

// Collects, while it lives, the texts the window's client draws that do not fit their room.
class CutTexts {
public:
    explicit CutTexts(HostWindow& window) : window_(window) {
        window_.watchTexts([this](const TamblorDrawnText& t) {
            ++seen_;
            if (t.left < t.roomLeft - kRounding || t.right > t.roomRight + kRounding)
                cuts_.push_back({t.text ? t.text : "",
                                 t.left,
                                 t.right,
                                 t.roomLeft,
                                 t.roomRight,
                                 {t.controlLeft, t.controlTop, t.controlRight, t.controlBottom}});
        });
    }
    ~CutTexts() { window_.watchTexts(nullptr); }
    CutTexts(const CutTexts&) = delete;
    CutTexts& operator=(const CutTexts&) = delete;

    // Redraws the whole window and says what was cut, one line a text, `setting` first.
    std::string redraw(const std::string& setting) {
        cuts_.clear();
        window_.drawClient();
        std::ostringstream out;
        for (const Cut& c : cuts_) {
            char line[512];
            std::snprintf(line, sizeof line,
                          "%s: \"%s\" spans %.1f..%.1f, the control at (%d,%d)-(%d,%d) shows %.1f..%.1f\n",
                          setting.c_str(), c.text.c_str(), c.left, c.right, c.control[0], c.control[1], c.control[2],
                          c.control[3], c.roomLeft, c.roomRight);
            out << line;
        }
        return out.str();
    }
    long seen() const { return seen_; }

private:
    HostWindow& window_;
    std::vector<Cut> cuts_;
    long seen_ = 0;
};

// One setting of one parameter: which end, and the value the format takes.
struct End {
    const char* name;
    double value;
};

std::vector<std::string> bundleNames(const std::string& format) {
    std::vector<std::string> out;
    for (const auto& b : tamblor::test::bundles(format)) out.push_back(b.name);
    return out;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    std::string s = info.param;
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

// ---- AudioUnit views

// The bundle's view component, opened through its entry, and built over `unit` in a window of its own size.
class ShownView {
public:
    ShownView(const tamblor::host::AUEntry& entry, tamblor::host::AUUnit& unit) : entry_(entry), unit_(unit) {}
    ~ShownView() { close(); }
    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;

    // False with `error` set when the view does not open.
    bool show(int width, int height, std::string& error) {
        close();
        window_ = std::make_unique<HostWindow>(width, height, 0xFF000000u);
        record_ = ComponentInstanceRecord{};
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = entry_.entry;
        record_.desc = entry_.desc;
        ComponentOpenParams p{&record_};
        if (ComponentResult r = CallComponentDispatch(&record_, kComponentOpenSelect, &p, sizeof p)) {
            error = "the view component does not open: " + std::to_string(r);
            return false;
        }
        open_ = true;
        Float32Point where{0, 0}, size{Float32(width), Float32(height)};
        if (ComponentResult r =
                AudioUnitCarbonViewCreate(&record_, unit_.unit(), window_->record(), &where, &size, nullptr)) {
            error = "the view refuses to open: " + std::to_string(r);
            return false;
        }
        return true;
    }
    // The size the view gives itself.
    bool ownSize(int& width, int& height) {
        Float32Point own{0, 0};
        if (!open_ || TamblorAUCarbonViewGetSize(&record_, &own) != noErr || own.x < 1 || own.y < 1) return false;
        width = int(own.x), height = int(own.y);
        return true;
    }
    HostWindow& window() { return *window_; }

private:
    void close() {
        if (open_) CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
        open_ = false;
    }
    const tamblor::host::AUEntry& entry_;
    tamblor::host::AUUnit& unit_;
    std::unique_ptr<HostWindow> window_;
    ComponentInstanceRecord record_{};
    bool open_ = false;
};

class AUViewTexts : public testing::TestWithParam<std::string> {};

TEST_P(AUViewTexts, NoControlTextIsCut) {
    using namespace tamblor::host;
    std::string error;
    std::shared_ptr<AUBundle> bundle = AUBundle::load(tamblor::test::bundlePath(GetParam()), error);
    ASSERT_TRUE(bundle) << error;
    std::unique_ptr<AUUnit> unit = AUUnit::open(bundle, error);
    ASSERT_TRUE(unit) << error;
    const auto [ins, outs] = unit->chooseChannels(2);
    ASSERT_EQ(unit->setFormat(44100.0, ins, outs), noErr);
    ASSERT_EQ(unit->initialize(), noErr);
    const std::vector<ComponentDescription> views = unit->views();
    ASSERT_FALSE(views.empty()) << "every AudioUnit of the suite has a view";
    const AUEntry* entry = bundle->findEntry(views.front());
    ASSERT_NE(entry, nullptr);

    const std::vector<AUUnit::Parameter> params = unit->parameters();
    ASSERT_FALSE(params.empty());
    for (const auto& p : params) unit->setParameter(p.id, p.info.defaultValue);
    ShownView view(*entry, *unit);
    ASSERT_TRUE(view.show(400, 500, error)) << error;
    int width = 0, height = 0;
    ASSERT_TRUE(view.ownSize(width, height));
    ASSERT_TRUE(view.show(width, height, error)) << error;

    // Long enough for the view's listener to hear of a change.
    auto settle = [&] { bundle->runLoopAhead(0.12); };
    settle();
    CutTexts texts(view.window());
    std::string cut = texts.redraw("every parameter at its default");
    for (const auto& p : params) {
        std::vector<End> ends{{"minimum", p.info.minValue}, {"maximum", p.info.maxValue}};
        // A parameter that picks from a list shows a text of its own at every step.
        if (p.info.unit == kAudioUnitParameterUnit_Indexed)
            for (double v = std::ceil(p.info.minValue) + 1; v < p.info.maxValue; ++v) ends.push_back({"step", v});
        ends.push_back({"default", p.info.defaultValue});
        for (const End& end : ends) {
            unit->setParameter(p.id, float(end.value));
            settle();
            cut += texts.redraw("\"" + p.name + "\" at its " + end.name + " " + unit->valueText(p, float(end.value)));
        }
    }
    EXPECT_GT(texts.seen(), 0) << "the view's texts reach the host";
    EXPECT_EQ(cut, "");
}

INSTANTIATE_TEST_SUITE_P(EveryView, AUViewTexts, testing::ValuesIn(bundleNames("au")), testName);

// ---- VST/RTAS editors, shown through RTAS

std::vector<std::string> editorBundles() {
    std::vector<std::string> out;
    for (const auto& b : tamblor::test::bundles("vst"))
        if (tamblor::host::RtasModule::exportsEntries(b.path)) out.push_back(b.name);
    return out;
}

class EditorTexts : public testing::TestWithParam<std::string> {};

TEST_P(EditorTexts, NoControlTextIsCut) {
    using namespace tamblor::host;
    std::string error;
    std::unique_ptr<RtasProcess> process = rtasOpenProcess(tamblor::test::bundlePath(GetParam()), -1, 2, 44100, error);
    ASSERT_TRUE(process) << error;
    const std::vector<RtasControl> controls = process->controls();
    ASSERT_FALSE(controls.empty());
    for (const auto& c : controls) process->setControl(c.index, c.info.defaultValue);
    std::unique_ptr<RtasEditorWindow> editor = RtasEditorWindow::open(*process, error);
    ASSERT_TRUE(editor) << error;
    editor->idle();

    CutTexts texts(editor->window());
    std::string cut = texts.redraw("every control at its default");
    for (const auto& c : controls) {
        for (const End& end : {End{"minimum", double(INT32_MIN)}, End{"maximum", double(INT32_MAX)},
                               End{"default", double(c.info.defaultValue)}}) {
            const int32_t value = int32_t(end.value);
            process->setControl(c.index, value);
            editor->idle();
            std::string shown;
            process->valueToText(c.index, value, shown);
            cut += texts.redraw("\"" + c.longName + "\" at its " + end.name + " " + shown);
        }
    }
    EXPECT_GT(texts.seen(), 0) << "the editor's texts reach the host";
    EXPECT_EQ(cut, "");
}

INSTANTIATE_TEST_SUITE_P(EveryEditor, EditorTexts, testing::ValuesIn(editorBundles()), testName);

}  // namespace
