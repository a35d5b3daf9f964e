#include "rtaseditor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "audiofile.h"
#include "options.h"
#include "outputfile.h"
#include "processloop.h"
#include "rtascommands.h"
#include "rtasplugin.h"

namespace tamblor::host {

namespace {

constexpr int kMaxWindowSide = 4096;
// Audio played before the picture, so the displays show something: of the test signal, into its plucked notes.
constexpr double kDefaultSeconds = 2.5;
// A plug-in window refreshes on a clock of its own; the host waits this long once for it to come round.
constexpr auto kRefreshWait = std::chrono::milliseconds(150);
// While the audio plays, the window gets its idle as a host's timer gives it: every this much audio time,
// whatever the block size (AudioTimeTicker); with blocks of this length or more, after every block.
constexpr double kIdleSeconds = 0.01;

}  // namespace

std::unique_ptr<RtasEditorWindow> RtasEditorWindow::open(RtasProcess& process, std::string& error) {
    RTASRect rect{sizeof rect, process.instance(), 0, 0, 0, 0};
    if (int32_t err = process.module().dispatch(kRTASSelGetViewRect, &rect)) {
        error = "the plug-in gave no window size: " + rtasError(err);
        return nullptr;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || width > kMaxWindowSide || height > kMaxWindowSide) {
        error = "the plug-in has no window (size " + std::to_string(width) + " x " + std::to_string(height) + ")";
        return nullptr;
    }
    std::unique_ptr<RtasEditorWindow> w(new RtasEditorWindow);
    w->process_ = &process;
    w->window_ = std::make_unique<window::HostWindow>(width, height, 0xffffffffu);
    RTASViewPort port{sizeof port, process.instance(), w->window_->record()};
    if (int32_t err = process.module().dispatch(kRTASSelSetViewPort, &port)) {
        error = "the plug-in refused the window: " + rtasError(err);
        return nullptr;
    }
    w->open_ = true;
    w->redraw();
    return w;
}

RtasEditorWindow::~RtasEditorWindow() { close(); }

int32_t RtasEditorWindow::close() {
    if (!open_) return kRTASNoErr;
    open_ = false;
    RTASViewPort port{sizeof port, process_->instance(), nullptr};
    return process_->module().dispatch(kRTASSelSetViewPort, &port);
}

void RtasEditorWindow::idle(int times) {
    for (int i = 0; i < times; ++i) process_->idle();
}

void RtasEditorWindow::play(const window::MouseScript& script) {
    window::HostWindow::Handlers h;
    h.idle = [this] { idle(); };
    window_->play(script, h);
}

void RtasEditorWindow::redraw() {
    if (open_) window_->drawClient();
}

int rtasEditor(const CommandLine& cl) {
    ProcessOptions o;
    std::string error;
    if (!parseProcessOptions(cl.args, o, error, {"mouse", "type"})) return fail(cl, error);
    if (o.program >= 0) return fail(cl, "RTAS plug-ins have no programs (use --load-state or --set)");
    if (!o.midi.empty()) return fail(cl, "--midi is not supported for RTAS plug-ins");
    if (o.output.size() < 5 || o.output.compare(o.output.size() - 4, 4, ".png") != 0)
        return fail(cl, "cannot write '" + o.output + "': the picture is written as .png");
    long long type = -1;
    if (auto it = o.extra.find("type"); it != o.extra.end() && (!parseInteger(it->second, type) || type < 0))
        return fail(cl, "bad --type '" + it->second + "': expected a number >= 0");
    window::MouseScript script;
    if (auto it = o.extra.find("mouse"); it != o.extra.end())
        if (!window::loadMouseScript(it->second, script, &error)) return fail(cl, error);

    std::unique_ptr<AudioSource> source;
    double seconds = o.seconds;
    if (o.input.empty()) {
        if (seconds <= 0) seconds = kDefaultSeconds;
        // The signal keeps its own length, of which `seconds` play, unless more is asked: then it is made as
        // long, as `process` makes it.
        source = openTestSignal(o.rate > 0 ? o.rate : 44100.0, std::max(seconds, kTestSignalSeconds));
    } else {
        source = openAudioFile(o.input, error);
        if (!source) return fail(cl, error);
    }
    const double rate = source->sampleRate();
    if (rate < 1 || rate > 10000000) return fail(cl, "unusable sample rate " + std::to_string(rate));
    const size_t toPlay = seconds > 0 ? size_t(std::llround(seconds * rate)) : source->totalFrames();

    auto p = rtasOpenProcess(cl.bundle, type, source->channelCount(), rate, error);
    if (!p) return fail(cl, error);
    p->host().tempo = o.tempo;

    // Settings as a user makes them before opening the window: a saved state, then each --set.
    if (!o.loadState.empty()) {
        std::string bytes;
        if (!readWholeFile(o.loadState, bytes, error)) return fail(cl, error);
        if (int32_t err = p->loadState(std::vector<uint8_t>(bytes.begin(), bytes.end())))
            return fail(cl, "cannot restore '" + o.loadState + "': " + rtasError(err));
    }
    for (const auto& [name, text] : o.sets) {
        int32_t index = p->findControl(name), value = 0;
        if (!index) return fail(cl, "unknown control '" + name + "' (tamblor info --format rtas lists them)");
        if (!rtasValueFromText(*p, index, text, value, error)) return fail(cl, name + ": " + error);
        p->setControl(index, value);
    }

    auto w = RtasEditorWindow::open(*p, error);
    if (!w) return fail(cl, error);

    // The audio plays with the window open, the host idling between blocks as it would.
    const int32_t block = int32_t(o.block);
    const size_t nIn = size_t(std::max(p->numInputs(), 1)), nOut = size_t(std::max(p->numOutputs(), 0));
    std::vector<std::vector<float>> fileBuf(source->channelCount(), std::vector<float>(size_t(block)));
    std::vector<std::vector<float>> inBuf(nIn, std::vector<float>(size_t(block))),
        outBuf(nOut, std::vector<float>(size_t(block)));
    std::vector<float*> filePtr, inPtr, outPtr;
    for (auto& b : fileBuf) filePtr.push_back(b.data());
    for (auto& b : inBuf) inPtr.push_back(b.data());
    for (auto& b : outBuf) outPtr.push_back(b.data());
    size_t frames = 0;
    AudioTimeTicker idleTimer(size_t(std::llround(kIdleSeconds * rate)));
    while (frames < toPlay) {
        const size_t n = source->read(filePtr.data(), std::min(size_t(block), toPlay - frames));
        if (n == 0) break;
        mapChannels(filePtr.data(), fileBuf.size(), inPtr.data(), nIn, n);
        if (int32_t err = p->render(inPtr.data(), outPtr.data(), int32_t(n)))
            return fail(cl, "the plug-in failed to render: " + rtasError(err));
        RTASMeters meters;
        p->meters(meters);
        frames += n;
        if (idleTimer.due(frames)) w->idle();
    }
    if (std::string cut = source->shortfall(); !cut.empty()) note(cl, cut);

    w->play(script);
    std::this_thread::sleep_for(kRefreshWait);
    w->idle();
    w->redraw();

    const auto controls = p->controls();
    auto describe = [&](int32_t index) {
        for (const auto& c : controls)
            if (c.index == index) return fourCCText(c.info.id) + " \"" + c.longName + "\"";
        return std::string("?");
    };
    const auto& host = p->host();
    // One line per run of edits of one control (a drag is many), with the gestures the host saw for it.
    for (size_t i = 0; i < host.edits.size();) {
        const int32_t index = host.edits[i].first;
        size_t end = i;
        while (end < host.edits.size() && host.edits[end].first == index) ++end;
        std::string text;
        p->valueToText(index, host.edits[end - 1].second, text);
        int touches = 0, releases = 0;
        for (const auto& [c, t] : host.touches)
            if (c == index) (t ? touches : releases)++;
        std::printf("  edit %2d %s = %s (%zu change%s; touched %d, released %d in all)\n", index,
                    describe(index).c_str(), text.c_str(), end - i, end - i == 1 ? "" : "s", touches, releases);
        i = end;
    }

    // The state appears only with the picture, once the window has closed cleanly: a command that fails
    // leaves neither.
    std::unique_ptr<OutputFile> staged;
    if (!o.saveState.empty()) {
        std::vector<uint8_t> state;
        if (int32_t err = p->saveState(state)) return fail(cl, "cannot save the state: " + rtasError(err));
        if (!(staged = stageFile(o.saveState, state.data(), state.size(), error))) return fail(cl, error);
    }
    if (!w->window().writePng(o.output, &error)) return fail(cl, error);
    if (int32_t err = w->close()) {
        std::error_code ec;
        std::filesystem::remove(o.output, ec);
        return fail(cl, "closing the window: " + rtasError(err));
    }
    if (!commitAfter(std::move(staged), o.output, error)) return fail(cl, error);
    std::printf("tamblor editor: %s (rtas) %d x %d, %zu frames played, wrote %s\n", cl.bundle.c_str(),
                w->window().width(), w->window().height(), frames, o.output.c_str());
    return 0;
}

}  // namespace tamblor::host
