/*
 * Puts controls in a frame on a scriptable window, so mouse input and drawing pass through the
 * frame and tests can read the pixels back. The editor and the listener append to one shared log,
 * which keeps begin, changed and end entries in the order they happened. A test adds a control,
 * draws or plays a script, then checks pixels, the log or the listener's recorded values.
 */
#pragma once
// A window, a frame and an editor stand-in for driving VG controls in tests.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "aeffguieditor.h"
#include "audioeffect.h"
#include "mousescript.h"
#include "vgcontrols.h"
#include "window.h"

namespace vgtest {

using tamblor::window::HostWindow;
using tamblor::window::Rgba;

inline Rgba rgba(const CColor& c) { return Rgba{c.red, c.green, c.blue, 255}; }

// Alpha is not compared, and a channel that differs by exactly tol still matches.
inline bool near(const Rgba& a, const Rgba& b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// An effect with plain parameter storage and a display text that may be left empty.
class TestEffect : public AudioEffect {
public:
    TestEffect() : AudioEffect(nullptr, 1, 32) {
        for (float& p : params) p = 0.f;
    }
    void processReplacing(float**, float**, VstInt32) override {}
    void setParameter(VstInt32 i, float v) override {
        if (i >= 0 && i < 32) params[i] = v;
        // Counts calls whose index was out of range too, though those store nothing.
        ++sets;
    }
    float getParameter(VstInt32 i) override { return i >= 0 && i < 32 ? params[i] : 0.f; }
    void getParameterDisplay(VstInt32, char* text) override {
        // With writesDisplay off the caller's buffer stays untouched; otherwise it must have room
        // for 64 bytes.
        if (writesDisplay) std::snprintf(text, 64, "%s", display.c_str());
    }
    float params[32];
    int sets = 0;
    bool writesDisplay = true;
    std::string display = "12.5";
};

// Records edit gestures and idle calls the frame passes to its editor.
class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(std::vector<std::string>* log) : AEffGUIEditor(nullptr), log(log) {}
    void beginControlEdit(VstInt32 index) override { log->push_back("begin " + std::to_string(index)); }
    void endControlEdit(VstInt32 index) override { log->push_back("end " + std::to_string(index)); }
    void doIdleStuff() override {
        ++idleStuff;
        AEffGUIEditor::doIdleStuff();
    }
    std::vector<std::string>* log;
    int idleStuff = 0;
};

// The editors' listener: Option without Command resets the control to its default.
class TestListener : public CControlListener {
public:
    explicit TestListener(std::vector<std::string>* log) : log(log) {}
    void valueChanged(CDrawContext*, CControl* c) override {
        values.push_back(c->getValue());
        log->push_back("changed " + std::to_string(c->getTag()));
    }
    long controlModifierClicked(CDrawContext* ctx, CControl* c, long button) override {
        ++modifierClicks;
        if ((button & kAlt) && !(button & kControl)) {
            c->setValue(c->getDefaultValue());
            // Reports the reset by hand, so the log gets a "changed" entry without a begin and end
            // pair round it.
            valueChanged(ctx, c);
            return 1;
        }
        return 0;
    }
    std::vector<float> values;
    std::vector<std::string>* log;
    int modifierClicks = 0;
};

class Kit {
public:
    explicit Kit(int w = 440, int h = 340)
        : window(w, h), editor(&log), listener(&log), frame(new CFrame(CRect(0, 0, w, h), window.record(), &editor)) {}
    // This body runs before the members are destroyed, so the frame goes while its window, editor
    // and log still exist.
    ~Kit() { delete frame; }

    template <typename T>
    T* add(T* control) {
        frame->addView(control);
        return control;
    }
    void play(const std::string& text) {
        tamblor::window::MouseScript s;
        std::string err;
        // A failed ASSERT returns from play only; the calling test is marked failed but runs on.
        ASSERT_TRUE(tamblor::window::parseMouseScript(text, s, &err)) << err;
        window.play(s);
    }
    Rgba at(int x, int y) const { return window.pixel(x, y); }
    void drawAll() { frame->draw(); }

    // Members initialise in declaration order: the frame takes the window's record and the editor,
    // so it must stay below both.
    HostWindow window;
    std::vector<std::string> log;
    TestEditor editor;
    TestListener listener;
    CFrame* frame;
    CColor palette[4] = {{240, 145, 116, 255}, {232, 133, 10, 255}, {203, 0, 40, 255}, {0, 0, 0, 255}};
};

}  // namespace vgtest
