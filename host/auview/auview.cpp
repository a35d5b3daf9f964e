// The view host: a unit, its view in a host window, a mouse script, the run loop, a PNG.
#include "auview.h"

#include <AudioUnit/AudioUnitCarbonView.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "auaudio.h"
#include "auhost.h"
#include "options.h"
#include "window.h"

namespace tamblor::host {

namespace {

// Long enough for the views' listeners (0.05 s) to deliver what is pending and echo once.
constexpr double kSettleSeconds = 0.12;
constexpr double kIdleSeconds = 0.02;
// Audio played through the unit before its view opens, so its displays have something to show.
constexpr double kLeadSeconds = 0.5;

bool parseSize(const std::string& text, int& w, int& h)
{
    size_t x = text.find('x');
    long long a, b;
    if (x == std::string::npos || !parseInteger(text.substr(0, x), a) || !parseInteger(text.substr(x + 1), b))
        return false;
    if (a < 1 || b < 1 || a > 4096 || b > 4096) return false;
    w = int(a), h = int(b);
    return true;
}

// A view component of the unit's bundle, opened through its entry.
class OpenView {
public:
    OpenView(const AUEntry& entry)
    {
        record_.abiVersion = kTamblorAUABIVersion;
        record_.entry = entry.entry;
        record_.desc = entry.desc;
        ComponentOpenParams p{&record_};
        openResult_ = CallComponentDispatch(&record_, kComponentOpenSelect, &p, sizeof p);
    }
    ~OpenView()
    {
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

bool applySetting(AUUnit& unit, const std::string& name, const std::string& text, std::string& errors)
{
    AUUnit::Parameter p;
    if (!unit.findParameter(name, p)) {
        errors += "no parameter '" + name + "'\n";
        return false;
    }
    double value = 0;
    bool ok = parseNumber(text, value);
    for (size_t i = 0; !ok && i < p.valueStrings.size(); ++i)
        if (sameName(p.valueStrings[i], text)) value = double(i) + p.info.minValue, ok = true;
    if (!ok) {
        errors += "'" + text + "' is not a value of '" + p.name + "'\n";
        return false;
    }
    ComponentResult r = unit.setParameter(p.id, float(value));
    if (r != noErr) {
        errors += "cannot set '" + p.name + "' (" + std::to_string(r) + ")\n";
        return false;
    }
    return true;
}

}  // namespace

bool parseAUEditorOptions(const std::vector<std::string>& args, AUEditorOptions& out, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) { return takeOptionValue(args, i, v, error); };
        std::string v;
        if (a == "--set") {
            std::string name, val;
            if (!value(v)) return false;
            if (!splitAssignment(v, name, val)) {
                error = "--set takes NAME=VALUE, not '" + v + "'";
                return false;
            }
            out.sets.emplace_back(name, val);
        } else if (a == "--mouse") {
            if (!value(out.mouseScript)) return false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            if (!parseSize(v, out.width, out.height)) {
                error = "--size takes WxH (1 to 4096 each), not '" + v + "'";
                return false;
            }
        } else if (a == "--channels") {
            long long n;
            if (!value(v)) return false;
            if (!parseInteger(v, n) || n < 1 || n > 8) {
                error = "--channels takes 1 to 8, not '" + v + "'";
                return false;
            }
            out.channels = int(n);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            error = "unknown option " + a;
            return false;
        } else if (out.output.empty()) {
            out.output = a;
        } else {
            error = "unexpected argument '" + a + "'";
            return false;
        }
    }
    if (out.output.empty()) {
        error = "no output picture given";
        return false;
    }
    return true;
}

int runAUEditor(const std::string& bundlePath, const AUEditorOptions& options, std::string& errors)
{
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
    for (const auto& [name, value] : options.sets)
        if (!applySetting(*unit, name, value, errors)) return 1;
    AUAudioFeed audio(*unit);
    audio.run(kLeadSeconds);

    std::vector<ComponentDescription> views = unit->views();
    const AUEntry* entry = views.empty() ? nullptr : bundle->findEntry(views.front());
    if (!entry) {
        errors += "the unit names no view in its bundle\n";
        return 1;
    }
    window::HostWindow win(options.width, options.height, 0xFF000000u);
    {
        OpenView view(*entry);
        if (view.openResult() != noErr) {
            errors += "the view cannot be opened (" + std::to_string(view.openResult()) + ")\n";
            return 1;
        }
        Float32Point where{0, 0}, size{Float32(options.width), Float32(options.height)};
        r = AudioUnitCarbonViewCreate(view.get(), unit->unit(), win.record(), &where, &size, nullptr);
        if (r != noErr) {
            errors += "the view refused to open (" + std::to_string(r) + ")\n";
            return 1;
        }
        auto idle = [&] {
            audio.run(kIdleSeconds);
            bundle->runLoop(kIdleSeconds);
            if (win.record()->clientIdle) win.record()->clientIdle(win.record()->client);
        };
        bundle->runLoop(kSettleSeconds);
        win.drawClient();
        win.play(script, window::HostWindow::Handlers{nullptr, idle});
        audio.run(kSettleSeconds);
        bundle->runLoop(kSettleSeconds);
        idle();
        if (!win.writePng(options.output, &error)) {
            errors += error + "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace tamblor::host

int tamblorAuEditor(const tamblor::CommandLine& commandLine)
{
    tamblor::host::AUEditorOptions options;
    std::string errors;
    if (!tamblor::host::parseAUEditorOptions(commandLine.args, options, errors)) {
        std::cerr << "tamblor editor: " << errors << "\n";
        return 2;
    }
    int status = tamblor::host::runAUEditor(commandLine.bundle, options, errors);
    if (!errors.empty()) std::cerr << "tamblor editor: " << errors;
    return status;
}
