// Cost of drawing the VG controls: a whole editor's worth at once, and the heaviest controls alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audioeffect.h"
#include "vgcontrols.h"
#include "window.h"

namespace {

class BenchEffect : public AudioEffect {
public:
    BenchEffect() : AudioEffect(nullptr, 1, 32) {
        // The values climb from 0 to 1 in sevenths and start over every eight: params[7] is 1,
        // params[8] is 0 again.
        for (int i = 0; i < 32; ++i) params[i] = (i % 8) / 7.f;
    }
    void processReplacing(float**, float**, VstInt32) override {}
    // An index outside 0..31 reads as 0, and setParameter ignores it, so a control with a foreign
    // tag can't reach past the array.
    float getParameter(VstInt32 i) override { return i >= 0 && i < 32 ? params[i] : 0.f; }
    void setParameter(VstInt32 i, float v) override {
        if (i >= 0 && i < 32) params[i] = v;
    }
    void getParameterDisplay(VstInt32 i, char* text) override { std::snprintf(text, 16, "%.1f", params[i] * 10); }
    float params[32];
};

// Owns the buffers and settings that `data` points into. A copied or moved Spectra would keep
// pointers to the old object's members, and resizing a vector would leave its pointer dangling, so
// build it in place and keep its sizes fixed.
struct Spectra {
    int N;
    std::vector<float> a1, b1, a2, b2, c1, c2, o1, o2, norm;
    float gain = 1.f, scale = 0.5f;
    int32_t zero = 0, rotation = 3, logScale = 0, edited = 0;
    VGSpectData data{};
    // Curve mode 0 also hands over `o1` and `norm`; in other modes those two pointers are null.
    Spectra(int bins, int panes, int curveMode, bool log)
        : N(bins),
          a1(2 * bins),
          b1(2 * bins),
          a2(2 * bins),
          b2(2 * bins),
          c1(2 * bins),
          c2(2 * bins),
          o1(bins),
          o2(bins),
          norm(bins, 1.f) {
        // Each array holds two runs of `bins` values. The modulo restarts the falling spectrum in
        // the second run: with 128 bins, entries 0 and 128 are both 0.3, and entry 127 is 0.3 /
        // 128.
        for (int i = 0; i < 2 * bins; ++i) {
            const float f = 0.3f / (1 + i % bins);
            a1[i] = f;
            b1[i] = f * 0.7f;
            a2[i] = f * 0.5f;
            b2[i] = f * 0.4f;
            c1[i] = 0.2f + 0.1f * std::sin(i * 0.1f);
            c2[i] = 0.3f;
        }
        for (int i = 0; i < bins; ++i) o1[i] = o2[i] = 0.05f;
        logScale = log ? 1 : 0;
        data = VGSpectData{bins,
                           panes,
                           2,
                           0,
                           -96,
                           24,
                           -24,
                           curveMode,
                           &edited,
                           a1.data(),
                           b1.data(),
                           a2.data(),
                           b2.data(),
                           c1.data(),
                           c2.data(),
                           curveMode == 0 ? o1.data() : nullptr,
                           o2.data(),
                           &gain,
                           curveMode == 0 ? norm.data() : nullptr,
                           &scale,
                           &scale,
                           &rotation,
                           &logScale,
                           44100};
    }
};

// The binaural editor's layout: every kind of VG control on one 435 × 330 frame.
struct Editor {
    // Declared before the frame that is built on its record, and still alive when the destructor
    // body deletes that frame.
    tamblor::window::HostWindow window{435, 330};
    CColor palette[4] = {{240, 145, 116, 255}, {232, 133, 10, 255}, {203, 0, 40, 255}, {0, 0, 0, 255}};
    BenchEffect effect;
    Spectra spectra{128, 2, 1, false};
    CFrame* frame;
    // Plain pointers for the benchmarks to loop over; nothing is deleted through this list.
    std::vector<CControl*> controls;

