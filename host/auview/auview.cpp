// The view host: a unit, its view in a host window, a mouse script, the run loop, a PNG.
#include "auview.h"

#include <AudioUnit/AudioUnitCarbonView.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "auaudio.h"
#include "aucommands.h"
#include "auhost.h"
#include "outputfile.h"
#include "window.h"

namespace tamblor::host {

namespace {

// Long enough for the views' listeners (0.05 s) to deliver what is pending.
constexpr double kSettleSeconds = 0.12;
// What one idle of the mouse script stands for: the run loop's clock moves on by this much (without
// waiting for it) while the audio plays on.
constexpr double kIdleSeconds = 0.02;
// Audio played through the unit before its view opens, so its displays have something to show.
constexpr double kLeadSeconds = 0.5;
constexpr int kMaxSide = 4096;
// The window a view is first built in when no --size is given; the picture then takes the view's own size.
constexpr int kProvisionalWidth = 400, kProvisionalHeight = 500;

bool parseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    long long a, b;
    if (x == std::string::npos || !parseInteger(text.substr(0, x), a) || !parseInteger(text.substr(x + 1), b))
        return false;
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide) return false;
    w = int(a), h = int(b);
    return true;
}

// A view component of the unit's bundle, opened through its entry.
class OpenView {
public:
    OpenView(const AUEntry& entry) {
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = entry.entry;
        record_.desc = entry.desc;
        ComponentOpenParams p{&record_};
        openResult_ = CallComponentDispatch(&record_, kComponentOpenSelect, &p, sizeof p);
    }
    ~OpenView() {
        if (openResult_ == noErr) CallComponentDispatch(&record_, kComponentCloseSelect, nullptr, 0);
    }
    OpenView(const OpenView&) = delete;
    OpenView& operator=(const OpenView&) = delete;
    ComponentResult openResult() const { return openResult_; }
    ComponentInstance get() { return &record_; }

private:
    ComponentInstanceRecord record_{};
    ComponentResult openResult_;
};

// A view built in a window of its own.
struct ShownView {
    std::unique_ptr<window::HostWindow> window;
    std::unique_ptr<OpenView> view;
};

// Builds the view in a width x height window; false with `errors` told why.
bool showView(const AUEntry& entry, AUUnit& unit, int width, int height, ShownView& out, std::string& errors) {
    out.view.reset();
    out.window = std::make_unique<window::HostWindow>(width, height, 0xFF000000u);
    out.view = std::make_unique<OpenView>(entry);
    if (out.view->openResult() != noErr) {
        errors += "the view cannot be opened (" + std::to_string(out.view->openResult()) + ")\n";
        return false;
    }
    Float32Point where{0, 0}, size{Float32(width), Float32(height)};
    ComponentResult r =
        AudioUnitCarbonViewCreate(out.view->get(), unit.unit(), out.window->record(), &where, &size, nullptr);
    if (r != noErr) {
        errors += "the view refused to open (" + std::to_string(r) + ")\n";
        return false;
    }
    return true;
}

// What a host listener hears of the unit's parameters while the view is open.
struct Heard {
    std::vector<AudioUnitEvent> events;
    std::vector<float> values;
    static void hear(void* ref, void*, const AudioUnitEvent* e, UInt64, AudioUnitParameterValue v) {
        auto* h = static_cast<Heard*>(ref);
        h->events.push_back(*e);
        h->values.push_back(v);
    }
};