    Editor() {
        frame = new CFrame(CRect(0, 0, 435, 330), window.record(), nullptr);
        // Puts a control in both the frame and the list. It returns the base type, so calls
        // specific to a class, such as setLabelText, go through the typed pointer first.
        auto add = [&](CControl* c) {
            frame->addView(c);
            controls.push_back(c);
            return c;
        };
        auto* logo = new VGLogo(CRect(5, 5, 430, 31), nullptr, 1234, palette);
        logo->setLabelText("+ b i n a u r a l");
        add(logo);
        add(new VGSpect(CRect(5, 33, 205, 233), nullptr, 1001, palette, &spectra.data));
        add(new VGEnvelope(CRect(210, 33, 410, 233), &effect, nullptr, 1003, palette, 17, 9));
        const int knobX[] = {5, 75, 210, 280, 350};
        for (int i = 0; i < 5; ++i) {
            // Tags run from 2 to 6, and the last knob gets no effect, so that case is drawn as
            // well.
            auto* k = new VGGrommetKnob(CRect(knobX[i], 234, knobX[i] + 66, 300), nullptr, 2 + i, palette,
                                        i == 4 ? nullptr : &effect);
            k->setUnitText("dB");
            k->setValue(0.1f + 0.2f * i);
            add(k);
            auto* l = new VGSimpleLabel(CRect(knobX[i], 300, knobX[i] + 60, 315), nullptr, 1000, palette);
            l->setLabelText("lfo speed");
            add(l);
        }
        const char* names[] = {"filter one", "filter two", "lfo sync"};
        for (int i = 0; i < 3; ++i) {
            // The tops are 240, 263 and 286: buttons 18 high with gaps of 5.
            auto* b = new VGTextButton(CRect(142, 240 + 23 * i, 207, 258 + 23 * i), nullptr, 1006, palette);
            b->setLabelText(names[i]);
            b->setOnText(names[i]);
            // Only the middle button is on, so both states are drawn.
            b->setValue(i == 1 ? 1.f : 0.f);
            add(b);
        }
        auto* meter = add(new VGVertMeter(CRect(415, 35, 432, 253), nullptr, 1005, palette));
        meter->setValue(0.8f);
        add(new VGTargetButton(CRect(415, 300, 432, 317), nullptr, 1206, palette));
        auto* bottom = new VGBottomLabel(CRect(0, 320, 435, 330), nullptr, 999, palette);
        bottom->setLabelText("tamblor audio plug-ins");
        add(bottom);
        window.setMouse(100, 80, false);  // over the spectrum: its readout is drawn too
    }
    // The frame goes first, while the window, palette, effect and spectra its controls were given
    // still exist: members are destroyed after this body.
    ~Editor() { delete frame; }
};

void BM_WholeEditorDraw(benchmark::State& state) {
    Editor e;
    for (auto _ : state) {
        e.frame->draw();
        benchmark::ClobberMemory();
    }
    // The editor holds 19 controls, so the item rate counts controls drawn, 19 for each pass.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(e.controls.size()));
}
BENCHMARK(BM_WholeEditorDraw)->Unit(benchmark::kMillisecond);

// What an idle refresh redraws: three knobs, the envelope cursor, the meter and the spectrum.
void BM_IdleRefresh(benchmark::State& state) {
    Editor e;
    // A full draw before timing starts, so the first timed pass doesn't pay for the initial
    // drawing.
    e.frame->draw();
    for (auto _ : state) {
        // Eight of the 19 controls match: all five knobs, the envelope, the meter and the
        // spectrum. The loop and its casts are part of the measured time.
        for (CControl* c : e.controls)
            if (dynamic_cast<VGGrommetKnob*>(c) || dynamic_cast<VGSpect*>(c) || dynamic_cast<VGVertMeter*>(c) ||
                dynamic_cast<VGEnvelope*>(c))
                c->setDirty(true);
        e.frame->idle();
    }
}
BENCHMARK(BM_IdleRefresh)->Unit(benchmark::kMillisecond);

void BM_KnobDraw(benchmark::State& state) {
    tamblor::window::HostWindow window(80, 80);
    CColor palette[4] = {{240, 145, 116, 255}, {232, 133, 10, 255}, {203, 0, 40, 255}, {0, 0, 0, 255}};
    CFrame frame(CRect(0, 0, 80, 80), window.record(), nullptr);
    auto* k = new VGGrommetKnob(CRect(5, 5, 71, 71), nullptr, 3, palette, nullptr);
    frame.addView(k);
    CDrawContext* ctx = frame.createDrawContext();
    float v = 0;
    for (auto _ : state) {
        k->setValue(v);
        // Moves the knob by 0.01 a pass so that successive draws differ. The wrap to 0 comes only
        // after a value just above 1 has been set.
        v = v > 1 ? 0 : v + 0.01f;
        k->draw(ctx);
    }
    // The context came from the frame, so it is released before the frame and the window leave
    // scope.
    delete ctx;
}
BENCHMARK(BM_KnobDraw)->Unit(benchmark::kMicrosecond);

// The largest spectrum display: 512 bins, two panes, gain curves with overlays, log axis.
void BM_SpectDraw512(benchmark::State& state) {
    tamblor::window::HostWindow window(420, 220);
    CColor palette[4] = {{229, 80, 105, 255}, {217, 0, 13, 255}, {217, 54, 0, 255}, {0, 0, 0, 255}};
    // Curve mode 0 supplies the overlay and `norm` pointers. Declared ahead of the frame, the data
    // outlives the control that was given its address.
    Spectra s(512, 2, 0, state.range(0) != 0);
    CFrame frame(CRect(0, 0, 420, 220), window.record(), nullptr);
    auto* spect = new VGSpect(CRect(5, 5, 415, 215), nullptr, 1001, palette, &s.data);
    frame.addView(spect);
    CDrawContext* ctx = frame.createDrawContext();
    for (auto _ : state) spect->draw(ctx);
    delete ctx;
}
// Argument 0 draws the linear axis, 1 the logarithmic one.
BENCHMARK(BM_SpectDraw512)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