// One line per run of value changes of one parameter, with the gestures heard for it in all; then
// one per parameter that was touched but not changed.
std::vector<std::string> describeHeard(AUUnit& unit, const Heard& heard) {
    std::map<AudioUnitParameterID, AUUnit::Parameter> params;
    for (auto& p : unit.parameters()) params[p.id] = p;
    std::map<AudioUnitParameterID, std::pair<int, int>> gestures;  // begins, ends
    std::map<AudioUnitParameterID, bool> changed;
    for (const AudioUnitEvent& e : heard.events) {
        const AudioUnitParameterID id = e.mArgument.mParameter.mParameterID;
        if (e.mEventType == kAudioUnitEvent_BeginParameterChangeGesture) ++gestures[id].first;
        if (e.mEventType == kAudioUnitEvent_EndParameterChangeGesture) ++gestures[id].second;
        if (e.mEventType == kAudioUnitEvent_ParameterValueChange) changed[id] = true;
    }
    auto name = [&](AudioUnitParameterID id) {
        auto it = params.find(id);
        std::string quoted(1, '"');
        quoted.append(it == params.end() ? std::string("?") : it->second.name).push_back('"');
        return quoted;
    };
    std::vector<std::string> lines;
    char line[512];
    std::vector<size_t> edits;
    for (size_t i = 0; i < heard.events.size(); ++i)
        if (heard.events[i].mEventType == kAudioUnitEvent_ParameterValueChange) edits.push_back(i);
    for (size_t i = 0; i < edits.size();) {
        const AudioUnitParameterID id = heard.events[edits[i]].mArgument.mParameter.mParameterID;
        size_t end = i;
        while (end < edits.size() && heard.events[edits[end]].mArgument.mParameter.mParameterID == id) ++end;
        const float value = heard.values[edits[end - 1]];
        auto p = params.find(id);
        const std::string text = p == params.end() ? std::to_string(value) : unit.valueText(p->second, value);
        const auto [begins, ends] = gestures[id];
        std::snprintf(line, sizeof line, "  edit %3u %s = %s (%zu change%s; touched %d, released %d in all)",
                      unsigned(id), name(id).c_str(), text.c_str(), end - i, end - i == 1 ? "" : "s", begins, ends);
        lines.push_back(line);
        i = end;
    }
    for (const auto& [id, g] : gestures)
        if (!changed.count(id)) {
            std::snprintf(line, sizeof line, "  touch %3u %s (no change; touched %d, released %d)", unsigned(id),
                          name(id).c_str(), g.first, g.second);
            lines.push_back(line);
        }
    return lines;
}

// Listens to every parameter's changes and gestures on this thread's run loop.
class HostListener {
public:
    explicit HostListener(AUUnit& unit) {
        if (AUEventListenerCreate(&Heard::hear, &heard, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.01f, 0.0f,
                                  &listener_) != noErr)
            return;
        for (const auto& p : unit.parameters())
            for (AudioUnitEventType type :
                 {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                  kAudioUnitEvent_EndParameterChangeGesture}) {
                AudioUnitEvent e{};
                e.mEventType = type;
                e.mArgument.mParameter = {unit.unit(), p.id, kAudioUnitScope_Global, 0};
                AUEventListenerAddEventType(listener_, nullptr, &e);
            }
    }
    ~HostListener() {
        if (listener_) AUListenerDispose(listener_);
    }
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;
    Heard heard;

private:
    AUEventListenerRef listener_ = nullptr;
};

}  // namespace

bool parseAUEditorOptions(const std::vector<std::string>& args, AUEditorOptions& out, std::string& error) {
    static const std::string kRefused[] = {"--midi", "--block", "--rate"};
    for (const std::string& a : args)
        for (const std::string& refused : kRefused)
            if (a.compare(0, refused.size(), refused) == 0 &&
                (a.size() == refused.size() || a[refused.size()] == '=')) {
                error = refused + " is not taken by the AudioUnit editor";
                return false;
            }
    if (!parseProcessOptions(args, out, error, {"mouse", "size", "channels"})) return false;
    if (!out.input.empty()) {
        error = "the AudioUnit editor plays its own signal: give only the picture, not '" + out.input + "'";
        return false;
    }
    if (out.output.size() < 5 || out.output.compare(out.output.size() - 4, 4, ".png") != 0) {
        error = "cannot write '" + out.output + "': the picture is written as .png";
        return false;
    }
    if (auto it = out.extra.find("mouse"); it != out.extra.end()) out.mouseScript = it->second;
    if (auto it = out.extra.find("size"); it != out.extra.end() && !parseSize(it->second, out.width, out.height)) {
        error = "--size takes WxH (1 to " + std::to_string(kMaxSide) + " each), not '" + it->second + "'";
        return false;
    }
    if (auto it = out.extra.find("channels"); it != out.extra.end()) {
        long long n;
        if (!parseInteger(it->second, n) || n < 1 || n > 8) {
            error = "--channels takes 1 to 8, not '" + it->second + "'";
            return false;
        }
        out.channels = int(n);
    }
    return true;
}

int runAUEditor(const std::string& bundlePath, const AUEditorOptions& options, std::string& errors,
                AUEditorReport* report) {
    window::MouseScript script;
    if (!options.mouseScript.empty()) {
        std::string why;
        if (!window::loadMouseScript(options.mouseScript, script, &why)) {
            errors += why + "\n";
            return 1;
        }
    }
    std::string error;
    std::shared_ptr<AUBundle> bundle = AUBundle::load(bundlePath, error);
    if (!bundle) {
        errors += error + "\n";
        return 1;
    }
    std::unique_ptr<AUUnit> unit = AUUnit::open(bundle, error);
    if (!unit) {
        errors += error + "\n";
        return 1;
    }
    auto [in, out] = unit->chooseChannels(UInt32(options.channels));
    ComponentResult r = unit->setFormat(44100.0, in, out);
    if (r == noErr) r = unit->initialize();
    if (r != noErr) {
        errors += "the unit cannot be set up for " + std::to_string(in) + " channels (" + std::to_string(r) + ")\n";
        return 1;
    }
    unit->setTempo(options.tempo);
    if (!applyAUSettings(*unit, options, error)) {
        errors += error + "\n";
        return 1;
    }
    AUAudioFeed audio(*unit);
    audio.run(options.seconds > 0 ? options.seconds : kLeadSeconds);

    std::vector<ComponentDescription> views = unit->views();
    const AUEntry* entry = views.empty() ? nullptr : bundle->findEntry(views.front());
    if (!entry) {
        errors += "the unit names no view in its bundle\n";
        return 1;
    }
    HostListener listener(*unit);
    // Both run loops, the bundle's (its view's listeners and timers) and this one (the host listener),
    // run on by `seconds` of their clocks without waiting.
    auto runAhead = [&](double seconds) {
        bundle->runLoopAhead(seconds);
        TamblorCFRunLoopRunAhead(kCFRunLoopDefaultMode, seconds);
    };
    {
        ShownView shown;
        const bool sized = options.width > 0 && options.height > 0;
        if (!showView(*entry, *unit, sized ? options.width : kProvisionalWidth,
                      sized ? options.height : kProvisionalHeight, shown, errors))
            return 1;
        // Without --size the picture is the view's own rectangle: a window of that size, the view built anew in it.
        Float32Point own{0, 0};
        if (!sized && TamblorAUCarbonViewGetSize(shown.view->get(), &own) == noErr && own.x >= 1 && own.y >= 1 &&
            own.x <= kMaxSide && own.y <= kMaxSide &&
            (int(own.x) != shown.window->width() || int(own.y) != shown.window->height()) &&
            !showView(*entry, *unit, int(own.x), int(own.y), shown, errors))
            return 1;
        window::HostWindow& win = *shown.window;
        auto idle = [&] {
            audio.run(kIdleSeconds);
            runAhead(kIdleSeconds);
            if (win.record()->clientIdle) win.record()->clientIdle(win.record()->client);
        };
        runAhead(kSettleSeconds);
        win.drawClient();
        win.play(script, window::HostWindow::Handlers{nullptr, idle});
        audio.run(kSettleSeconds);
        runAhead(kSettleSeconds);
        idle();
        // The state appears only with the picture: a command that fails leaves neither.
        std::unique_ptr<OutputFile> staged;
        if (!options.saveState.empty()) {
            std::string xml;
            if (!unit->saveState(xml, error) ||
                !(staged = stageFile(options.saveState, xml.data(), xml.size(), error))) {
                errors += error + "\n";
                return 1;
            }
        }
        if (!win.writePng(options.output, &error) || !commitAfter(std::move(staged), options.output, error)) {
            errors += error + "\n";
            return 1;
        }
        if (report) {
            report->width = win.width();
            report->height = win.height();
        }
    }
    if (report) {
        report->framesPlayed = audio.frames();
        report->heard = describeHeard(*unit, listener.heard);
    }
    return 0;
}

}  // namespace tamblor::host

int tamblorAuEditor(const tamblor::CommandLine& commandLine) {
    tamblor::host::AUEditorOptions options;
    std::string error;
    if (!tamblor::host::parseAUEditorOptions(commandLine.args, options, error))
        return tamblor::fail(commandLine, error);
    tamblor::host::AUEditorReport report;
    std::string errors;
    if (tamblor::host::runAUEditor(commandLine.bundle, options, errors, &report) != 0) {
        if (!errors.empty() && errors.back() == '\n') errors.pop_back();
        return tamblor::fail(commandLine, errors);
    }
    for (const std::string& line : report.heard) std::printf("%s\n", line.c_str());
    std::printf("tamblor editor: %s (au) %d x %d, %zu frames played, wrote %s\n", commandLine.bundle.c_str(),
                report.width, report.height, report.framesPlayed, options.output.c_str());
    return 0;
}
